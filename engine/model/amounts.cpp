/*
 * Turns typed amount and quantity text into exact whole cents and integers, and writes cents back
 * as decimal text. readAmount is the one parser; amountCents and checkAmount sit on top of it, one
 * giving the value and one the rule check. No floating point takes part in reading or writing.
 */
#include "engine/model/amounts.h"

#include <QRegularExpression>
#include <algorithm>

namespace velmora {

// Both patterns are anchored only at the start and every part is optional, so they match even when
// the match is empty. For example, "-3a" gives "-3" for an administrator and "" for anyone else.
QString filterAmount(const QString &text, bool isAdmin) {
    static const QRegularExpression admin(QStringLiteral("^-?[0-9]*\\.?[0-9]*"));
    static const QRegularExpression other(QStringLiteral("^[0-9]*\\.?[0-9]*"));
    const QRegularExpressionMatch m = (isAdmin ? admin : other).match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString Money::text(Decimals decimals) const {
    // The magnitude is taken through unsigned subtraction, so even the most negative qint64 has
    // one. For example, -5 cents becomes "0.05" and then "-0.05".
    const quint64 size = _cents < 0 ? quint64(0) - quint64(_cents) : quint64(_cents);
    QString fraction = QString::number(size % 100).rightJustified(2, u'0');
    // Only one zero is removed. 150000 cents gives "00", then "1500.0"; 250 cents gives "2.5".
    if (decimals == AtLeastOne && fraction.endsWith(u'0'))
        fraction.chop(1);
    const QString out = QString::number(size / 100) + u'.' + fraction;
    return _cents < 0 ? u'-' + out : out;
}

std::optional<AmountText> readAmount(QStringView text, AmountSign sign) {
    qsizetype at = 0;
    bool negative = false;
    // A '+' is accepted only with PlusOrMinus and leaves the amount positive.
    if (!text.isEmpty() && (text[0] == u'-' || (sign == AmountSign::PlusOrMinus && text[0] == u'+'))) {
        negative = text[0] == u'-';
        at = 1;
    }
    const QStringView digits = text.mid(at);
    const qsizetype point = digits.indexOf(u'.');
    QStringView whole = point < 0 ? digits : digits.left(point);
    const QStringView fraction = point < 0 ? QStringView() : digits.mid(point + 1);
    const auto allDigits = [](QStringView part) {
        return std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt; // "", ".", "-"
    if (!allDigits(whole) || !allDigits(fraction))
        return std::nullopt; // a second point, a blank, a letter, a second sign
    // Leading zeros are dropped so that the rule counts only significant whole digits; "000012"
    // counts as two.
    while (!whole.isEmpty() && whole.front() == u'0')
        whole = whole.mid(1);
    AmountText out;
    // Every digit written after the point counts, zeros too: "3000.03000" is
    // what "3000.0" becomes when "3000" is typed after it, never 3000.03.
    out.fitsRule = whole.size() <= 10 && fraction.size() <= 2;
    qint64 cents = 0;
    // Up to 15 digits times 100 stays far below the qint64 limit, so the sum is exact.
    if (whole.size() > 15) { // far beyond any amount; keeps the arithmetic exact
        cents = kMaxCents + 1;
    } else {
        for (QChar c : whole)
            cents = cents * 10 + (c.unicode() - u'0');
        cents *= 100;
        // For "-0.125", the whole part is empty after stripping, giving 10+2=12 cents. The third
        // digit '5' rounds it up to 13, and the sign makes it -13.
        for (qsizetype i = 0; i < 2; ++i)
            cents += i < fraction.size() ? (fraction[i].unicode() - u'0') * (i == 0 ? 10 : 1) : 0;
        if (fraction.size() > 2 && fraction[2] >= u'5') // a tie or more rounds away from zero
            ++cents;
    }
    out.value = Money::fromCents(negative ? -cents : cents);
    return out;
}

std::optional<qint64> amountCents(const QString &text) {
    const std::optional<AmountText> read = readAmount(text);
    if (!read)
        return std::nullopt;
    return read->value.cents();
}

AmountCheck checkAmount(const QString &text) {
    const std::optional<AmountText> read = readAmount(text);
    if (!read)
        return AmountCheck::NotANumber;
    return read->fitsRule ? AmountCheck::Fits : AmountCheck::BreaksRule;
}

QString amountRuleText() {
    return QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.");
}

// The pattern allows only a sign and digits. toInt still fails on anything beyond int, which gives
// nothing.
std::optional<int> parseQuantity(const QString &text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace velmora
