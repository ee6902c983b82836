/*
 * Draws and drives the per-branch day lists: a QListView whose delegate paints each row, and a
 * page that stacks a spinner, that list and an error face under a header row.
 * DayListView::rowHeight and layoutRow are the one source of row geometry: the delegate's sizeHint
 * and paint, and the view's hit testing through shownRow and rowAt, all go through them, so
 * spacing changes belong there alone. Hover and press are kept in the view as row indices, -1
 * meaning none, and a click is reported only when press and release fall on the same row. The page
 * switches its stack through showPhase and leaves navigation to the shared Navigator.
 */
#include "app/pages/reports/day_list_page.h"

#include "app/pages/view_record/view_record.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/row_keys.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/title_bar.h"
#include "engine/texts/messages.h"
#include "engine/utils/ui/fonts.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>

namespace velmora {

namespace {

// The room a one-line label asks for its text in `font`.
QSize textSize(const QFont &font, const QString &text) {
    // With no word-wrap flag the text is measured unbroken; the large box only gives the measure a
    // starting rectangle.
    return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
}

constexpr int kSide = 12;    // left and right of a row's contents
constexpr int kAbove = 6;    // above and below them
constexpr int kSpacing = 14; // between the icon, the texts and the text at the right
// A row is never shorter than this, however small its icon and fonts; rowHeight applies it after
// the padding.
constexpr int kMinHeight = 60;
constexpr int kLine = 1; // the line above a row; 0.6 rounds up to one device pixel
// An alpha of 153 out of 255 draws the separator at about 60 percent opacity.
const QColor kLineColor(66, 66, 66, 153);
const QColor kHover(0xF5, 0xF5, 0xF5);

// Draws the rows of a `DayListView` as it lays them out.
class DayListDelegate : public QStyledItemDelegate {
public:
    // Parented to the view, so it is deleted with it; the pointer is used to read the view's
    // geometry, fonts and hover state.
    explicit DayListDelegate(DayListView *view) : QStyledItemDelegate(view), _view(view) {}

    // The height is the row's own plus the separator strip above every row but the first, which is
    // the same strip layoutRow skips; the width is left minimal.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        return {1, _view->rowHeight(index.row()) + (index.row() > 0 ? kLine : 0)};
    }

    // The row is laid out in the item's rect, then painted in layers: separator, hover fill,
    // keyboard frame, icon, then the texts, so each layer covers the ones before it.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const DayListView::ShownRow row = _view->layoutRow(option.rect, index.row());
        // Paired with restore below, so the pen set here never reaches the next row painted.
        p->save();
        // The separator takes the top kLine pixels of the item rect; row.rect starts just under
        // it.
        if (index.row() > 0)
            p->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), kLine), kLineColor);
        if (_view->hoveredRow() == index.row())
            p->fillRect(row.rect, kHover);
        // The keyboard's row, framed; without the focus the row is drawn as ever.
        if (row_frame::isKeyboardRow(option, index))
            row_frame::paint(p, row.rect, _view->palette().color(QPalette::Highlight),
                             _view->hoveredRow() == index.row() ? kHover : QColor(Qt::white));
        // The pixmap already has the icon's size, so only its top-left corner is needed.
        p->drawPixmap(row.icon.topLeft(), _view->iconPicture());
        p->setPen(_view->palette().color(QPalette::WindowText));
        drawLine(p, row.title, _view->titleFont(), row.titleText);
        // Branch rows have no subtitle; their subtitle rect stays empty.
        if (_view->kind() == DayListView::Kind::Patient)
            drawLine(p, row.subtitle, _view->subtitleFont(), row.subtitleText);
        // A branch without a total leaves `trailing` null, because layoutRow never sets it in that
        // case.
        if (!row.trailing.isNull())
            drawLine(p, row.trailing, _view->trailingFont(), row.trailingText);
        p->restore();
    }

private:
    // One line in its room, cut at the room's edges like a label's.
    static void drawLine(QPainter *p, const QRect &room, const QFont &font, const QString &text) {
        // An empty room, for example a text column squeezed to width 0 on a narrow viewport, draws
        // nothing.
        if (room.isEmpty() || text.isEmpty())
            return;
        p->save();
        // IntersectClip cuts text at the room's edge without widening any clip the painter already
        // has.
        p->setClipRect(room, Qt::IntersectClip);
        p->setFont(font);
        // Forcing left-to-right keeps every text starting at the room's left edge, whatever its
        // script.
        p->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextForceLeftToRight, text);
        p->restore();
    }

    DayListView *_view;
};

} // namespace

// --- the list ---------------------------------------------------------------------------

DayListView::DayListView(QWidget *parent, Kind kind, DayListModel *model)
    : QListView(parent), _kind(kind), _model(model) {
    const bool branch = kind == Kind::Branch;
    // Branch icons are 28 and patient icons 30, in device-independent pixels.
    const int side = branch ? 28 : 30;
    // The house filled. A figure drawn smaller than asked keeps its own size.
    _icon =
        icons::icon(branch ? icons::Figure::Home : icons::Figure::Person, QColor(0x42, 0x42, 0x42)).pixmap(side, side);
    // Layout uses the logical size, not the pixel count: for example, a 60 by 60 pixmap at device
    // ratio 2 lays out as 30 by 30.
    _iconSize = _icon.deviceIndependentSize().toSize();
    _titleFont = branch ? fonts::poppins(20, QFont::Medium) : fonts::poppins(17, QFont::Medium);
    _subtitleFont = fonts::poppins(15, QFont::Bold);
    _trailingFont = branch ? fonts::poppins(18) : fonts::poppins(16);

    setModel(model);
    setItemDelegate(new DayListDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows differ in height, so scrolling goes by pixel rather than by item.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAutoScroll(false);
    // Tracking on both the view and its viewport lets mouseMoveEvent arrive with no button held,
    // which the hover needs.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false); // on the page's white
    // A row's texts depend on the row alone, but a shorter list may leave the
    // mouse over no row.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { setHovered(-1); });
    // Hover is cleared only when the removed rows leave its index past the new end.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (_hovered >= _model->rowCount())
            setHovered(-1);
    });
    // A Tab stop while it has rows; a click leaves the focus where it is, as
    // before. Enter or Space reports the row as a click does, the inert rows
    // staying inert.
    auto *keys = new RowKeys(this, {}, Qt::TabFocus);
    // A keyboard tap is emitted exactly like a mouse click, so the page handles one signal only.
    keys->onTap = [this](int row) { emit rowClicked(row); };
}

// Returns the tallest of the icon and texts plus kAbove above and below, never less than
// kMinHeight. For a patient, the name and subtitle stack 2 pixels apart: icon 30, name 24,
// subtitle 22 gives max(30, 48) = 48, plus 12 makes 60.
int DayListView::rowHeight(int row) const {
    const QModelIndex at = _model->index(row);
    const QString title = at.data(Qt::DisplayRole).toString();
    const QString trailing = at.data(DayListModel::TrailingRole).toString();
    int tallest = _iconSize.height();
    if (_kind == Kind::Branch) {
        tallest = qMax(tallest, textSize(_titleFont, title).height());
        // A branch's empty total adds no height; a patient's trailing text is measured even when
        // empty.
        if (!trailing.isEmpty())
            tallest = qMax(tallest, textSize(_trailingFont, trailing).height());
    } else {
        const QString subtitle = at.data(DayListModel::SubtitleRole).toString();
        tallest = qMax(tallest, textSize(_titleFont, title).height() + 2 + textSize(_subtitleFont, subtitle).height());
        tallest = qMax(tallest, textSize(_trailingFont, trailing).height());
    }
    return qMax(kMinHeight, tallest + 2 * kAbove);
}

DayListView::ShownRow DayListView::layoutRow(const QRect &rect, int row) const {
    ShownRow shown;
    const QModelIndex at = _model->index(row);
    const QString title = at.data(Qt::DisplayRole).toString();
    const QString trailing = at.data(DayListModel::TrailingRole).toString();
    // For rows after the first, the row's own rect begins below the separator strip, and its
    // height is rowHeight's.
    shown.rect = QRect(rect.left(), rect.top() + (row > 0 ? kLine : 0), rect.width(), rowHeight(row));
    // Padding: kSide at the left and right, kAbove at the top and bottom.
    const QRect inner = shown.rect.adjusted(kSide, kAbove, -kSide, -kAbove);
    // Centres the icon vertically in a column as wide as the icon at the inner left edge.
    shown.icon = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter, _iconSize,
                                     QRect(inner.left(), inner.top(), _iconSize.width(), inner.height()));
    const int textLeft = inner.left() + _iconSize.width() + kSpacing;
    // A branch without a total gives its room to the name; a patient's text at
    // the right keeps its place even when empty.
    const bool trailingShown = _kind == Kind::Patient || !trailing.isEmpty();
    const int trailingWidth = trailingShown ? textSize(_trailingFont, trailing).width() : 0;
    // QRect::right is inclusive, so right()+1 is one past the last pixel. For example, inner left
    // 12 and width 300 give 312; a trailing text 50 wide ends the texts at 312 - 50 - 14 = 248.
    const int textRight = inner.right() + 1 - (trailingShown ? trailingWidth + kSpacing : 0);
    // qMax keeps the width at zero, never negative, when the viewport is narrower than the icon
    // and trailing text.
    const QRect texts(textLeft, inner.top(), qMax(0, textRight - textLeft), inner.height());
    if (trailingShown) {
        // The trailing text ends exactly at the inner right edge.
        shown.trailing = QRect(inner.right() + 1 - trailingWidth, inner.top(), trailingWidth, inner.height());
        shown.trailingText = trailing;
    }
    if (_kind == Kind::Branch) {
        shown.title = texts;
        // Only branch names are elided here; viewportEvent shows the whole name as a tool tip.
        shown.titleText = QFontMetrics(_titleFont).elidedText(title, Qt::ElideRight, texts.width());
    } else {
        // The name over the subtitle, 2 apart; a taller row shares its room out
        // between them, an odd pixel to the subtitle.
        const QString subtitle = at.data(DayListModel::SubtitleRole).toString();
        const int nameHeight = textSize(_titleFont, title).height();
        const int subtitleHeight = textSize(_subtitleFont, subtitle).height();
        // Leftover height is split between the two lines. For example, a text room 48 high with
        // name 20 and subtitle 18 gives extra 8: the name gets 24 and the subtitle 22; with extra
        // 9 the subtitle takes the odd pixel.
        const int extra = qMax(0, texts.height() - nameHeight - 2 - subtitleHeight);
        shown.title = QRect(texts.left(), texts.top(), texts.width(), nameHeight + extra / 2);
        shown.subtitle =
            QRect(texts.left(), shown.title.bottom() + 1 + 2, texts.width(), subtitleHeight + extra - extra / 2);
        shown.titleText = title;
        shown.subtitleText = subtitle;
    }
    return shown;
}

// Out of range, including -1, yields a default ShownRow whose null rects contain no point.
DayListView::ShownRow DayListView::shownRow(int row) const {
    if (row < 0 || row >= _model->rowCount())
        return {};
    // visualRect follows the scroll position, so the result is in viewport coordinates.
    return layoutRow(visualRect(_model->index(row)), row);
}

// indexAt also hits the separator strip above a row; checking the row's own rect turns that strip
// into -1.
int DayListView::rowAt(QPoint at) const {
    const int row = indexAt(at).row();
    if (row < 0 || !shownRow(row).rect.contains(at))
        return -1;
    return row;
}

void DayListView::setHovered(int row) {
    // Skips the cursor change and repaint when nothing changed, which happens on most mouse moves.
    if (row == _hovered)
        return;
    _hovered = row;
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The whole viewport repaints, so both the old and the new hovered rows are redrawn.
    viewport()->update();
}

void DayListView::updateGeometries() {
    QListView::updateGeometries();
    // Set after the base call, which lays out the scroll bars, so this step is what remains.
    verticalScrollBar()->setSingleStep(20); // as the page scrolled before
}

bool DayListView::viewportEvent(QEvent *event) {
    // Leaving the viewport clears the hover and then still falls through to the base handler.
    if (event->type() == QEvent::Leave)
        setHovered(-1);
    if (event->type() == QEvent::ToolTip) {
        // A branch's name shows whole over its text.
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        const ShownRow shown = shownRow(row);
        // With row -1 the index is invalid and the text is empty, which the check below rejects.
        const QString full = _model->index(row).data(Qt::DisplayRole).toString();
        if (_kind == Kind::Branch && row >= 0 && shown.title.contains(help->pos()) && !full.isEmpty())
            QToolTip::showText(help->globalPos(), full, viewport(), shown.title);
        else
            QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}

void DayListView::mousePressEvent(QMouseEvent *event) {
    // Only a left press arms a click; any other button disarms it.
    _pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    QListView::mousePressEvent(event);
}

void DayListView::mouseReleaseEvent(QMouseEvent *event) {
    const int pressed = _pressed;
    // Cleared before anything else, so a release without a matching press never reports a row.
    _pressed = -1;
    QListView::mouseReleaseEvent(event);
    // Dragging from one row to another, or onto a separator, reports nothing.
    if (event->button() == Qt::LeftButton && pressed >= 0 && rowAt(event->position().toPoint()) == pressed)
        emit rowClicked(pressed);
}

void DayListView::mouseMoveEvent(QMouseEvent *event) {
    // Over a separator rowAt gives -1, which clears the hover and the pointing cursor.
    setHovered(rowAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

// --- the page ---------------------------------------------------------------------------

DayListPage::DayListPage(QWidget *parent, const QString &objectName, const QColor &spinnerColor, RowKind kind)
    : QWidget(parent) {
    page_parts::setUpWhitePage(this, objectName);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 8);
    outer->setSpacing(8);

    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("dayListHeader"));
    _headerLayout = new QHBoxLayout(_header);
    _headerLayout->setContentsMargins(0, 0, 0, 0);
    _headerLayout->setSpacing(10);
    outer->addWidget(_header);

    // Stack order matters to showPhase: 0 is the spinner, 1 the list, 2 the error face.
    _stack = new QStackedLayout;
    outer->addLayout(_stack, 1);

    auto *spinner = new Spinner(this, spinnerColor);
    _stack->addWidget(kit::centred(this, spinner));

    _model = new DayListModel(this);
    _list = new DayListView(this, kind, _model);
    _list->setObjectName(QStringLiteral("dayList"));
    connect(_list, &DayListView::rowClicked, this, &DayListPage::rowClicked);
    _stack->addWidget(_list);

    auto *error = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(error);
    // Stretches of 1 above and 2 below place the error text and button a third of the way down.
    errorLayout->addStretch(1);
    _errorText = ScreenStack::makeFailedText(error, messages::genericError());
    errorLayout->addWidget(_errorText);
    auto *retry = new QPushButton(QStringLiteral("TRY AGAIN"), error);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setFont(fonts::montserrat(14, QFont::DemiBold));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 16px; }")
                             .arg(AppColors::mainColor().name()));
    // The button only signals; the subclass decides what to reload.
    connect(retry, &QPushButton::clicked, this, &DayListPage::retryRequested);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(2);
    _stack->addWidget(error);
}

// Loading wins over failed: while loading the spinner shows whatever `failed` says. The header
// hides only while loading.
void DayListPage::showPhase(bool loading, bool failed, const QString &failureText) {
    if (failed)
        _errorText->setText(failureText);
    _header->setVisible(!loading);
    _stack->setCurrentIndex(loading ? 0 : failed ? 2 : 1);
}

void DayListPage::openRecord(QObject *owner, std::function<void()> reload, std::optional<QString> department) {
    Navigator *nav = Navigator::instance();
    // Without a navigator nothing opens and `reload` never runs.
    if (!nav)
        return;
    auto *record = new ViewRecord(nullptr, std::move(department));
    // `owner` is the connection's context, so if it is destroyed first the connection is dropped
    // and `reload` is skipped.
    connect(record, &QObject::destroyed, owner, std::move(reload));
    nav->push(record);
}

void DayListPage::leave() { Navigator::leave(this); }

QToolButton *DayListPage::addBackArrow() {
    // Widgets join the header in call order, so this must be called before addHeaderTitle to stand
    // at the front.
    auto *back = title_bar::backArrow(_header);
    _headerLayout->addWidget(back);
    return back;
}

QLabel *DayListPage::addHeaderTitle(const QString &objectName) {
    auto *label = new QLabel(_header);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fonts::poppins(21));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    // An Ignored horizontal policy lets a long title shrink below its text instead of widening the
    // header; the stretch of 1 gives it the rest of the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(40);
    _headerLayout->addWidget(label, 1);
    return label;
}

void DayListPage::showNoPatientsDialog() {
    DarkDialog::Options options;
    options.upperCaseTitle = false;
    auto *dialog = new DarkDialog(this, QString(), options);
    dialog->setObjectName(QStringLiteral("noPatientsDialog"));
    // Deleted on close, so each call builds a fresh dialog; open() below returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("No patients yet"));
    QPushButton *ok = dialog->addAction(QStringLiteral("OK"), [dialog] { dialog->accept(); });
    ok->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    dialog->setDefaultAction(ok);
    dialog->open();
}

} // namespace velmora
