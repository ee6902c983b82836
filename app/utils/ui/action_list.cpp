#include "app/utils/ui/action_list.h"

#include "app/utils/ui/long_press.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QToolTip>

namespace velmora {

// --- model ------------------------------------------------------------------------------

void ActionListModel::setRows(const QList<ActionListRow> &rows) {
    QSet<QString> keys;
    for (const ActionListRow &row : rows)
        keys.insert(row.key);
    if (keys.size() != rows.size()) { // keys not unique: no row can be followed
        beginResetModel();
        _rows = rows;
        endResetModel();
        return;
    }
    for (int i = int(_rows.size()) - 1; i >= 0; --i) {
        if (!keys.contains(_rows.at(i).key)) {
            beginRemoveRows({}, i, i);
            _rows.removeAt(i);
            endRemoveRows();
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        const ActionListRow &wanted = rows.at(i);
        int at = i;
        while (at < _rows.size() && _rows.at(at).key != wanted.key)
            ++at;
        if (at == _rows.size()) {
            beginInsertRows({}, i, i);
            _rows.insert(i, wanted);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            _rows.move(at, i);
            endMoveRows();
        }
        if (_rows.at(i) != wanted) {
            _rows[i] = wanted;
            emit dataChanged(index(i), index(i));
        }
    }
}

int ActionListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant ActionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const ActionListRow &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case KeyRole: return row.key;
    default: return {};
    }
}

Qt::ItemFlags ActionListModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// --- delegate ---------------------------------------------------------------------------

ActionListDelegate::ActionListDelegate(ActionList *list) : QStyledItemDelegate(list), _list(list) {}

QSize ActionListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return {200, _list->look().rowHeight};
}

void ActionListDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const ActionListLook &look = _list->look();
    const ActionListRow &row = _list->shownRows().at(index.row());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (index.row() > 0) {
        p->setPen(QPen(look.dividerColor, 1));
        p->drawLine(r.left(), r.top(), r.right(), r.top());
    }
    look.icon.paint(
        p, QRect(r.left() + look.sideMargin, r.center().y() - look.iconSize / 2 + 1, look.iconSize, look.iconSize));

    const QRect text = _list->textRectIn(r, row);
    const QColor titleColor = look.titleColor.isValid() ? look.titleColor : option.palette.color(QPalette::Text);
    const QColor detailColor = look.detailColor.isValid() ? look.detailColor : option.palette.color(QPalette::Text);
    const QFontMetrics titleMetrics(look.titleFont);
    const QString title = titleMetrics.elidedText(row.title, Qt::ElideRight, text.width());
    p->setFont(look.titleFont);
    p->setPen(titleColor);
    if (row.detail.isEmpty()) {
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
    } else {
        const QFontMetrics detailMetrics(look.detailFont);
        const int both = titleMetrics.height() + 2 + detailMetrics.height();
        const QRect top(text.left(), text.center().y() - both / 2, text.width(), titleMetrics.height());
        p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, title);
        p->setFont(look.detailFont);
        p->setPen(detailColor);
        p->drawText(QRect(text.left(), top.bottom() + 3, text.width(), detailMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    detailMetrics.elidedText(row.detail, Qt::ElideRight, text.width()));
    }

    const QList<QRect> squares = _list->buttonRects(r, row);
    const auto [hoveredRow, hoveredButton] = _list->hovered();
    for (int i = 0; i < squares.size(); ++i) {
        const ActionListButton &button = row.buttons.at(i);
        if (hoveredRow == index.row() && hoveredButton == button.name) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(128, 128, 128, 48));
            p->drawRoundedRect(squares.at(i), 4, 4);
        }
        if (button.frame.isValid()) {
            p->setPen(QPen(button.frame, 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(squares.at(i)).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        const int size = look.buttonIconSize;
        button.icon.paint(p, QRect(squares.at(i).center() - QPoint(size / 2 - 1, size / 2 - 1), QSize(size, size)));
    }
    p->restore();
}

// --- view -------------------------------------------------------------------------------

ActionList::ActionList(QWidget *parent, const QString &objectName, ActionListLook look)
    : QListView(parent), _model(new ActionListModel(this)), _look(std::move(look)) {
    setObjectName(objectName);
    setModel(_model);
    setItemDelegate(new ActionListDelegate(this));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setMouseTracking(true); // the button under the mouse is lit
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(_model, signal, this, &ActionList::fitHeight);
    connect(_model, &QAbstractItemModel::modelReset, this, &ActionList::fitHeight);
    fitHeight();
    new LongPress(viewport(), [this](QPoint at) {
        const int row = indexAt(at).row();
        if (row >= 0 && shownRows().at(row).longPress && onLongPress)
            onLongPress(shownRows().at(row).key);
    });
}

void ActionList::showRows(const QList<ActionListRow> &rows) {
    if (rows != _model->rows())
        _model->setRows(rows);
}

void ActionList::setButtonsWidth(int width) {
    if (width == _buttonsWidth)
        return;
    _buttonsWidth = width;
    viewport()->update();
}

int ActionList::buttonWidth() const { return _look.buttonWidth > 0 ? _look.buttonWidth : _look.buttonIconSize + 8; }

void ActionList::fitHeight() { setFixedHeight(int(_model->rows().size()) * _look.rowHeight); }

QList<QRect> ActionList::buttonRects(const QRect &rect, const ActionListRow &row) const {
    const int side = _look.buttonIconSize + 8;
    const int width = buttonWidth();
    QList<QRect> squares;
    int right = rect.right() - _look.sideMargin;
    for (qsizetype i = row.buttons.size() - 1; i >= 0; --i) {
        squares.prepend(QRect(right - width + 1, rect.center().y() - side / 2 + 1, width, side));
        right -= width + 2;
    }
    return squares;
}

QRect ActionList::textRectIn(const QRect &rect, const ActionListRow &row) const {
    const int buttons = row.buttons.isEmpty() ? 0 : int(row.buttons.size()) * (buttonWidth() + 2) - 2;
    const int room = qMax(_buttonsWidth, buttons);
    const int left = rect.left() + _look.sideMargin + _look.iconSize + 12;
    const int right = rect.right() - _look.sideMargin - room - (room > 0 ? 8 : 0);
    return QRect(left, rect.top() + 4, qMax(0, right - left), rect.height() - 8);
}

QRect ActionList::buttonRect(int row, const QString &name) const {
    if (row < 0 || row >= shownRows().size())
        return {};
    const ActionListRow &entry = shownRows().at(row);
    const QList<QRect> squares = buttonRects(visualRect(_model->index(row)), entry);
    for (int i = 0; i < squares.size(); ++i)
        if (entry.buttons.at(i).name == name)
            return squares.at(i);
    return {};
}

QRect ActionList::textRect(int row) const {
    if (row < 0 || row >= shownRows().size())
        return {};
    return textRectIn(visualRect(_model->index(row)), shownRows().at(row));
}

QString ActionList::shownTitle(int row) const {
    if (row < 0 || row >= shownRows().size())
        return {};
    return QFontMetrics(_look.titleFont).elidedText(shownRows().at(row).title, Qt::ElideRight, textRect(row).width());
}

QPair<int, QString> ActionList::buttonAt(QPoint at) const {
    const int row = indexAt(at).row();
    if (row < 0)
        return {-1, QString()};
    const ActionListRow &entry = shownRows().at(row);
    const QList<QRect> squares = buttonRects(visualRect(_model->index(row)), entry);
    for (int i = 0; i < squares.size(); ++i)
        if (squares.at(i).contains(at))
            return {row, entry.buttons.at(i).name};
    return {row, QString()};
}

void ActionList::setHovered(QPair<int, QString> hovered) {
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    viewport()->setCursor(hovered.second.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    viewport()->update();
}

bool ActionList::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Leave)
        setHovered({-1, QString()});
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto [row, button] = buttonAt(help->pos());
        QString tip;
        if (row >= 0) {
            const ActionListRow &entry = shownRows().at(row);
            if (!button.isEmpty()) {
                for (const ActionListButton &b : entry.buttons)
                    if (b.name == button)
                        tip = b.toolTip;
            } else if (textRect(row).contains(help->pos()) && shownTitle(row) != entry.title) {
                tip = entry.title;
            } else {
                tip = entry.toolTip;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

void ActionList::mousePressEvent(QMouseEvent *event) {
    _pressed = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : qMakePair(-1, QString());
    QListView::mousePressEvent(event);
}

void ActionList::mouseReleaseEvent(QMouseEvent *event) {
    const QPair<int, QString> pressed = _pressed;
    _pressed = {-1, QString()};
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressed.second.isEmpty() ||
        buttonAt(event->position().toPoint()) != pressed)
        return;
    if (onButton)
        onButton(shownRows().at(pressed.first).key, pressed.second);
}

void ActionList::mouseMoveEvent(QMouseEvent *event) {
    setHovered(buttonAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

} // namespace velmora
