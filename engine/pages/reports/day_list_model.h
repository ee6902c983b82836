#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace velmora {

// The rows of a day list as the staff read them: a title (the branch or the
// patient's name), a subtitle under it and a text at the right, each "" when
// the list shows none.
class DayListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, TrailingRole };
    struct Row {
        QString title;
        QString subtitle;
        QString trailing;
        bool operator==(const Row &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Keeps the rows both lists have in common, reporting only what changed.
    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return _rows; }

private:
    QList<Row> _rows;
};

} // namespace velmora
