#pragma once

class QLineEdit;

namespace velmora {

// A field that holds a value the program proposed (an amount it computed, a
// stored value an edit dialog opens with) selects the whole text when it
// takes the focus by a click or by Tab, so that what is typed replaces the
// value instead of joining it: clicking into "3000.0" and typing 3000 gives
// 3000, not 3000.03000. The same holds for the first click into such a field
// that was given the focus when its dialog opened. A text the user typed or
// changed is not proposed (QLineEdit::isModified), and such a field takes a
// click as any field does; so do later single clicks while the field keeps the
// focus. Every other way into a proposed value replaces it whole, whether the
// field has the focus or not: a double or triple click selects all of it (never
// one word of "1500.0"), and a middle-click paste or a drop of text puts the
// text in its place (never "450.15" joined with "200").
void selectProposedOnFocus(QLineEdit *field);

} // namespace velmora
