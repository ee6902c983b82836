/*
 * Shows a list of rows, each with an icon, a title, an optional detail line and a strip of small
 * buttons on the right, and reports button presses and row long presses through callbacks.
 * ActionListModel holds the rows and turns each new set into removals, inserts, moves and data
 * changes matched by row key, so the view and assistive tools can follow rows. ActionListDelegate
 * paints rows using the same geometry methods the view uses for hit testing and tool tips. The
 * view tracks a hovered button, a pressed button and a keyboard-focused button index in the
 * current row. Assistive tools see each row and each button as separate children, built by a
 * factory installed once.
 */
#include "app/utils/ui/action_list.h"

#include "app/utils/ui/long_press.h"
#include "app/utils/ui/row_keys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QToolTip>

namespace velmora {

// --- model ------------------------------------------------------------------------------

void ActionListModel::setRows(const QList<ActionListRow> &rows) {
    // Keys are gathered first; a duplicate makes the set smaller than the list.
    QSet<QString> keys;
    for (const ActionListRow &row : rows)
        keys.insert(row.key);
    if (keys.size() != rows.size()) { // keys not unique: no row can be followed
        beginResetModel();
        _rows = rows;
        endResetModel();
        return;
    }
    // Rows whose key is gone are removed first, walking backwards so each removal leaves the
    // indexes still to visit unchanged.
    for (int i = int(_rows.size()) - 1; i >= 0; --i) {
        if (!keys.contains(_rows.at(i).key)) {
            beginRemoveRows({}, i, i);
            _rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Each wanted row is then placed at i; rows before i already match, so the search starts at i.
    // Example: old A B C, new C A. Removing B leaves A C, C is found at 1 and moved to 0 giving C
    // A, and A then already sits at 1.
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
        // The row found lies at or after i, so every move goes upward and i is a valid destination
        // for beginMoveRows as it stands.
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            _rows.move(at, i);
            endMoveRows();
        }
        // A row with the same key but other differing fields is updated in place and keeps its
        // index.
        if (_rows.at(i) != wanted) {
            _rows[i] = wanted;
            emit dataChanged(index(i), index(i));
        }
    }
}

// A flat list: a valid parent has no children.
int ActionListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant ActionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const ActionListRow &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // Assistive tools read the title as the row's text.
    case Qt::AccessibleTextRole: return row.title;
    case Qt::AccessibleDescriptionRole: return row.detail;
    case KeyRole: return row.key;
    default: return {};
    }
}

Qt::ItemFlags ActionListModel::flags(const QModelIndex &index) const {
    // Rows are enabled but not selectable, in line with the view's NoSelection mode.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// --- delegate ---------------------------------------------------------------------------

ActionListDelegate::ActionListDelegate(ActionList *list) : QStyledItemDelegate(list), _list(list) {}

// Only the height matters; it comes from the look, so every row is the same height and fitHeight
// can multiply.
QSize ActionListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return {200, _list->look().rowHeight};
}

void ActionListDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const ActionListLook &look = _list->look();
    // The full row is read through the list, since the model's roles carry only title, detail and
    // key, not buttons.
    const ActionListRow &row = _list->shownRows().at(index.row());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // A divider sits above every row but the first, so n rows draw n-1 lines.
    if (index.row() > 0) {
        p->setPen(QPen(look.dividerColor, 1));
        p->drawLine(r.left(), r.top(), r.right(), r.top());
    }
    look.icon.paint(
        p, QRect(r.left() + look.sideMargin, r.center().y() - look.iconSize / 2 + 1, look.iconSize, look.iconSize));

    const QRect text = _list->textRectIn(r, row);
    // An invalid colour in the look means the palette's text colour is used.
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
        // Two lines are centred as one block: title height, a 2-pixel gap, detail height. With 17
        // and 14 that is 33, starting 16 above the centre.
        const int both = titleMetrics.height() + 2 + detailMetrics.height();
        const QRect top(text.left(), text.center().y() - both / 2, text.width(), titleMetrics.height());
        p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, title);
        p->setFont(look.detailFont);
        p->setPen(detailColor);
        // QRect::bottom is top + height - 1, so +3 leaves the same 2-pixel gap that was counted in
        // `both`.
        p->drawText(QRect(text.left(), top.bottom() + 3, text.width(), detailMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    detailMetrics.elidedText(row.detail, Qt::ElideRight, text.width()));
    }

    const QList<QRect> squares = _list->buttonRects(r, row);
    const auto [hoveredRow, hoveredButton] = _list->hovered();
    const auto [focusedRow, focusedButton] = _list->focused();
    // Focus frames appear only while the list itself has keyboard focus.
    const bool focusHere = _list->hasFocus() && focusedRow == index.row();
    const QColor accent = option.palette.color(QPalette::Highlight);
    // An empty focused button name means the row as a whole has focus, so the frame goes around
    // the row.
    if (focusHere && focusedButton.isEmpty())
        row_frame::paint(p, r, accent, look.background);
    for (int i = 0; i < squares.size(); ++i) {
        const ActionListButton &button = row.buttons.at(i);
        if (hoveredRow == index.row() && hoveredButton == button.name) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(128, 128, 128, 48));
            p->drawRoundedRect(squares.at(i), 4, 4);
        }
        // The half-pixel inset puts the 1-pixel line on pixel centres so its edges stay sharp.
        if (button.frame.isValid()) {
            p->setPen(QPen(button.frame, 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(squares.at(i)).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        if (focusHere && focusedButton == button.name)
            row_frame::paint(p, QRectF(squares.at(i)).adjusted(-1, -1, 1, 1), accent, look.background);
        const int size = look.buttonIconSize;
        button.icon.paint(p, QRect(squares.at(i).center() - QPoint(size / 2 - 1, size / 2 - 1), QSize(size, size)));
    }
    p->restore();
}

// Declared here and defined at the end, so the constructor can install the factory before any tool
// asks about this widget.
void installActionListAccessibility();

// --- view -------------------------------------------------------------------------------

ActionList::ActionList(QWidget *parent, const QString &objectName, ActionListLook look)
    : QListView(parent), _model(new ActionListModel(this)), _look(std::move(look)) {
    installActionListAccessibility();
    setObjectName(objectName);
    setModel(_model);
    setItemDelegate(new ActionListDelegate(this));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // With no scroll bars, the list grows to fit its rows and the enclosing page scrolls instead
    // (see fitHeight and showFocused).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setMouseTracking(true); // the button under the mouse is lit
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Height is refitted only when the row count can change; moves and data changes keep it.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(_model, signal, this, &ActionList::fitHeight);
    connect(_model, &QAbstractItemModel::modelReset, this, &ActionList::fitHeight);
    fitHeight();
    // The rows' keyboard; Enter or Space presses the focused button.
    auto *keys = new RowKeys(this);
    // A tap presses the focused button; pressButton ignores an empty name, so a tap while the row
    // itself is focused does nothing.
    keys->onTap = [this](int row) { pressButton(row, focused().second); };
    keys->onLongPress = [this](int row) {
        if (shownRows().at(row).longPress && onLongPress)
            onLongPress(shownRows().at(row).key);
    };
    // A new current row may have fewer buttons, so the index is clamped again, and the row is
    // scrolled into view.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        setFocusedButton(_focusButton);
        if (current.isValid())
            showFocused(current.row());
    });
    // The keyboard's place stays on a button that is there.
    const auto keepFocused = [this] { setFocusedButton(_focusButton); };
    connect(_model, &QAbstractItemModel::rowsRemoved, this, keepFocused);
    connect(_model, &QAbstractItemModel::rowsMoved, this, keepFocused);
    connect(_model, &QAbstractItemModel::dataChanged, this, keepFocused);
    connect(_model, &QAbstractItemModel::modelReset, this, keepFocused);
    // A point off every row gives -1 and is ignored.
    new LongPress(viewport(), [this](QPoint at) {
        const int row = indexAt(at).row();
        if (row >= 0 && shownRows().at(row).longPress && onLongPress)
            onLongPress(shownRows().at(row).key);
    });
}

void ActionList::showRows(const QList<ActionListRow> &rows) {
    // An equal list skips the diff and sends no model signals.
    if (rows != _model->rows())
        _model->setRows(rows);
}

// textRectIn uses the larger of this and a row's own buttons, so rows with fewer buttons still
// leave this much room.
void ActionList::setButtonsWidth(int width) {
    if (width == _buttonsWidth)
        return;
    _buttonsWidth = width;
    viewport()->update();
}

// A width of zero or less makes square buttons of icon size + 8, for example 24 for a 16-pixel
// icon.
int ActionList::buttonWidth() const { return _look.buttonWidth > 0 ? _look.buttonWidth : _look.buttonIconSize + 8; }

// The height is exactly rows × rowHeight, so the list itself never scrolls.
void ActionList::fitHeight() { setFixedHeight(int(_model->rows().size()) * _look.rowHeight); }

// Squares are laid out from the right edge leftwards with 2-pixel gaps, and prepend keeps them in
// row.buttons order. Example: right edge 399, margin 16, width 24 gives the last button 360–383
// and the one before it 334–357.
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
    // The buttons' span is n widths plus gaps between them, for example 3 × (24 + 2) - 2 = 76.
    const int buttons = row.buttons.isEmpty() ? 0 : int(row.buttons.size()) * (buttonWidth() + 2) - 2;
    const int room = qMax(_buttonsWidth, buttons);
    const int left = rect.left() + _look.sideMargin + _look.iconSize + 12;
    // The 8-pixel gap before the buttons is kept only when some room is reserved.
    const int right = rect.right() - _look.sideMargin - room - (room > 0 ? 8 : 0);
    // Width is clamped at zero for narrow rows, and 4 pixels are kept clear above and below.
    return QRect(left, rect.top() + 4, qMax(0, right - left), rect.height() - 8);
}

QRect ActionList::buttonRect(int row, const QString &name) const {
    if (row < 0 || row >= shownRows().size())
        return {};
    const ActionListRow &entry = shownRows().at(row);
    // Rects come from the row's current visual rect, so they follow scrolling and resizing.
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
    // Uses the same elision as painting, so a result that differs from the title means the title
    // was cut.
    return QFontMetrics(_look.titleFont).elidedText(shownRows().at(row).title, Qt::ElideRight, textRect(row).width());
}

// Over a row but not over a button gives the row with an empty name; off every row gives -1.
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

void ActionList::setHovered(const QPair<int, QString> &hovered) {
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    // The pointing-hand cursor appears only over a button.
    viewport()->setCursor(hovered.second.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    viewport()->update();
}

bool ActionList::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Leave)
        setHovered({-1, QString()});
    // The tip is the button's tip, or the full title when it is cut and the pointer is on the
    // text, or else the row's tip.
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
        // An empty tip hides any tip still showing from another spot on the list.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // The event is treated as handled, so the view's own tool tip handling never runs.
        return true;
    }
    return QListView::viewportEvent(event);
}

void ActionList::mousePressEvent(QMouseEvent *event) {
    // Only a left press is remembered; any other press clears it.
    _pressed = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : qMakePair(-1, QString());
    QListView::mousePressEvent(event);
    // The keyboard goes on from the button clicked.
    if (!_pressed.second.isEmpty()) {
        // A clicked button becomes the keyboard's place, so arrow keys go on from it.
        setCurrentIndex(_model->index(_pressed.first));
        const QList<ActionListButton> &buttons = shownRows().at(_pressed.first).buttons;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons.at(i).name == _pressed.second)
                setFocusedButton(i);
    }
}

void ActionList::mouseReleaseEvent(QMouseEvent *event) {
    const QPair<int, QString> pressed = _pressed;
    // Cleared first, so an old press can never fire on a later release.
    _pressed = {-1, QString()};
    QListView::mouseReleaseEvent(event);
    // The callback fires only when the release lands on the same row and button; dragging off
    // cancels.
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

QPair<int, QString> ActionList::focused() const {
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row < 0 || row >= shownRows().size())
        return {-1, QString()};
    const QList<ActionListButton> &buttons = shownRows().at(row).buttons;
    // A row without buttons, or an index out of range, reports the row itself as focused.
    if (_focusButton < 0 || _focusButton >= buttons.size())
        return {row, QString()};
    return {row, buttons.at(_focusButton).name};
}

void ActionList::pressButton(int row, const QString &name) {
    // An empty or unknown button name calls nothing.
    if (row < 0 || row >= shownRows().size() || name.isEmpty())
        return;
    for (const ActionListButton &button : shownRows().at(row).buttons)
        if (button.name == name) {
            if (onButton)
                onButton(shownRows().at(row).key, name);
            return;
        }
}

void ActionList::setFocusedButton(int button) {
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    // With no current row there is nothing to clamp; the repaint still clears an old focus frame.
    if (row < 0 || row >= shownRows().size()) {
        viewport()->update();
        return;
    }
    const int buttons = int(shownRows().at(row).buttons.size());
    // The index is clamped to the row's buttons. With 3 buttons, 5 becomes 2 and -1 becomes 0;
    // with none it is -1. An unchanged index skips the repaint and notification.
    button = buttons == 0 ? -1 : qBound(0, button, buttons - 1);
    if (button == _focusButton)
        return;
    _focusButton = button;
    viewport()->update();
    notifyFocus();
}

void ActionList::showFocused(int row) {
    // The page around the list scrolls to the row.
    const QRect at = visualRect(_model->index(row));
    // Only the nearest enclosing QScrollArea is asked to scroll.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget()) {
            const QPoint centre = viewport()->mapTo(area->widget(), at.center());
            // A margin of half the row plus 4 around its centre shows the whole row with 4 pixels
            // to spare.
            area->ensureVisible(centre.x(), centre.y(), 0, at.height() / 2 + 4);
            break;
        }
    }
    notifyFocus();
}

void ActionList::notifyFocus() {
    const auto [row, button] = focused();
    // Tools hear only while the list has focus and an accessibility client is active.
    if (row < 0 || !hasFocus() || !QAccessible::isActive())
        return;
    // Children count each row as 1 plus its buttons. With rows of 2 and 1 buttons, row 1's item is
    // child 3; focus index -1 adds 0 and button 0 adds 1, giving 4.
    int child = 0; // the row's item, then its buttons
    for (int r = 0; r < row; ++r)
        child += 1 + int(shownRows().at(r).buttons.size());
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(child + 1 + qMax(-1, _focusButton));
    QAccessible::updateAccessibility(&event);
}

void ActionList::keyPressEvent(QKeyEvent *event) {
    // The rows' keys are RowKeys'; here only the buttons of a row.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && currentIndex().isValid() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // Left and right step between buttons and stop at the ends (setFocusedButton clamps).
        setFocusedButton(_focusButton + (event->key() == Qt::Key_Left ? -1 : 1));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ActionList::focusInEvent(QFocusEvent *event) {
    QListView::focusInEvent(event);
    // Coming in, the keyboard stands where it was left, or on the first button.
    setFocusedButton(qMax(0, _focusButton));
    // Called again because setFocusedButton sends nothing when the index is unchanged.
    notifyFocus();
}

// --- for assistive tools ------------------------------------------------------------------

namespace {

// One row of the list (an empty `button`) or one of its buttons, followed by
// the row's key, so that it stays with its row when rows come and go.
class ActionListPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // A part is identified by row key and button name rather than index, so it still points at the
    // same thing after rows move.
    ActionListPartAccessible(ActionList *list, QString key, QString button)
        : _list(list), _key(std::move(key)), _button(std::move(button)) {}

    // A part becomes invalid once its row or button is gone, or once the list is destroyed (the
    // QPointer turns null).
    bool isValid() const override { return _list && row() >= 0 && (_button.isEmpty() || buttonIndex() >= 0); }
    // With no QObject behind it, Qt cannot track the part's lifetime; ActionListAccessible deletes
    // the parts it registered.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_list.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    // A row reads as its title, described by its detail or else its tool tip. A button reads as
    // its tool tip, described by its row's title.
    QString text(QAccessible::Text t) const override {
        const int r = row();
        if (r < 0)
            return {};
        const ActionListRow &entry = _list->shownRows().at(r);
        if (_button.isEmpty()) {
            if (t == QAccessible::Name)
                return entry.title;
            if (t == QAccessible::Description)
                return entry.detail.isEmpty() ? entry.toolTip : entry.detail;
            return {};
        }
        const int b = buttonIndex();
        if (t == QAccessible::Name)
            return entry.buttons.at(b).toolTip;
        if (t == QAccessible::Description)
            return entry.title;
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        const int r = row();
        if (r < 0)
            return {};
        const QRect local =
            _button.isEmpty() ? _list->visualRect(_list->listModel()->index(r)) : _list->buttonRect(r, _button);
        // Local rects are in viewport coordinates; tools expect screen coordinates.
        return QRect(_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return _button.isEmpty() ? QAccessible::ListItem : QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        const auto [r, b] = _list ? _list->focused() : qMakePair(-1, QString());
        // A row part matches the focused pair only when no button is focused, since its own button
        // name is empty.
        s.focused = _list && _list->hasFocus() && r == row() && b == _button;
        s.invisible = !_list || !_list->isVisible();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override {
        // Only buttons offer the press action; rows have none.
        if (type == QAccessible::ActionInterface && !_button.isEmpty())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        // Validity is checked again because the row may have gone since the tool last looked.
        if (name == pressAction() && isValid())
            _list->pressButton(row(), _button);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The row is found by key on each call, so the index follows inserts, moves and removals.
    int row() const {
        if (!_list)
            return -1;
        const QList<ActionListRow> &rows = _list->shownRows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).key == _key)
                return i;
        return -1;
    }
    int buttonIndex() const {
        const int r = row();
        if (r < 0)
            return -1;
        const QList<ActionListButton> &buttons = _list->shownRows().at(r).buttons;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons.at(i).name == _button)
                return i;
        return -1;
    }

    QPointer<ActionList> _list;
    QString _key;
    QString _button;
};

// The list: its rows and buttons as children, in the order the keyboard goes.
class ActionListAccessible : public QAccessibleWidget {
public:
    explicit ActionListAccessible(ActionList *list) : QAccessibleWidget(list, QAccessible::List) {}
    Q_DISABLE_COPY_MOVE(ActionListAccessible)
    ~ActionListAccessible() override {
        // Parts are registered with QAccessible and have no QObject, so they are deleted here
        // together with the list's interface.
        for (QAccessible::Id id : std::as_const(_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        int count = 0;
        for (const ActionListRow &row : list()->shownRows())
            count += 1 + int(row.buttons.size());
        return count;
    }
    // Subtracts each row's 1 + buttons until the index falls inside a row. With rows of 2 and 1
    // buttons, index 4 skips row 0 (3 children) and gives row 1's button 0.
    QAccessibleInterface *child(int index) const override {
        if (index < 0)
            return nullptr;
        for (const ActionListRow &row : list()->shownRows()) {
            if (index == 0)
                return part(row.key, QString());
            if (index <= row.buttons.size())
                return part(row.key, row.buttons.at(index - 1).name);
            index -= 1 + int(row.buttons.size());
        }
        return nullptr;
    }
    // child() returns cached parts, so comparing pointers finds the same object.
    int indexOfChild(const QAccessibleInterface *child) const override {
        for (int i = 0, n = childCount(); i < n; ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *focusChild() const override {
        if (!list()->hasFocus())
            return nullptr;
        const auto [row, button] = list()->focused();
        return row < 0 ? nullptr : part(list()->shownRows().at(row).key, button);
    }
    // Buttons are tried first because a button's rect lies inside its row's rect, which would
    // otherwise win.
    QAccessibleInterface *childAt(int x, int y) const override {
        for (int i = 0, n = childCount(); i < n; ++i) {
            QAccessibleInterface *c = child(i);
            if (c && c->role() == QAccessible::Button && c->rect().contains(x, y))
                return c;
        }
        for (int i = 0, n = childCount(); i < n; ++i) {
            QAccessibleInterface *c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

private:
    ActionList *list() const { return static_cast<ActionList *>(widget()); }
    QAccessibleInterface *part(const QString &key, const QString &button) const {
        // The NUL separator keeps key "ab" with button "c" apart from key "a" with button "bc"; a
        // row part has an empty button.
        const QString id = key + QChar(0) + button;
        // A cached part is reused while still valid; an invalid one, for a row that went and came
        // back, is deleted and replaced.
        if (auto found = _parts.constFind(id); found != _parts.constEnd())
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(*found); known && known->isValid())
                return known;
        auto *made = new ActionListPartAccessible(list(), key, button);
        if (auto old = _parts.constFind(id); old != _parts.constEnd())
            QAccessible::deleteAccessibleInterface(*old);
        _parts.insert(id, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Mutable so the const child() can fill the cache.
    mutable QHash<QString, QAccessible::Id> _parts;
};

QAccessibleInterface *actionListAccessible(const QString &className, QObject *object) {
    // The class name is checked before the cast so other widgets return quickly.
    if (className == QLatin1String("velmora::ActionList") && object && object->isWidgetType())
        if (auto *list = qobject_cast<ActionList *>(object))
            return new ActionListAccessible(list);
    return nullptr;
}

} // namespace

void installActionListAccessibility() {
    // The static is set up once, so the factory is installed only once per process however many
    // lists are made.
    static const bool installed = [] {
        QAccessible::installFactory(actionListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velmora
