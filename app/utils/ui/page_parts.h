#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QAbstractScrollArea;
class QComboBox;
class QWidget;

// What the patient list and the registration form do alike.
namespace velmora::page_parts {

// A white page that takes the focus when clicked.
void setUpWhitePage(QWidget *page, const QString &objectName);

// A press on the page itself: the field being edited lets go of the focus and
// the page takes it.
void takeFocus(QWidget *page);

// `options` in `box`, refilled only when they differ, with `current` selected,
// or nothing when it is absent or not among them.
void showChoices(QComboBox *box, const QStringList &options, const std::optional<QString> &current);
// The same with the place to select given (-1: nothing).
void showChoices(QComboBox *box, const QStringList &options, int current);

// Gives the scroll bars of `area` the colours they have now in a palette shared
// with every other scroll bar of the same colours. A style keeps what it
// painted of a scroll bar in the process's pixmap cache under a key that holds
// the palette's identity, and a widget inside a page with colours of its own
// gets a palette of its own: without this, every page made anew added new
// copies to that cache until its limit. The bars no longer follow later
// changes of their parents' colours.
void shareScrollBarPalettes(QAbstractScrollArea *area);

// The same for `root` and every widget in it, polished first so that a style
// sheet has given each its colours: the program's accent makes the
// application's palette one set by hand, and then every new widget gets a
// palette of its own, which the style's pictures of its buttons (hovered,
// pressed), frames and scroll bars are kept under. A screen made at every
// opening calls this once it is shown and again after it adds widgets.
// Widgets given colours later keep them; none follows later changes of its
// parents' colours.
//
// It also gives each scroll area's viewport whose background a style sheet
// draws a sheet of its own that matches nothing. The sheet's style keeps what
// it works out for a widget under the widget's address, and drops that when
// the widget ends only for a widget it styles itself; a viewport with no sheet
// of its own it draws but never styles, so every scroll area with a sheet made
// anew (a form's text box, a styled list or table) left about a kilobyte behind
// for good. Nothing is drawn differently.
void sharePalettes(QWidget *root);
// The same each time `root` is shown.
void sharePalettesWhenShown(QWidget *root);

} // namespace velmora::page_parts
