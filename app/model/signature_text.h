#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace velmora {

// A signature picture (PNG bytes) as it is kept in a text column: the decimal
// value of every byte, in order, separated by ", ", between "[" and "]". A PNG
// picture's text therefore begins "[137, 80, 78, 71, 13, 10, 26, 10".
//
// The database service renders a QByteArray parameter in exactly this form, so
// a form binds the bytes themselves; encode() is for code that writes the text
// by other means (tools, tests).
struct SignatureText {
    // Thrown by decode() for a piece that is not a decimal integer.
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static QString encode(const QByteArray &bytes);
    // Every "[" and "]" removed, the rest split at ",", each piece trimmed and
    // read as a decimal integer taken modulo 256. An empty piece ("" or "[]"
    // included) or any other non-number throws FormatError.
    static QByteArray decode(const QString &text);
};

inline QString encodeSignatureText(const QByteArray &bytes) { return SignatureText::encode(bytes); }
inline QByteArray decodeSignatureText(const QString &text) { return SignatureText::decode(text); }

} // namespace velmora
