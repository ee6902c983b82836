#pragma once

#include "pages/inventory/stock_rules.h"

#include <QStringList>
#include <QTableWidget>
#include <functional>

namespace velmora {

// The table of a stock page: bold "Poppins" headers, one row per line showing
// the given columns' texts, scrolling both ways and at least as wide as the
// page. A tap on a row and a long press on it are reported with the row's index.
class StockTable : public QTableWidget {
    Q_OBJECT
public:
    struct Column {
        QString header; // "Type"
        QString column; // "type"
        bool centred = false;
        int fontSize = 14;
    };
    StockTable(QWidget *parent, const QString &objectName, QList<Column> columns, int rowHeight);

    // Fills the table; unchanged rows are not drawn again.
    void showRows(const QList<stock::Row> &rows);
    const QList<stock::Row> &shownRows() const { return _rows; }

    std::function<void(int)> onTap;
    std::function<void(int)> onLongPress;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();

    QList<Column> _columns;
    QList<stock::Row> _rows;
    bool _filled = false;
};

} // namespace velmora
