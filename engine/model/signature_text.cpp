/*
 * Converts signature bytes to the bracketed decimal text and back. decode checks the length before
 * it splits anything, then reads each comma-separated piece as one byte.
 */
#include "engine/model/signature_text.h"

#include <QStringList>
#include <string>

namespace velmora {

QString SignatureText::encode(const QByteArray &bytes) {
    QString out;
    // Each byte takes at most three digits plus ", ", which is five characters per byte, and the
    // two brackets add two.
    out.reserve(bytes.size() * 5 + 2);
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i)
            out += QLatin1String(", ");
        out += QString::number(uchar(bytes[i]));
    }
    out += QLatin1Char(']');
    return out;
}

QByteArray SignatureText::decode(const QString &text) {
    if (text.size() > kMaxTextLength)
        throw FormatError("a stored signature of " + std::to_string(text.size()) + " characters is too long");
    QString rest = text;
    rest.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QStringList pieces = rest.split(QLatin1Char(','));
    QByteArray bytes;
    bytes.reserve(pieces.size());
    for (const QString &piece : pieces) {
        const QString number = piece.trimmed();
        bool ok = false;
        const qlonglong value = number.toLongLong(&ok, 10);
        if (!ok)
            throw FormatError("a signature value is not a number: \"" + number.left(20).toStdString() + "\"");
        // Folds any integer into one byte. For -1: (-1 % 256) is -1, plus 256 is 255, and 255 %
        // 256 is 255. For 300: 44, plus 256 is 300, and 300 % 256 is 44.
        bytes.append(char(uchar(((value % 256) + 256) % 256)));
    }
    return bytes;
}

} // namespace velmora
