#include "app/utils/ui/row_keys.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>

namespace velmora {

RowKeys::RowKeys(QTableView *table, std::function<bool(int)> acts)
    : QObject(table), _table(table), _acts(std::move(acts)) {
    table->setFocusPolicy(Qt::StrongFocus);
    table->setTabKeyNavigation(false);
    table->installEventFilter(this);
    // The frame goes round the whole line, wherever the keyboard stands.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [table] { table->viewport()->update(); });
}

bool RowKeys::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _table)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Coming in, the keyboard stands on the line it was on, or on the first.
        QAbstractItemModel *model = _table->model();
        if (model && !_table->currentIndex().isValid() && model->rowCount() > 0)
            _table->setCurrentIndex(model->index(0, 0));
        _table->viewport()->update();
        return false;
    }
    case QEvent::FocusOut: _table->viewport()->update(); return false;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = _table->currentIndex().isValid() ? _table->currentIndex().row() : -1;
        if (row < 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const std::function<void(int)> *act = nullptr;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: act = &onTap; break;
        case Qt::Key_Delete: act = &onLongPress; break;
        default: return false;
        }
        if (!*act)
            return false; // nothing here answers that key
        if (!_acts || _acts(row))
            (*act)(row);
        return true;
    }
    default: return false;
    }
}

void RowFrameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const {
    QStyleOptionViewItem option(given);
    option.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, option, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!view || !view->hasFocus() || view->currentIndex().row() != index.row())
        return;
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    const QRectF r = QRectF(option.rect).adjusted(1, 1, -1, -1);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (index.column() == 0)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    if (index.column() == index.model()->columnCount() - 1)
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

} // namespace velmora
