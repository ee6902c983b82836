#include "pages/view_record/dental_forms/dental_chart_cells.h"

#include "pages/view_record/dental_forms/dental_chart_state.h"
#include "utils/ui/fonts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace velmora {

namespace {

const QColor kBorder(0x9E, 0x9E, 0x9E);

} // namespace

CellEditor::CellEditor(QWidget *parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("cellEditor"));
    setFrame(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    setAlignment(Qt::AlignCenter);
    setFont(ToothCells::valueFont());
    // Reached by a click or from the cells, never on its own in the focus chain.
    setFocusPolicy(Qt::ClickFocus);
}

int CellEditor::preferredHeight() {
    static const int height = [] {
        CellEditor probe(nullptr);
        return probe.sizeHint().height();
    }();
    return height;
}

bool CellEditor::event(QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (key->key() == Qt::Key_Backtab ||
                (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
                emit moveAsked(false);
                return true;
            }
            if (key->key() == Qt::Key_Tab) {
                emit moveAsked(true);
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

QPixmap CellStamp::picture(const QString &value, QSize size, qreal ratio) {
    struct Key {
        QString value;
        QSize size;
        qreal ratio;
        bool operator==(const Key &o) const { return value == o.value && size == o.size && ratio == o.ratio; }
    };
    static QList<QPair<Key, QPixmap>> pictures;
    const Key key{value, size, ratio};
    for (const auto &[k, picture] : std::as_const(pictures))
        if (k == key)
            return picture;
    if (!_stamp) {
        _stamp = new CellEditor(_owner);
        _stamp->setObjectName(QStringLiteral("cellStamp"));
        _stamp->setAttribute(Qt::WA_DontShowOnScreen);
        _stamp->hide();
    }
    _stamp->resize(size);
    _stamp->setText(value);
    // A pixmap, not an image: it has the screen's resolution, as the editor has.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    _stamp->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    pictures.append({key, picture});
    return picture;
}

QFont ToothCells::valueFont() { return fonts::montserrat(15); }

ToothCells::ToothCells(const DentalChartState *state, ToothGroupId group, CellStamp *stamp, QWidget *parent)
    : QWidget(parent), _state(state), _group(group), _stamp(stamp), _numberFont(fonts::montserrat(12)) {
    setObjectName(QStringLiteral("cells_") + toothGroup(group).key);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // The height a label of the numbers' font asks for, which is what the
    // chart's other texts stand by.
    static const int numberHeight = [font = _numberFont] {
        QLabel label(QStringLiteral("18"));
        label.setFont(font);
        return label.sizeHint().height();
    }();
    _numberHeight = numberHeight;
}

int ToothCells::columns() const { return int(toothGroup(_group).teeth.size()); }

QSize ToothCells::sizeHint() const { return {columns() * kCellWidth, numbersTop() + _numberHeight}; }

QRect ToothCells::cellRect(int row, int column) const {
    return {column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight};
}

QRect ToothCells::editorRect(int row, int column) const {
    const QRect inside = cellRect(row, column).adjusted(1, 1, -1, -1);
    const int height = qMin(inside.height(), CellEditor::preferredHeight());
    return {inside.x(), inside.y() + (inside.height() - height) / 2, inside.width(), height};
}

QPair<int, int> ToothCells::cellAt(const QPoint &pos) const {
    if (pos.x() < 0 || pos.y() < 0 || pos.y() >= 2 * kCellHeight || pos.x() >= columns() * kCellWidth)
        return {-1, -1};
    return {pos.y() / kCellHeight, pos.x() / kCellWidth};
}

void ToothCells::setEditing(int row, int column) {
    if (row == _editRow && column == _editColumn)
        return;
    if (_editRow >= 0)
        update(cellRect(_editRow, _editColumn));
    _editRow = row;
    _editColumn = column;
    if (_editRow >= 0)
        update(cellRect(_editRow, _editColumn));
}

QPixmap ToothCells::background() const {
    // The borders and the numbers are the same in every chart: drawn once
    // per group for the whole program.
    static QList<QPair<QPair<int, qreal>, QPixmap>> made;
    const QPair<int, qreal> key(int(_group), devicePixelRatioF());
    for (const auto &[k, picture] : std::as_const(made))
        if (k == key)
            return picture;
    // A pixmap, not an image: it has the screen's resolution, as the widget has.
    QPixmap picture(sizeHint() * key.second);
    picture.setDevicePixelRatio(key.second);
    picture.fill(Qt::white);
    QPainter p(&picture);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < columns(); ++c)
            qDrawPlainRect(&p, cellRect(r, c), kBorder, 1);
    p.setFont(_numberFont);
    p.setPen(palette().color(QPalette::WindowText));
    const QStringList &teeth = toothGroup(_group).teeth;
    for (int i = 0; i < teeth.size(); ++i)
        p.drawText(QRect(i * kCellWidth, numbersTop(), kCellWidth, _numberHeight), Qt::AlignCenter, teeth[i]);
    p.end();
    made.append({key, picture});
    return picture;
}

void ToothCells::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.drawPixmap(0, 0, background());
    const ToothGroup &rows = _state->teeth[size_t(_group)];
    for (int r = 0; r < rows.size() && r < 2; ++r) {
        const auto &cells = rows[r].cells;
        for (int c = 0; c < cells.size(); ++c) {
            const QString &value = cells[c].second;
            if (value.isEmpty() || (r == _editRow && c == _editColumn))
                continue;
            const QRect room = editorRect(r, c);
            if (event->rect().intersects(room))
                p.drawPixmap(room.topLeft(), _stamp->picture(value, room.size(), devicePixelRatioF()));
        }
    }
}

void ToothCells::mousePressEvent(QMouseEvent *event) {
    const auto [row, column] = cellAt(event->position().toPoint());
    if (row < 0 || event->button() != Qt::LeftButton) {
        event->ignore(); // as a press beside the cells
        return;
    }
    event->accept();
    emit cellPressed(this, row, column, event->position().toPoint() - cellRect(row, column).topLeft());
}

void ToothCells::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // The cells themselves take no typing: the editor does.
    emit tabbedInto(this, event->reason() != Qt::BacktabFocusReason);
}

} // namespace velmora
