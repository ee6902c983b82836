#pragma once

#include <QString>

namespace velmora {

// True when the whole text is an e-mail address: letters, digits and . _ % + -
// before one "@", then letters, digits, dots and hyphens, a dot and at least two
// letters at the very end (nothing after them, not even a line break).
bool isValidEmail(const QString &text);

} // namespace velmora
