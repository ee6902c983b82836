#pragma once

#include <QFont>

namespace velmora::fonts {

// Registers the compiled-in families "Poppins", "Montserrat" and "Lora". Safe to
// call more than once.
void load();

QFont poppins(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont montserrat(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont lora(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace velmora::fonts
