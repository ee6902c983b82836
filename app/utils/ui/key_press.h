#pragma once

class QAbstractButton;
class QWidget;

namespace velmora {

// Enter (the main one or the keypad's) presses the focused `button` as Space
// does: for a page's buttons, which no dialog's default button stands in for.
void pressOnEnter(QAbstractButton *button);

// Escape on `page` (that no control inside takes) presses `button` (its back
// arrow), while that is shown and enabled.
void pressOnEscape(QWidget *page, QAbstractButton *button);

} // namespace velmora
