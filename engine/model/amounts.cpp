#include "engine/model/amounts.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>

namespace velmora {

QString filterAmount(const QString &text, bool isAdmin) {
    static const QRegularExpression admin(QStringLiteral("^-?[0-9]*\\.?[0-9]*"));
    static const QRegularExpression other(QStringLiteral("^[0-9]*\\.?[0-9]*"));
    const QRegularExpressionMatch m = (isAdmin ? admin : other).match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

std::optional<double> parseAmount(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double roundToCents(double value) {
    if (!std::isfinite(value) || value == 0)
        return value;
    const bool negative = value < 0;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent); // |value| = fraction * 2^exponent
    const auto mantissa = std::uint64_t(std::ldexp(fraction, 53));   // exact: 53 significant bits
    const int shift = 53 - exponent;                                 // |value| = mantissa / 2^shift
    if (shift <= 0)
        return value;                            // a whole number far beyond any amount: nothing after the point
    const std::uint64_t scaled = mantissa * 100; // < 2^60, exact
    std::uint64_t cents = 0;
    if (shift < 63) {
        const std::uint64_t remainder = scaled & ((std::uint64_t(1) << shift) - 1);
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        cents = (scaled >> shift) + (remainder >= half ? 1 : 0);
    }
    const double rounded = double(cents) / 100.0; // the double nearest to the decimal text
    return negative ? -rounded : rounded;
}

std::optional<qint64> amountCents(const QString &text) {
    if (!parseAmount(text))
        return std::nullopt;
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 15) // far beyond any amount; keeps the arithmetic exact
        return negative ? -(kMaxCents + 1) : kMaxCents + 1;
    qint64 cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    const QString two = (fraction + QStringLiteral("00")).left(2);
    cents += two.toLongLong();
    if (fraction.size() > 2 && fraction[2] >= u'5') // a tie or more rounds away from zero
        ++cents;
    return negative ? -cents : cents;
}

AmountCheck checkAmount(const QString &text) {
    if (!parseAmount(text))
        return AmountCheck::NotANumber;
    const QString digits = text.startsWith(u'-') ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    const qsizetype decimals = point < 0 ? 0 : digits.size() - point - 1;
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    // Every digit written after the point counts, zeros too: "3000.03000" is
    // what "3000.0" becomes when "3000" is typed after it, never 3000.03.
    return whole.size() > 10 || decimals > 2 ? AmountCheck::BreaksRule : AmountCheck::Fits;
}

QString amountRuleText() {
    return QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.");
}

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

QString shortestDecimal(double value) {
    // In plain digits: "g" would write 100000 as "1e+05", which no amount reads.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace velmora
