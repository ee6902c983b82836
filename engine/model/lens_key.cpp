/*
 * Builds the fixed choice lists of a lens sale and turns five chosen texts into the type and grade
 * texts of a lens stock row. Each list is a function-local static built once on first call, with
 * notChosen() at its head. The dioptre lists are written as text from counts of quarter steps.
 * make() checks every choice against its list before joining them, so a key exists only for
 * offered values, and the addition joins the grade only for lens types that needsAdd accepts.
 */
#include "engine/model/lens_key.h"

namespace velmora {

namespace {

// Writes a count of quarter dioptres as whole units and a two-digit fraction: 5 gives 5 / 4 = 1
// and (5 % 4) * 25 = 25, so "1.25"; 8 gives "2.00". The sign comes only from the flags; every list
// here passes counts of zero or more.
QString quarter(int quarters, bool withSign, bool negative) {
    QString digits = QStringLiteral("%1.%2").arg(quarters / 4).arg((quarters % 4) * 25, 2, 10, QLatin1Char('0'));
    if (!withSign)
        return digits;
    return (negative ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

// The quarter steps `from` to `to` (in quarters), all signed alike or unsigned.
QStringList quarters(int from, int to, bool withSign, bool negative) {
    QStringList l;
    for (int q = from; q <= to; ++q)
        l << quarter(q, withSign, negative);
    return l;
}

} // namespace

const QStringList &LensKey::lensTypeOptions() {
    static const QStringList list{notChosen(), QStringLiteral("Single Vision"), QStringLiteral("Double Vision"),
                                  QStringLiteral("Progressive")};
    return list;
}

const QStringList &LensKey::coatingOptions() {
    static const QStringList list{notChosen(),
                                  QStringLiteral("Uncoated"),
                                  QStringLiteral("Multicoated"),
                                  QStringLiteral("Blue"),
                                  QStringLiteral("Photochromic"),
                                  QStringLiteral("Blue, Photochromic")};
    return list;
}

// Negative steps first: 0 to 20 quarters with "-" give "-0.00" to "-5.00", then 1 to 20 with "+"
// give "+0.25" to "+5.00", so with "Select" the list holds 1 + 21 + 20 = 42 entries.
const QStringList &LensKey::sphereOptions() {
    // Zero is written only as "-0.00".
    static const QStringList list =
        QStringList{notChosen()} + quarters(0, 20, true, true) + quarters(1, 20, true, false);
    return list;
}

const QStringList &LensKey::cylinderOptions() {
    // 0 to 8 quarters, all with "-": "-0.00" to "-2.00".
    static const QStringList list = QStringList{notChosen()} + quarters(0, 8, true, true);
    return list;
}

const QStringList &LensKey::addOptions() {
    // 4 to 12 quarters with no sign: "1.00" to "3.00".
    static const QStringList list = QStringList{notChosen()} + quarters(4, 12, false, false);
    return list;
}

bool LensKey::needsAdd(const QString &lensType) {
    // Exact text comparison, so these spellings must match lensTypeOptions or a double vision key
    // would lose its addition.
    return lensType == QLatin1String("Double Vision") || lensType == QLatin1String("Progressive");
}

std::optional<LensKey> LensKey::make(const QString &lensType, const QString &coating, const QString &sphere,
                                     const QString &cylinder, const QString &add) {
    // "Select" is in every list, so it is excluded by name and not by the contains check.
    auto offered = [](const QStringList &list, const QString &value) {
        return value != notChosen() && list.contains(value);
    };
    if (!offered(lensTypeOptions(), lensType) || !offered(coatingOptions(), coating) ||
        !offered(sphereOptions(), sphere) || !offered(cylinderOptions(), cylinder))
        return std::nullopt;
    LensKey key;
    // "Progressive" and "Blue" give "Progressive Blue".
    key.type = lensType + QLatin1Char(' ') + coating;
    // "-1.25" and "-0.50" give "-1.25 Dsph = -0.50 Dcyl"; lensSaleText writes this grade into the
    // sale text, and parseLensSale reads it back.
    key.grade = sphere + QStringLiteral(" Dsph = ") + cylinder + QStringLiteral(" Dcyl");
    if (needsAdd(lensType)) {
        // The addition is checked only here, so an unchosen add does not block a single vision
        // key.
        if (!offered(addOptions(), add))
            return std::nullopt;
        key.grade += QStringLiteral(" Add ") + add;
    }
    return key;
}

} // namespace velmora
