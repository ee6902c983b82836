#pragma once

#include "engine/pages/view_record/view_record_state.h"

#include <QAbstractTableModel>
#include <QList>

namespace velmora {

// The record's entries as a table: Date, Procedure, Charged, Paid, Encoder,
// Branch, newest first, each cell centred in the record's fonts. A value the
// program always writes shows empty if an old row lacks it; a missing branch
// shows "N/A".
class RecordEntriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordEntriesModel(QObject *parent = nullptr);

    // The rows shown from now on.
    void setEntries(QList<RecordEntry> entries);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<RecordEntry> _entries;
};

} // namespace velmora
