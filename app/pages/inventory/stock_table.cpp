#include "pages/inventory/stock_table.h"

#include "utils/ui/fonts.h"
#include "utils/ui/long_press.h"

#include <QHeaderView>

#include <algorithm>

namespace velmora {

StockTable::StockTable(QWidget *parent, const QString &objectName, QList<Column> columns, int rowHeight)
    : QTableWidget(parent), _columns(std::move(columns)) {
    setObjectName(objectName);
    setColumnCount(int(_columns.size()));
    QStringList headers;
    for (const Column &c : _columns)
        headers << c.header;
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setFont(fonts::poppins(15, QFont::Bold));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(90);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QTableWidget { background: white; gridline-color: #E0E0E0; color: #212121; }"
                                 "QHeaderView::section { background: white; color: #212121; border: none;"
                                 " border-bottom: 1px solid #424242; padding: 8px; }"));

    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (onTap)
            onTap(row);
    });
    new LongPress(viewport(), [this](QPoint at) {
        const int row = rowAt(at.y());
        if (row >= 0 && onLongPress)
            onLongPress(row);
    });
}

void StockTable::showRows(const QList<stock::Row> &rows) {
    if (_filled && rows == _rows)
        return;
    _rows = rows;
    _filled = true;
    setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < _columns.size(); ++c) {
            const Column &col = _columns.at(c);
            auto *cell = new QTableWidgetItem(rows.at(r).value(col.column));
            cell->setFont(fonts::poppins(col.fontSize));
            cell->setTextAlignment(Qt::AlignVCenter | (col.centred ? Qt::AlignHCenter : Qt::AlignLeft));
            cell->setFlags(Qt::ItemIsEnabled);
            setItem(r, c, cell);
        }
    }
    fitColumns();
}

void StockTable::resizeEvent(QResizeEvent *event) {
    QTableWidget::resizeEvent(event);
    fitColumns();
}

void StockTable::fitColumns() {
    // Every text whole; the columns share what the page has beyond that, and a
    // table wider than the page scrolls.
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < columnCount(); ++c) {
        int w = qMax(horizontalHeader()->sectionSizeHint(c), sizeHintForColumn(c)) + 8;
        widths << w;
        total += w;
    }
    const int room = viewport()->width();
    // Too wide: the widest columns wrap onto a second line first, down to a
    // readable width; what is still too wide scrolls.
    constexpr int kNarrowest = 150;
    while (total > room) {
        const auto widest = std::max_element(widths.begin(), widths.end());
        if (widest == widths.end() || *widest <= kNarrowest)
            break;
        const int cut = qMin(total - room, *widest - kNarrowest);
        *widest -= cut;
        total -= cut;
    }
    const int extra = columnCount() > 0 && total < room ? (room - total) / columnCount() : 0;
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, widths[c] + extra);
}

} // namespace velmora
