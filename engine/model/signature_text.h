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

    // The longest stored text decode() reads. A pad's picture (250 by 100) is
    // at most about 75 kB, 375 kB as text, and some 40 kB in practice: a text
    // above this was not written by the program and is refused unread.
    static constexpr qsizetype kMaxTextLength = qsizetype{1024} * 1024;

    static QString encode(const QByteArray &bytes);
    // Every "[" and "]" removed, the rest split at ",", each piece trimmed and
    // read as a decimal integer taken modulo 256. An empty piece ("" or "[]"
    // included) or any other non-number throws FormatError, and so does a
    // text longer than kMaxTextLength, before any of it is split.
    static QByteArray decode(const QString &text);
};

inline QString encodeSignatureText(const QByteArray &bytes) { return SignatureText::encode(bytes); }
inline QByteArray decodeSignatureText(const QString &text) { return SignatureText::decode(text); }

} // namespace velmora
