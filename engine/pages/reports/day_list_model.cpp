/*
 * Flat list model whose `setRows` changes rows in place and reports only the differences: it
 * removes a surplus tail, signals one changed range, and appends any new rows.
 */
#include "engine/pages/reports/day_list_model.h"

namespace velmora {

int DayListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant DayListModel::data(const QModelIndex &index, int role) const {
    // Rejects indexes past the end, which a view may still hold while rows are being removed.
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case TrailingRole: return row.trailing;
    default: return {};
    }
}

QHash<int, QByteArray> DayListModel::roleNames() const {
    return {{Qt::DisplayRole, "title"}, {SubtitleRole, "subtitle"}, {TrailingRole, "trailing"}};
}

void DayListModel::setRows(const QList<Row> &rows) {
    // For example, with 5 old rows and 3 new ones, `kept` is 3, rows 3..4 are removed, and rows
    // 0..2 are compared.
    const int kept = int(qMin(_rows.size(), rows.size()));
    if (rows.size() < _rows.size()) {
        beginRemoveRows({}, kept, int(_rows.size()) - 1);
        _rows.resize(kept);
        endRemoveRows();
    }
    int first = -1;
    int last = -1;
    for (int i = 0; i < kept; ++i) {
        if (_rows.at(i) == rows.at(i))
            continue;
        _rows[i] = rows.at(i);
        if (first < 0)
            first = i;
        last = i;
    }
    // A single signal covers every row from the first to the last change, including unchanged rows
    // between them.
    if (first >= 0)
        emit dataChanged(index(first), index(last));
    if (rows.size() > kept) {
        // For example, with 2 old rows and 4 new ones, rows 2..3 are inserted after the first two
        // are compared.
        beginInsertRows({}, kept, int(rows.size()) - 1);
        _rows.append(rows.mid(kept));
        endInsertRows();
    }
}

} // namespace velmora
