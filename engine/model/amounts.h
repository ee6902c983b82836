#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace velmora {

// The record's amounts and quantities as they are typed, read and rounded.

// The amount fields keep only the start of a text that the pattern matches:
// "^-?\d*\.?\d*" for an administrator, "^\d*\.?\d*" for everybody else
// (ASCII digits only). Pasting "12.5.3" leaves "12.5".
QString filterAmount(const QString &text, bool isAdmin);
// An exact amount of money in whole cents: what every amount the program
// reads, computes, sums and shows is held in. Bound to a statement (through
// QVariant::fromValue) it is written as a plain decimal number literal,
// "-12.50", which the server takes exactly, also within arithmetic.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) {
        Money m;
        m._cents = cents;
        return m;
    }
    constexpr qint64 cents() const { return _cents; }
    constexpr Money operator+(Money other) const { return fromCents(_cents + other._cents); }
    constexpr Money operator-(Money other) const { return fromCents(_cents - other._cents); }
    constexpr Money operator-() const { return fromCents(-_cents); }
    constexpr Money operator*(qint64 times) const { return fromCents(_cents * times); }
    constexpr Money &operator+=(Money other) {
        _cents += other._cents;
        return *this;
    }
    constexpr Money &operator-=(Money other) {
        _cents -= other._cents;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;
    // How many decimals text() writes.
    enum Decimals {
        Two,       // always two: "1500.00", "-0.05", "0.00"
        AtLeastOne // the cents without trailing zeros, at least one: "1500.0", "2.5", "19.99"
    };
    // The one writer: a minus for a negative amount, the whole part without
    // leading zeros, then the decimals.
    QString text(Decimals decimals = Two) const;
    // Only for drawing (a chart's scale and points); never summed or stored.
    double toDouble() const { return double(_cents) / 100.0; }

private:
    qint64 _cents = 0;
};

// What an amount text holds, read by readAmount.
struct AmountText {
    // In whole cents, rounded the way the amount columns round it: exactly, a
    // tie going away from zero ("1.005" is 1.01, "-0.125" is -0.13). A text far
    // beyond any amount (over fifteen whole digits) reads as kMaxCents + 1
    // cents with its sign.
    Money value;
    // At most two digits written after the point and at most ten before it
    // (leading zeros aside): the amount rule.
    bool fitsRule = false;
};
enum class AmountSign { MinusOnly, PlusOrMinus };
// The one reading of an amount: an optional sign (a minus, or either sign
// with PlusOrMinus), ASCII digits and at most one point, with at least one
// digit ("12." and ".5" are numbers). Refuses blanks, "nan", "inf", exponents,
// grouping ("1,000"), "." and "-"; absent for any of those.
std::optional<AmountText> readAmount(QStringView text, AmountSign sign = AmountSign::MinusOnly);
// An amount column holds at most this many cents (DECIMAL(12,2)).
constexpr qint64 kMaxCents = 999'999'999'999;
// A decimal text (as readAmount takes it) in whole cents, rounded the way the
// amount columns round it. Absent for a text that is not an amount; the value
// may lie beyond kMaxCents.
std::optional<qint64> amountCents(const QString &text);

// The one rule of every typed amount and price: at most two digits written
// after the point (whatever they are: "12.500" breaks it) and at most ten
// before it (leading zeros aside), as the money columns hold them. A field keeps what was typed and never drops a digit;
// SUBMIT checks the text and refuses one that breaks the rule with
// amountRuleText(), so nothing is rounded or cut on the way to the database.
enum class AmountCheck { Fits, NotANumber, BreaksRule };
// `text` as readAmount takes it ("12." and ".5" are numbers; no blanks).
AmountCheck checkAmount(const QString &text);
QString amountRuleText();
// A whole number as typed ("02" is 2, "+3" is 3); absent for anything else.
std::optional<int> parseQuantity(const QString &text);

} // namespace velmora
