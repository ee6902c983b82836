/*
 * Builds the paint bar and the stacked picture area over a PaintController, and keeps both in step
 * with it. The constructor creates the mode, color and brush menu buttons and the Fill, Undo and
 * Clear buttons, stacks a spinner page, the PaintCanvas and a failure note, and connects the
 * controller's changed signal to refresh. refresh is where the bar's icons, texts and checks and
 * the shown page are read back from the controller. Menus, slider and buttons write to the
 * controller, so a choice reaches the bar only through changed and refresh. When the controller
 * has no picture and none is loading, load runs detached and records whether decoding failed.
 */
#include "app/utils/drawing/image_painter.h"

#include "app/utils/drawing/paint_canvas.h"
#include "app/utils/ui/spinner.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace velmora {

namespace {

// The circle is inset by 1.5 pixels so the 1 pixel grey outline is not cut at the pixmap edge; the
// default size 18 gives a 15 by 15 circle. The color button and every color menu entry use it.
QIcon swatch(const QColor &color, int size = 18) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x61, 0x61, 0x61), 1));
    p.setBrush(color);
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return QIcon(pixmap);
}

// A menu's first row: its title, not clickable.
void addTitle(QMenu *menu, const QString &title) {
    // The label is parented to the menu, which therefore owns it.
    auto *label = new QLabel(title, menu);
    label->setFont(fonts::montserrat(14, QFont::DemiBold));
    label->setContentsMargins(12, 8, 12, 6);
    label->setStyleSheet(QStringLiteral("color: #212121;"));
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(label);
    // Disabled so the title row cannot be triggered like the entries below it.
    action->setEnabled(false);
    menu->addAction(action);
    menu->addSeparator();
}

// Every bar button gets this look. The text doubles as the tooltip; the constructor replaces the
// tooltip for the three menu buttons, whose text changes with the choice.
QToolButton *barButton(const QString &objectName, const QString &text, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(text);
    b->setFont(fonts::montserrat(13));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

} // namespace

QIcon paintModeIcon(PaintMode mode, const QColor &color, int size) {
    // The pixmap is twice `size` per side, and the scale makes the 20 by 20 drawing grid fill it:
    // size 20 gives a 40 by 40 pixmap scaled by 2.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size * 2 / 20.0, size * 2 / 20.0); // drawn on a 20 x 20 grid
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // A mode without a case here draws nothing and gives an empty, transparent icon.
    switch (mode) {
    case PaintMode::None: // a magnifier
        p.drawEllipse(QPointF(8.5, 8.5), 5, 5);
        p.drawLine(QPointF(12.2, 12.2), QPointF(17, 17));
        p.drawLine(QPointF(6.5, 8.5), QPointF(10.5, 8.5));
        p.drawLine(QPointF(8.5, 6.5), QPointF(8.5, 10.5));
        break;
    case PaintMode::Line: p.drawLine(QPointF(3, 17), QPointF(17, 3)); break;
    case PaintMode::Rectangle: p.drawRect(QRectF(3, 5, 14, 10)); break;
    case PaintMode::FreeStyle: {
        QPainterPath path(QPointF(2.5, 13));
        path.cubicTo(QPointF(6, 3), QPointF(9, 18), QPointF(12, 9));
        path.cubicTo(QPointF(14, 4), QPointF(16, 8), QPointF(17.5, 6));
        p.drawPath(path);
        break;
    }
    case PaintMode::Circle: p.drawEllipse(QPointF(10, 10), 7, 7); break;
    case PaintMode::Arrow:
        p.drawLine(QPointF(3, 17), QPointF(16, 4));
        p.drawLine(QPointF(16, 4), QPointF(9.5, 4.5));
        p.drawLine(QPointF(16, 4), QPointF(15.5, 10.5));
        break;
    case PaintMode::DashLine:
        // Three segments 2.5 units long, each starting 5 units further along the same diagonal:
        // (3,17), (8,12) and (13,7).
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(3 + i * 5, 17 - i * 5), QPointF(5.5 + i * 5, 14.5 - i * 5));
        break;
    case PaintMode::Text: {
        // The font size is in grid units, so the painter's scale enlarges the "T" with the icon.
        QFont f = fonts::montserrat(15, QFont::Bold);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    }
    p.end();
    return QIcon(pixmap);
}

ImagePainter::ImagePainter(PaintController *controller, const QString &assetPath, bool zoomEnabled, QWidget *parent)
    : QWidget(parent), _controller(controller) {
    // The order below matters: the menus are built before refresh, because refresh reads
    // _modeActions and _slider, and refresh runs only once _body, _canvas and every bar button
    // exist, since it uses all of them.
    setObjectName(QStringLiteral("imagePainter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("paintBar"));
    // Without this attribute a plain QWidget does not paint the stylesheet's background-color for
    // #paintBar.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("#paintBar { background-color: #EEEEEE; border-bottom: 1px solid #E0E0E0; }"
                       "QToolButton { color: #212121; padding: 4px 8px; border-radius: 6px; }"
                       "QToolButton:hover { background-color: #E0E0E0; }"
                       "QToolButton:checked { background-color: #FFE0B2; }"
                       "QToolButton:disabled { color: #9E9E9E; }"
                       "#paintMode, #paintColor, #paintBrush { padding-right: 20px; }"
                       "QToolButton::menu-indicator { subcontrol-position: right center; right: 4px; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);

    _mode = barButton(QStringLiteral("paintMode"), QString(), bar);
    // A click opens the menu at once; these buttons have no action of their own.
    _mode->setPopupMode(QToolButton::InstantPopup);
    _mode->setMenu(buildModeMenu());
    _mode->setToolTip(QStringLiteral("Change Mode"));
    _color = barButton(QStringLiteral("paintColor"), QString(), bar);
    _color->setPopupMode(QToolButton::InstantPopup);
    _color->setMenu(buildColorMenu());
    _color->setToolTip(QStringLiteral("Change Color"));
    _brush = barButton(QStringLiteral("paintBrush"), QString(), bar);
    _brush->setPopupMode(QToolButton::InstantPopup);
    _brush->setMenu(buildBrushMenu());
    _brush->setToolTip(QStringLiteral("Change Brush Size"));
    _fill = barButton(QStringLiteral("paintFill"), QStringLiteral("Fill"), bar);
    _fill->setCheckable(true);
    _fill->setToolTip(QStringLiteral("Fill rectangles and circles"));
    // Fill writes to the controller directly; refresh sets the check back only when it differs, so
    // the toggle does not loop.
    connect(_fill, &QToolButton::toggled, _controller, &PaintController::setFill);
    _undo = barButton(QStringLiteral("paintUndo"), QStringLiteral("Undo"), bar);
    connect(_undo, &QToolButton::clicked, _controller, &PaintController::undo);
    auto *clear = barButton(QStringLiteral("paintClear"), QStringLiteral("Clear All Progress"), bar);
    connect(clear, &QToolButton::clicked, _controller, &PaintController::clear);

    row->addWidget(_mode);
    row->addWidget(_color);
    row->addWidget(_brush);
    row->addWidget(_fill);
    row->addStretch(1);
    row->addWidget(_undo);
    row->addWidget(clear);
    column->addWidget(bar);

    auto *bodyHolder = new QWidget(this);
    // Three pages: spinner, canvas and failure note. refresh picks a page by widget, not by index.
    _body = new QStackedLayout(bodyHolder);
    _loading = new QWidget(bodyHolder);
    auto *loadingLayout = new QVBoxLayout(_loading);
    loadingLayout->addWidget(new Spinner(_loading), 0, Qt::AlignCenter);
    _canvas = new PaintCanvas(_controller, bodyHolder);
    _canvas->setZoomEnabled(zoomEnabled);
    auto *note = new QLabel(QStringLiteral("The picture could not be loaded."), bodyHolder);
    note->setObjectName(QStringLiteral("paintFailed"));
    note->setAlignment(Qt::AlignCenter);
    note->setFont(fonts::montserrat(15));
    _failedNote = note;
    _body->addWidget(_loading);
    _body->addWidget(_canvas);
    _body->addWidget(_failedNote);
    column->addWidget(bodyHolder, 1);

    // Every controller change, including those made through the bar, comes back here to redraw the
    // bar.
    connect(_controller, &PaintController::changed, this, &ImagePainter::refresh);
    refresh();
    // The menu buttons keep the width of their longest text, so that the
    // controls beside them stay in place whatever is chosen.
    auto keepWidth = [](QToolButton *b, const QStringList &texts) {
        // Each candidate text is set for a moment and measured by sizeHint, then the shown text is
        // restored and the width fixed to the largest. This runs after refresh, so the icon
        // refresh set is part of the measured size.
        const QString shown = b->text();
        int width = 0;
        for (const QString &t : texts) {
            b->setText(t);
            width = qMax(width, b->sizeHint().width());
        }
        b->setText(shown);
        b->setFixedWidth(width);
    };
    QStringList modeTexts, colorTexts;
    for (PaintMode m : paintModes())
        modeTexts << paintModeLabel(m);
    for (const PaintColor &c : paintColors())
        colorTexts << c.name;
    keepWidth(_mode, modeTexts);
    keepWidth(_color, colorTexts);
    // Only the largest width's label is measured, as it has the most digits.
    keepWidth(_brush, {QStringLiteral("Size %1").arg(PaintController::kMaxWidth)});
    // A controller that already holds a picture, or is loading one, is shown as it is: refresh has
    // already chosen its page.
    if (!_controller->hasImage() && !_controller->isLoading())
        runDetached(load(assetPath), logs::forms(), this);
}

QCoro::Task<void> ImagePainter::load(QString assetPath) {
    // The painter and the controller may both be destroyed while the decode is awaited; the
    // QPointers show which are still alive afterwards.
    QPointer<ImagePainter> self(this);
    QPointer<PaintController> controller(_controller);
    const bool ok = co_await controller->loadImage(assetPath);
    // With the painter gone, nothing of it may be touched.
    if (!self)
        co_return;
    // A false result counts as failure only when the controller still has no picture, so a picture
    // the controller holds anyway is shown instead of the note.
    _failed = !ok && !(controller && controller->hasImage());
    if (_failed)
        qCWarning(logs::forms, "the picture %s could not be decoded", qPrintable(assetPath));
    refresh();
}

void ImagePainter::refresh() {
    // With a picture the canvas shows; without one, the note after a failed load, else the
    // spinner.
    _body->setCurrentWidget(_controller->hasImage() ? static_cast<QWidget *>(_canvas)
                                                    : (_failed ? _failedNote : _loading));
    const PaintMode mode = _controller->mode();
    _mode->setIcon(paintModeIcon(mode, QColor(0x21, 0x21, 0x21)));
    _mode->setText(paintModeLabel(mode));
    // Each mode action stores its mode as an int (see buildModeMenu), so the matching action is
    // the one checked.
    for (QAction *a : std::as_const(_modeActions))
        a->setChecked(a->data().toInt() == int(mode));
    _color->setIcon(swatch(_controller->color()));
    QString colorName;
    // The name stays empty when the controller's color is none of the listed colors; with
    // duplicate colors the last matching name wins.
    for (const PaintColor &c : paintColors())
        if (c.color == _controller->color())
            colorName = c.name;
    _color->setText(colorName);
    _brush->setText(QStringLiteral("Size %1").arg(_controller->strokeWidth()));
    // The slider exists only after buildBrushMenu. It is written only when it differs, so the
    // slider's handler does not run again for a value the controller already has.
    if (_slider && _slider->value() != _controller->strokeWidth())
        _slider->setValue(_controller->strokeWidth());
    if (_fill->isChecked() != _controller->fill())
        _fill->setChecked(_controller->fill());
    // Undo is offered only while there are items to take back.
    _undo->setEnabled(!_controller->items().isEmpty());
    _canvas->update();
}

QMenu *ImagePainter::buildModeMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("paintModeMenu"));
    menu->setFont(fonts::montserrat(13));
    addTitle(menu, QStringLiteral("Change Mode"));
    auto *group = new QActionGroup(menu);
    for (PaintMode mode : paintModes()) {
        // Actions follow the order of paintModes(); the action group lets only one stay checked.
        QAction *a = menu->addAction(paintModeIcon(mode, QColor(0x21, 0x21, 0x21)), paintModeLabel(mode));
        a->setObjectName(QStringLiteral("paintMode_") + paintModeLabel(mode));
        a->setCheckable(true);
        a->setData(int(mode));
        group->addAction(a);
        _modeActions << a;
        // The connection's context is the controller, so it is dropped if the controller is
        // destroyed.
        connect(a, &QAction::triggered, _controller, [this, mode] { _controller->setMode(mode); });
    }
    return menu;
}

QMenu *ImagePainter::buildColorMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("paintColorMenu"));
    menu->setFont(fonts::montserrat(13));
    addTitle(menu, QStringLiteral("Change Color"));
    for (const PaintColor &c : paintColors()) {
        QAction *a = menu->addAction(swatch(c.color), c.name);
        a->setObjectName(QStringLiteral("paintColor_") + c.name);
        // The color is copied into the lambda, so the entry keeps its own color after the loop.
        const QColor color = c.color;
        connect(a, &QAction::triggered, _controller, [this, color] { _controller->setColor(color); });
    }
    return menu;
}

QMenu *ImagePainter::buildBrushMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("paintBrushMenu"));
    menu->setFont(fonts::montserrat(13));
    addTitle(menu, QStringLiteral("Change Brush Size"));
    auto *holder = new QWidget(menu);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 4, 12, 8);
    _slider = new QSlider(Qt::Horizontal, holder);
    _slider->setObjectName(QStringLiteral("paintBrushSlider"));
    _slider->setRange(PaintController::kMinWidth, PaintController::kMaxWidth);
    _slider->setSingleStep(2);
    _slider->setPageStep(2);
    _slider->setMinimumWidth(200);
    // The starting value is set before the handler below is connected, so it does not reach the
    // controller.
    _slider->setValue(_controller->strokeWidth());
    auto *value = new QLabel(QString::number(_controller->strokeWidth()), holder);
    value->setFont(fonts::montserrat(13));
    value->setMinimumWidth(24);
    row->addWidget(_slider, 1);
    row->addWidget(value);
    connect(_slider, &QSlider::valueChanged, this, [this, value](int v) {
        // Odd values round up to the next even one and are then kept within the width range: 5
        // becomes 6, 4 stays 4. When the value changes, setValue fires this handler again with the
        // even value, and that second pass updates the label and the controller, so the controller
        // only receives even widths.
        const int even = qBound(PaintController::kMinWidth, (v + 1) / 2 * 2, PaintController::kMaxWidth);
        if (even != v) {
            _slider->setValue(even);
            return;
        }
        value->setText(QString::number(even));
        _controller->setStrokeWidth(even);
    });
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(holder);
    menu->addAction(action);
    return menu;
}

} // namespace velmora
