#pragma once

class QWidget;

namespace velmora {

// While `dialog` shows, the keyboard works in it alone, whether it is modal or
// not: it takes the focus when it opens (its window activated; unless it
// placed the focus itself, on a control where the first key changes nothing:
// its first field, else the button marked with the property `kClosesDialog`,
// else the first control of its focus chain), and a
// key aimed at a window behind it (the back arrow, a page's button) goes to the
// dialog instead, so that nothing behind it is pressed and Escape closes it.
// Windows the dialog opens itself (a date picker, a drop-down) keep their keys;
// of two such dialogs shown, the later one holds the keyboard. When it closes,
// the focus goes back to the control that had it before (the one that opened
// the dialog), while that control is still shown.
void keepKeyboardInside(QWidget *dialog);

// The property (a bool) of the button that closes a dialog and changes nothing
// (CANCEL, "No", "Close").
extern const char *const kClosesDialog;

} // namespace velmora
