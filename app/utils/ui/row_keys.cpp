/*
 * Gives an item view its keyboard and draws the frame round the keyboard's row. RowKeys, a child
 * of the view, filters the view's focus and key events and follows the model's row signals.
 * followRows makes the view a Tab stop only while it has rows and puts the current index back
 * after a removal or a reset. moveTo is where RowKeys sets the current index, kept inside the rows
 * and without touching the selection. The frame is painted per cell: isKeyboardRow picks the
 * focused view's current row, color makes the accent stand out, and RowFrameDelegate clips a
 * whole-line rectangle to each cell.
 */
#include "app/utils/ui/row_keys.h"

#include "app/utils/ui/focus_ring.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

// Tab key navigation is turned off so that Tab leaves the view instead of stepping between cells;
// the model and selection model must already be set, since the signals are connected here.
RowKeys::RowKeys(QAbstractItemView *view, std::function<bool(int)> acts, Qt::FocusPolicy policy)
    : QObject(view), _view(view), _acts(std::move(acts)), _policy(policy) {
    view->setTabKeyNavigation(false);
    view->installEventFilter(this);
    // The frame goes round the whole row, wherever the keyboard stands.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // _lastRow keeps the last valid row, so followRows can bring the keyboard back after a
        // reset cleared the current index; the repaint moves the frame, which is drawn from the
        // current index.
        if (current.isValid())
            _lastRow = current.row();
        _view->viewport()->update();
    });
    QAbstractItemModel *model = view->model();
    // A deleted row's place goes to the row after it (the last, at the end).
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                // This runs before the rows go, while the current index still names a doomed row;
                // only top-level rows count. Removing rows 3 to 4 of 10 with the keyboard on 4
                // stores 3, which after removal is the old row 5.
                const QModelIndex current = _view->currentIndex();
                if (!parent.isValid() && current.isValid() && current.row() >= first && current.row() <= last)
                    _removedAt = first;
            });
    // One loop serves both signals because they share the same arguments.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &RowKeys::followRows);
    connect(model, &QAbstractItemModel::modelReset, this, &RowKeys::followRows);
    connect(model, &QAbstractItemModel::layoutChanged, this, &RowKeys::followRows);
    followRows();
}

void RowKeys::followRows() {
    const int rows = _view->model()->rowCount();
    _view->setFocusPolicy(rows > 0 ? _policy : Qt::NoFocus);
    // Without rows the view is no Tab stop, and a pending removal is forgotten.
    if (rows == 0) {
        _removedAt = -1;
        return;
    }
    // A pending removal wins over the last-row recovery below.
    if (_removedAt >= 0) {
        const int at = _removedAt;
        _removedAt = -1;
        moveTo(at);
        return;
    }
    // Rows read again under the keyboard: it stays on the row it stood on, or
    // the last one left, so that the frame never goes missing.
    if (_view->hasFocus() && !_view->currentIndex().isValid() && _lastRow >= 0)
        moveTo(_lastRow);
}

void RowKeys::moveTo(int row) {
    QAbstractItemModel *model = _view->model();
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    // The column is kept from the current index, or 0 when there is none (its column is then -1).
    const int column = qMax(0, _view->currentIndex().column());
    // Out-of-range rows clamp: -1 goes to 0, and 12 in a view of 10 rows goes to 9.
    const QModelIndex to = model->index(qBound(0, row, rows - 1), column);
    // NoUpdate moves the current index only, leaving the selection as it was.
    _view->selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
    _view->scrollTo(to);
    _view->viewport()->update();
}

void RowKeys::setTabOrder(QWidget *first, QWidget *second) {
    // The toolkit orders Tab stops only: each is one for the moment.
    const Qt::FocusPolicy firstPolicy = first->focusPolicy();
    const Qt::FocusPolicy secondPolicy = second->focusPolicy();
    first->setFocusPolicy(firstPolicy == Qt::NoFocus ? Qt::TabFocus : firstPolicy);
    second->setFocusPolicy(secondPolicy == Qt::NoFocus ? Qt::TabFocus : secondPolicy);
    QWidget::setTabOrder(first, second);
    // The policies are put back at once, so a view without rows is again NoFocus, as followRows
    // set it.
    first->setFocusPolicy(firstPolicy);
    second->setFocusPolicy(secondPolicy);
}

bool RowKeys::eventFilter(QObject *watched, QEvent *event) {
    // Events of any other object pass untouched; returning true below keeps the view's own
    // navigation from also handling the key.
    if (watched != _view)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Coming in from the keyboard, it stands on the row it was on, or on
        // the first; a click chooses its own.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason && !_view->currentIndex().isValid() &&
            _view->model()->rowCount() > 0)
            moveTo(0);
        _view->viewport()->update();
        return false;
    }
    // The frame shows only while the view has the focus (isKeyboardRow), so losing it repaints the
    // frame away.
    case QEvent::FocusOut: _view->viewport()->update(); return false;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const int rows = _view->model()->rowCount();
        // Only unmodified keys are taken, the keypad flag aside, so keypad arrows count as plain
        // while Shift+Down or Ctrl+End go to the view.
        if (rows == 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QModelIndex current = _view->currentIndex();
        const int row = current.isValid() ? current.row() : -1;
        switch (key->key()) {
        // Without a current row both Up and Down land on row 0; at the top Up asks for -1 and
        // stays on 0, so nothing wraps.
        case Qt::Key_Up: moveTo(row < 0 ? 0 : row - 1); return true;
        case Qt::Key_Down: moveTo(row + 1); return true;
        case Qt::Key_Home: moveTo(0); return true;
        case Qt::Key_End: moveTo(rows - 1); return true;
        default: break;
        }
        // act points at the member itself, so a handler set after construction is the one called.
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
        // With no current row the key first lands on row 0 and acts there; a row that `_acts`
        // declines still swallows the key.
        if (row < 0)
            moveTo(0);
        const int at = _view->currentIndex().row();
        if (!_acts || _acts(at))
            (*act)(at);
        return true;
    }
    default: return false;
    }
}

namespace row_frame {

// An accent already at 3.1:1 is kept; otherwise it is blended in steps of 5% towards black or
// white, whichever contrasts more with the background, stopping at the first step that reaches the
// ratio, step 20 being pure black or white. Step 4 mixes 80% accent with 20% black or white.
QColor color(const QColor &accent, const QColor &background) {
    constexpr double kWanted = 3.1; // a little over the 3:1 of non-text contrast
    if (contrastRatio(accent, background) >= kWanted)
        return accent;
    // Towards black over a light row, towards white over a dark one.
    const QColor towards = contrastRatio(Qt::black, background) > contrastRatio(Qt::white, background)
                               ? QColor(Qt::black)
                               : QColor(Qt::white);
    QColor mixed = accent;
    for (int step = 1; step <= 20 && contrastRatio(mixed, background) < kWanted; ++step) {
        const double t = step / 20.0;
        mixed = QColor::fromRgbF(float(accent.redF() * (1 - t) + towards.redF() * t),
                                 float(accent.greenF() * (1 - t) + towards.greenF() * t),
                                 float(accent.blueF() * (1 - t) + towards.blueF() * t));
    }
    return mixed;
}

bool isKeyboardRow(const QStyleOptionViewItem &option, const QModelIndex &index) {
    // A delegate drawn for a widget that is no item view never frames.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return view && view->hasFocus() && view->currentIndex().isValid() && view->currentIndex().row() == index.row();
}

// save and restore keep pen, brush and hints from leaking into the caller's painter; the 2-pixel
// inset keeps the 2-wide pen inside `rect`.
void paint(QPainter *painter, const QRectF &rect, const QColor &accent, const QColor &background) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color(accent, background), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(rect.adjusted(2, 2, -2, -2), 4, 4);
    painter->restore();
}

} // namespace row_frame

void RowFrameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const {
    QStyleOptionViewItem option(given);
    // The cell's own focus state is dropped so the style draws no per-cell focus mark beside the
    // line's frame.
    option.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, option, index);
    if (!row_frame::isKeyboardRow(option, index))
        return;
    // The whole line's frame, each cell drawing its part of it.
    const auto *view = static_cast<const QAbstractItemView *>(option.widget);
    const QAbstractItemModel *model = index.model();
    // The line runs from the first column's cell to the last's; each cell clips it to its own
    // rect, so together the cells draw the whole frame without painting over their neighbours.
    const QRect line = view->visualRect(model->index(index.row(), 0))
                           .united(view->visualRect(model->index(index.row(), model->columnCount() - 1)));
    // A solid item background is the one to contrast with; otherwise the viewport's.
    const QColor background = option.backgroundBrush.style() == Qt::SolidPattern
                                  ? option.backgroundBrush.color()
                                  : view->viewport()->palette().color(view->viewport()->backgroundRole());
    painter->save();
    painter->setClipRect(option.rect);
    row_frame::paint(painter, line, option.palette.color(QPalette::Highlight), background);
    painter->restore();
}

} // namespace velmora
