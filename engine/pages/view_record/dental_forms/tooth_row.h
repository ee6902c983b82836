#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>

namespace velmora {

// One row of cells of a tooth group: cell key ("55u") to its value ("" or one
// character), in the order in which the stored row object had its members.
class ToothRow {
public:
    QList<QPair<QString, QString>> cells;

    // The value of `key`, "" when the row has no such cell.
    QString value(const QString &key) const;
    // Sets the value of an existing cell; false when the row has no such cell.
    bool setValue(const QString &key, const QString &value);
    QStringList keys() const;
    // The same keys with equal values; the order of the keys does not count.
    bool sameCells(const ToothRow &other) const;
};

// A tooth group: element 0 is the upper row (keys ending in "u"), element 1
// the lower row (keys ending in "l").
using ToothGroup = QList<ToothRow>;

// The four groups, in the order of the screen.
enum class ToothGroupId { UpperTemp, UpperPerm, LowerPerm, LowerTemp };

struct ToothGroupInfo {
    ToothGroupId id;
    QString key;       // the group's member name in the stored text
    QString title;     // shown above the group
    QStringList teeth; // tooth numbers, left to right as they stand on the screen
};

// The four groups in the order of the screen.
const std::array<ToothGroupInfo, 4> &toothGroups();
const ToothGroupInfo &toothGroup(ToothGroupId id);

} // namespace velmora
