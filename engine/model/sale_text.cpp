/*
 * Writes and reads the procedure texts that record frame and lens sales. The writers put the
 * quantity in the third blank-separated word. The parsers find that word with thirdWord and accept
 * it only as a whole signed integer through strictInt. A lens text also carries the LensKey grade
 * and type after the "Grade: " and "Type: " marks, which parseLensSale cuts out again.
 */
#include "engine/model/sale_text.h"

#include <QRegularExpression>

namespace velmora {

// Matches the mark anywhere in the text, not only at its start.
bool isFrameSaleText(const QString &procedure) { return procedure.contains(QLatin1String("Buy frame:")); }

bool isLensSaleText(const QString &procedure) { return procedure.contains(QLatin1String("Buy lens:")); }

bool isSaleText(const QString &procedure) { return isFrameSaleText(procedure) || isLensSaleText(procedure); }

QString frameSaleText(int quantity, const QString &frameNumber) {
    // 2 and "A12" give "Buy frame: 2 A12"; parseFrameSale takes everything after the third blank
    // as the frame number.
    return QStringLiteral("Buy frame: %1 %2").arg(quantity).arg(frameNumber);
}

QString lensSaleText(int quantity, const LensKey &key) {
    // A comma follows the quantity here ("Buy lens: 2, Grade: ..."), which parseLensSale strips
    // before reading it.
    return QStringLiteral("Buy lens: %1, Grade: %2 Type: %3").arg(quantity).arg(key.grade, key.type);
}

namespace {
// The text is cut at single blanks; the third word holds the quantity.
struct Words {
    QString third;
    qsizetype afterThird = -1; // index after the blank ending the third word, -1 when there is none
};
std::optional<Words> thirdWord(const QString &text) {
    const qsizetype b1 = text.indexOf(u' ');
    if (b1 < 0)
        return std::nullopt;
    const qsizetype b2 = text.indexOf(u' ', b1 + 1);
    if (b2 < 0)
        return std::nullopt;
    const qsizetype b3 = text.indexOf(u' ', b2 + 1);
    Words p;
    // Without a third blank, the third word runs to the end of the text.
    p.third = b3 < 0 ? text.mid(b2 + 1) : text.mid(b2 + 1, b3 - b2 - 1);
    p.afterThird = b3 < 0 ? -1 : b3 + 1;
    return p;
}
std::optional<int> strictInt(const QString &text) {
    // Only an optional minus and digits pass, because toInt alone would also accept surrounding
    // blanks. toInt still rejects values beyond int.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
} // namespace

std::optional<FrameSaleParts> parseFrameSale(const QString &proce) {
    const auto p = thirdWord(proce);
    // A frame text needs something after the quantity, the frame number; "Buy frame: 2" alone
    // gives nullopt.
    if (!p || p->afterThird < 0)
        return std::nullopt;
    const auto quantity = strictInt(p->third);
    if (!quantity)
        return std::nullopt;
    return FrameSaleParts{*quantity, proce.mid(p->afterThird)};
}

std::optional<LensSaleParts> parseLensSale(const QString &proce) {
    const auto p = thirdWord(proce);
    if (!p)
        return std::nullopt;
    // "2," becomes "2" once the comma is removed.
    const auto quantity = strictInt(QString(p->third).remove(u','));
    if (!quantity)
        return std::nullopt;
    const QString gradeMark = QStringLiteral("Grade: ");
    const QString typeMark = QStringLiteral("Type: ");
    const qsizetype g = proce.indexOf(gradeMark);
    const qsizetype t = proce.indexOf(typeMark);
    if (g < 0 || t < 0)
        return std::nullopt;
    const qsizetype gradeStart = g + gradeMark.size();
    // The grade ends at the first " Type:" after it, and the type runs to the end of the text.
    const qsizetype gradeEnd = proce.indexOf(QStringLiteral(" Type:"), gradeStart);
    if (gradeEnd < 0)
        return std::nullopt;
    return LensSaleParts{*quantity, proce.mid(gradeStart, gradeEnd - gradeStart), proce.mid(t + typeMark.size())};
}

} // namespace velmora
