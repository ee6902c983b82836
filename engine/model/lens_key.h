#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// The natural key of a lens stock row: a type text and a grade text built from
// five choices. The lens sale and the lens stock screen both build it here, so
// the rows one writes are the rows the other finds.
struct LensKey {
    QString type;  // lens type, one blank, coating: "Progressive Blue, Photochromic"
    QString grade; // "-1.25 Dsph = -0.50 Dcyl" or "+1.00 Dsph = -0.25 Dcyl Add 2.00"

    // The text that stands for "not chosen" at the head of every choice list.
    static QString notChosen() { return QStringLiteral("Select"); }

    // The choice lists, each beginning with "Select", in the order offered.
    static const QStringList &lensTypeOptions(); // 4 with "Select"
    static const QStringList &coatingOptions();  // 6
    static const QStringList &sphereOptions();   // 42: "-0.00" .. "-5.00", "+0.25" .. "+5.00"
    static const QStringList &cylinderOptions(); // 10: "-0.00" .. "-2.00"
    static const QStringList &addOptions();      // 10: "1.00" .. "3.00"

    // "Double Vision" and "Progressive" carry an addition; "Single Vision" does not.
    static bool needsAdd(const QString &lensType);

    // The key of the chosen lens, or absent when a choice it needs is missing or
    // is not one of the offered values (`add` is ignored for "Single Vision").
    static std::optional<LensKey> make(const QString &lensType, const QString &coating, const QString &sphere,
                                       const QString &cylinder, const QString &add);

    bool operator==(const LensKey &other) const = default;
};

} // namespace velmora
