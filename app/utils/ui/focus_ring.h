#pragma once

class QColor;
class QWidget;

namespace velmora {

// The one drawing of the keyboard's focus on buttons and drop-downs: a ring of
// two pixels just inside the focused control's edge (two pixels in, clear of a
// border it draws itself), in white or near-black,
// whichever stands out more from what the ring covers (the control's own
// colour, or the ground it stands on), so that it contrasts by well over 3:1
// wherever the control stands (a dark dialog, a white page, an orange button).
// It shows from the moment the control has the focus, whether a Tab, a click
// or a dialog's opening gave it, and follows the control as it moves.
//
// Made once for the whole program (later calls do nothing); the navigator and
// every dialog that keeps the keyboard ask for it. Fields, lists and tables
// show their focus themselves (an underline, a caret, a framed row) and get no
// ring; a button that draws its own focus sets the property "ownFocus", any
// other Tab stop with nothing to show (a scroll area) "focusRing" to get it. A
// round control gives its corners' radius in the property "cornerRadius".
void installFocusRing();

// `widget` shows its focus with the ring (a button or drop-down that draws no
// focus of its own, or a Tab stop that asked for it).
bool showsFocusRing(const QWidget *widget);

// The ring's colour over `ground`: white over a dark ground, near-black over a
// light one.
QColor focusRingColor(const QColor &ground);

// The contrast of two colours as the readability rules count it, from 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

} // namespace velmora
