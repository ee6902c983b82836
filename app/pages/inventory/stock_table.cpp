#include "app/pages/inventory/stock_table.h"

#include "app/utils/ui/long_press.h"
#include "app/utils/ui/row_keys.h"
#include "engine/utils/ui/fonts.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace velmora {

StockModel::StockModel(QList<StockColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), _columns(std::move(columns)) {
    for (const StockColumn &c : _columns)
        _fonts << fonts::poppins(c.fontSize);
}

void StockModel::setRows(const QList<stock::Row> &rows) {
    beginResetModel();
    _rows = rows;
    _placedFor = nullptr;
    _places.clear();
    if (!_rows.isEmpty() && _rows.first().line.data()) {
        _placedFor = _rows.first().line.data();
        for (const StockColumn &c : _columns)
            _places << _rows.first().indexOf(c.column);
    }
    endResetModel();
}

int StockModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int StockModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_columns.size()); }

qsizetype StockModel::textLength(int row, int column) const {
    const stock::Row &line = _rows.at(row);
    if (line.line.data() == _placedFor) {
        const int place = _places.at(column);
        return place < 0 ? 0 : line.view(place).size();
    }
    return line.value(_columns.at(column).column).size();
}

bool StockModel::isBlank(int row) const {
    for (int c = 0; c < _columns.size(); ++c)
        if (textLength(row, c) > 0)
            return false;
    return true;
}

QString StockModel::text(int row, int column) const {
    const stock::Row &line = _rows.at(row);
    if (line.line.data() == _placedFor) {
        const int place = _places.at(column);
        return place < 0 ? QString() : line.text(place);
    }
    return line.value(_columns.at(column).column); // a line of another result (the dental page's filler)
}

QVariant StockModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size() || index.column() >= _columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return text(index.row(), index.column());
    case Qt::FontRole: return _fonts.at(index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (_columns.at(index.column()).centred ? Qt::AlignHCenter : Qt::AlignLeft));
    default: return {};
    }
}

QVariant StockModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < _columns.size())
        return _columns.at(section).header;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags StockModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

constexpr QRgb kGridColour = 0xFFE0E0E0;

// The cells' lines, drawn by the cells: a blank row (the dental supplies'
// filler) stands blank below the last line, without a border.
class GridDelegate : public RowFrameDelegate {
public:
    using RowFrameDelegate::RowFrameDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        RowFrameDelegate::paint(painter, option, index);
        const auto *model = qobject_cast<const StockModel *>(index.model());
        if (model && model->isBlank(index.row()))
            return;
        painter->save();
        painter->setPen(QColor::fromRgb(kGridColour));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

StockTable::StockTable(QWidget *parent, const QString &objectName, QList<Column> columns, int rowHeight)
    : QTableView(parent), _model(new StockModel(std::move(columns), this)) {
    setObjectName(objectName);
    setModel(_model);
    setShowGrid(false);
    setItemDelegate(new GridDelegate(this));
    horizontalHeader()->setFont(fonts::poppins(15, QFont::Bold));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(90);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    // The keyboard reaches the lines; a blank line answers no key.
    auto *keys = new RowKeys(this, [this](int row) { return !_model->isBlank(row); });
    keys->onTap = [this](int row) {
        if (onTap)
            onTap(row);
    };
    keys->onLongPress = [this](int row) {
        if (onLongPress)
            onLongPress(row);
    };
    setWordWrap(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QTableView { background: white; color: #212121; }"
                                 "QHeaderView::section { background: white; color: #212121; border: none;"
                                 " border-bottom: 1px solid #424242; padding: 8px; }"));

    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (onTap && index.isValid())
            onTap(index.row());
    });
    new LongPress(viewport(), [this](QPoint at) {
        const int row = rowAt(at.y());
        if (row >= 0 && onLongPress)
            onLongPress(row);
    });
}

void StockTable::showRows(const QList<stock::Row> &rows) {
    if (_filled && rows == _model->rows())
        return;
    _filled = true;
    _model->setRows(rows);
    fitColumns();
}

void StockTable::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

int StockTable::widestText(int column) const {
    // Measuring every line's text takes a text layout each; the widest text is
    // among the longest ones, so only those are measured.
    constexpr int kMeasured = 16;
    QList<QPair<qsizetype, int>> longest; // (length, row), shortest first
    const int rows = _model->rowCount();
    for (int r = 0; r < rows; ++r) {
        const qsizetype length = _model->textLength(r, column);
        if (longest.size() == kMeasured && length <= longest.first().first)
            continue;
        const auto at = std::lower_bound(longest.begin(), longest.end(), qMakePair(length, r));
        longest.insert(at, qMakePair(length, r));
        if (longest.size() > kMeasured)
            longest.removeFirst();
    }
    int widest = 0;
    for (const auto &[length, row] : std::as_const(longest))
        widest = qMax(widest, sizeHintForIndex(_model->index(row, column)).width());
    return widest + 1; // the cell's line
}

void StockTable::fitColumns() {
    // Every text whole; the columns share what the page has beyond that, and a
    // table wider than the page scrolls.
    QList<int> widths;
    int total = 0;
    const int columns = _model->columnCount();
    for (int c = 0; c < columns; ++c) {
        int w = qMax(horizontalHeader()->sectionSizeHint(c), widestText(c)) + 8;
        widths << w;
        total += w;
    }
    // The room the rows will have, whether or not the vertical scroll bar shows
    // yet: it comes and goes after the rows were set, and a width taken with
    // it or without it would make the columns jump from one load to the next.
    const QSize most = maximumViewportSize();
    const int rowsHigh = verticalHeader()->length(); // the header stands in the viewport margins
    const bool scrolls = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                         (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && rowsHigh > most.height());
    const int room = most.width() - (scrolls ? verticalScrollBar()->sizeHint().width() : 0);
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
    const int extra = columns > 0 && total < room ? (room - total) / columns : 0;
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, widths[c] + extra);
}

} // namespace velmora
