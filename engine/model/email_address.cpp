#include "engine/model/email_address.h"

#include <QRegularExpression>

namespace velmora {

bool isValidEmail(const QString &text) {
    // anchoredPattern: \A...\z, so a trailing line break does not pass as "$" would let it.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")));
    return pattern.match(text).hasMatch();
}

} // namespace velmora
