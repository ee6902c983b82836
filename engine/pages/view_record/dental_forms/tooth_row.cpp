/*
 * Keeps a tooth row as an ordered list of key/value pairs searched linearly, and defines the fixed
 * table of the four tooth groups. Lookups take the first pair with a matching key; setValue only
 * changes existing cells and never adds one, so a row keeps the keys it was loaded with. sameCells
 * compares rows as sets of keys with their values, ignoring order. The group table is built once,
 * on the first call.
 */
#include "engine/pages/view_record/dental_forms/tooth_row.h"

namespace velmora {

QString ToothRow::value(const QString &key) const {
    for (const auto &cell : cells)
        if (cell.first == key)
            return cell.second;
    return {};
}

bool ToothRow::setValue(const QString &key, const QString &value) {
    for (auto &cell : cells) {
        if (cell.first == key) {
            cell.second = value;
            return true;
        }
    }
    return false;
}

QStringList ToothRow::keys() const {
    QStringList out;
    for (const auto &cell : cells)
        out << cell.first;
    return out;
}

bool ToothRow::sameCells(const ToothRow &other) const {
    // Unequal sizes fail at once: {"55u":"x","54u":""} against {"55u":"x"} is false here, while
    // against {"54u":"","55u":"x"} the loop below finds every key and returns true.
    if (cells.size() != other.cells.size())
        return false;
    for (const auto &cell : cells) {
        bool found = false;
        // A nested scan, quadratic in the cell count, which stays small at ten or sixteen teeth a
        // row.
        for (const auto &theirs : other.cells) {
            if (theirs.first == cell.first) {
                if (theirs.second != cell.second)
                    return false;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

const std::array<ToothGroupInfo, 4> &toothGroups() {
    // A function-local static, built once on the first call; its entries stand in the order of
    // ToothGroupId because toothGroup indexes it by the enum's value.
    static const std::array<ToothGroupInfo, 4> groups{{
        {ToothGroupId::UpperTemp, QStringLiteral("upperTempTeeth"), QStringLiteral("UPPER TEMPORARY TEETH"),
         QStringList{"55", "54", "53", "52", "51", "61", "62", "63", "64", "65"}},
        {ToothGroupId::UpperPerm, QStringLiteral("upperPermTeeth"), QStringLiteral("UPPER PERMANENT TEETH"),
         QStringList{"18", "17", "16", "15", "14", "13", "12", "11", "21", "22", "23", "24", "25", "26", "27", "28"}},
        {ToothGroupId::LowerPerm, QStringLiteral("lowerPermTeeth"), QStringLiteral("LOWER PERMANENT TEETH"),
         QStringList{"48", "47", "46", "45", "44", "43", "42", "41", "31", "32", "33", "34", "35", "36", "37", "38"}},
        {ToothGroupId::LowerTemp, QStringLiteral("lowerTempTeeth"), QStringLiteral("LOWER TEMPORARY TEETH"),
         QStringList{"85", "84", "83", "82", "81", "71", "72", "73", "74", "75"}},
    }};
    return groups;
}

// UpperTemp is 0 and LowerTemp is 3, so each value lands on its own entry of the table.
const ToothGroupInfo &toothGroup(ToothGroupId id) { return toothGroups()[size_t(id)]; }

} // namespace velmora
