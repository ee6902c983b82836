#pragma once

class QComboBox;

namespace velmora {

// The drop-down of `combo` opens inside the combo's own window: moved left or
// up, and cut to the window's size, when it would reach past the window's edge.
void keepPopupInsideWindow(QComboBox *combo);

} // namespace velmora
