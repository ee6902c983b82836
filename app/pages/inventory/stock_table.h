#pragma once

#include "engine/pages/inventory/stock_rules.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace velmora {

struct StockColumn {
    QString header; // "Type"
    QString column; // "type"
    bool centred = false;
    int fontSize = 14;
};

// The lines of a stock page as a table: the given columns' texts, read in
// place from the lines' result by position (found once per result), in the
// columns' fonts.
class StockModel : public QAbstractTableModel {
    Q_OBJECT
public:
    StockModel(QList<StockColumn> columns, QObject *parent);
    void setRows(const QList<stock::Row> &rows);
    const QList<stock::Row> &rows() const { return _rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    qsizetype textLength(int row, int column) const;
    // Every text of the row is empty (the dental supplies' filler row).
    bool isBlank(int row) const;

private:
    QString text(int row, int column) const;

    QList<StockColumn> _columns;
    QList<QFont> _fonts;
    QList<stock::Row> _rows;
    // Where each shown column stands in the lines of the result `_placedFor`.
    const QueryData *_placedFor = nullptr;
    QList<int> _places;
};

// The table of a stock page: bold "Poppins" headers, one row per line showing
// the given columns' texts, scrolling both ways and at least as wide as the
// page. A tap on a row and a long press on it are reported with the row's index;
// from the keyboard, Enter or Space taps the focused line and Delete long-presses it.
class StockTable : public QTableView {
    Q_OBJECT
public:
    using Column = StockColumn;
    StockTable(QWidget *parent, const QString &objectName, QList<Column> columns, int rowHeight);

    // Fills the table; unchanged rows are not drawn again.
    void showRows(const QList<stock::Row> &rows);
    const QList<stock::Row> &shownRows() const { return _model->rows(); }

    std::function<void(int)> onTap;
    std::function<void(int)> onLongPress;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();
    // The width the widest text of `column` needs.
    int widestText(int column) const;

    StockModel *_model;
    bool _filled = false;
};

} // namespace velmora
