#pragma once

class QWidget;

namespace velmora {

// Cuts `window`'s corners to a rounded rectangle with a window mask, kept to its
// size: a rounded panel then shows no dark corners where no compositor draws
// the translucent ones.
void keepRoundedMask(QWidget *window, int radius);

} // namespace velmora
