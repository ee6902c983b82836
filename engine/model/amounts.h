#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace velmora {

// The record's amounts and quantities as they are typed, read and rounded.

// The amount fields keep only the start of a text that the pattern matches:
// "^-?\d*\.?\d*" for an administrator, "^\d*\.?\d*" for everybody else
// (ASCII digits only). Pasting "12.5.3" leaves "12.5".
QString filterAmount(const QString &text, bool isAdmin);
// A decimal amount: an optional minus, digits and at most one point, with at
// least one digit. Refuses blanks, "nan", "inf", exponents, "+", "." and "-".
std::optional<double> parseAmount(const QString &text);
// Rounds to cents the way a two-decimal fixed-point text is made from the
// exact value of `value`, an exact tie going away from zero, and reads it back:
// 0.125 gives 0.13, -0.125 gives -0.13, 1.005 (held below 1.005) gives 1.00.
double roundToCents(double value);
// An amount column holds at most this many cents (DECIMAL(12,2)).
constexpr qint64 kMaxCents = 999'999'999'999;
// A decimal text (as parseAmount takes it) in whole cents, rounded the way the
// amount columns round it: exactly, a tie going away from zero ("1.005" is
// 101, "-0.125" is -13). Absent for a text that is not an amount; the value
// may lie beyond kMaxCents.
std::optional<qint64> amountCents(const QString &text);
inline double centsValue(qint64 cents) { return double(cents) / 100.0; }

// The one rule of every typed amount and price: at most two digits written
// after the point (whatever they are: "12.500" breaks it) and at most ten
// before it (leading zeros aside), as the money columns hold them. A field keeps what was typed and never drops a digit;
// SUBMIT checks the text and refuses one that breaks the rule with
// amountRuleText(), so nothing is rounded or cut on the way to the database.
enum class AmountCheck { Fits, NotANumber, BreaksRule };
// `text` as parseAmount takes it ("12." and ".5" are numbers; no blanks).
AmountCheck checkAmount(const QString &text);
QString amountRuleText();
// A whole number as typed ("02" is 2, "+3" is 3); absent for anything else.
std::optional<int> parseQuantity(const QString &text);
// The shortest decimal text of `value` with at least one digit after the
// point, never with an exponent: 150 gives "150.0", 2.5 gives "2.5", 100000
// gives "100000.0".
QString shortestDecimal(double value);

} // namespace velmora
