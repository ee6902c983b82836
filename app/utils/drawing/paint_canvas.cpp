/*
 * Draws a PaintController's picture fitted into the widget, with zoom and pan, and turns mouse
 * input into controller strokes or text items. Geometry runs from fitScale through pictureRect to
 * imageToView, which every drawing step and every mouse mapping uses, so _zoom and _pan are the
 * whole view state. Finished items are kept in _cache, a widget-sized image that is extended when
 * items are only appended and rebuilt on any other change. paintEvent copies the cache and paints
 * only the pending stroke and the text marker over it. Every change to zoom, pan or size calls
 * dropCache, because the kept image holds the old view.
 */
#include "app/utils/drawing/paint_canvas.h"

#include "engine/utils/ui/fonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>

namespace velmora {

PaintCanvas::PaintCanvas(PaintController *controller, QWidget *parent) : QWidget(parent), _controller(controller) {
    setObjectName(QStringLiteral("paintCanvas"));
    // Move events then arrive only while a button is held, so panning and extendStroke run only
    // during a drag.
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent always covers the widget with the cache, which is filled white where there is no
    // picture.
    setAttribute(Qt::WA_OpaquePaintEvent); // every paint covers its whole area
    setCursor(Qt::CrossCursor);
    connect(controller, &PaintController::changed, this, [this] {
        // The open hand marks that a drag pans in "None" mode. Leaving Text mode closes an open
        // entry without adding its text.
        setCursor(_controller->mode() == PaintMode::None ? Qt::OpenHandCursor : Qt::CrossCursor);
        if (_controller->mode() != PaintMode::Text)
            closeTextEntry();
        update();
    });
    connect(controller, &PaintController::imageChanged, this, &PaintCanvas::resetView);
    connect(controller, &PaintController::pendingMoved, this, [this](QRectF area) {
        // The area arrives in picture pixels. It is mapped to widget pixels, grown by one pixel on
        // each side for antialiased edges and cut to the widget, so only that part is repainted.
        update(imageToView().mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1) & rect());
    });

    // The text entry: a field and "Done", over the bottom of the picture.
    _textPanel = new QFrame(this);
    _textPanel->setObjectName(QStringLiteral("paintTextPanel"));
    _textPanel->setStyleSheet(QStringLiteral(
        "#paintTextPanel { background-color: #212121; border-radius: 8px; }"
        "QLineEdit { background: white; color: #212121; border: none; border-radius: 4px; padding: 6px; }"
        "QPushButton { background: #F57C00; color: white; border: none; border-radius: 4px; padding: 6px 16px; }"));
    auto *row = new QHBoxLayout(_textPanel);
    row->setContentsMargins(10, 10, 10, 10);
    _textField = new QLineEdit(_textPanel);
    _textField->setObjectName(QStringLiteral("paintTextField"));
    _textField->setFont(fonts::montserrat(15));
    _textField->setPlaceholderText(QStringLiteral("Text"));
    auto *done = new QPushButton(QStringLiteral("Done"), _textPanel);
    done->setObjectName(QStringLiteral("paintTextDone"));
    done->setFont(fonts::montserrat(14, QFont::DemiBold));
    done->setCursor(Qt::PointingHandCursor);
    row->addWidget(_textField, 1);
    row->addWidget(done);
    connect(done, &QPushButton::clicked, this, &PaintCanvas::finishTextEntry);
    connect(_textField, &QLineEdit::returnPressed, this, &PaintCanvas::finishTextEntry);
    _textPanel->hide();
}

double PaintCanvas::fitScale() const {
    const QImage &image = _controller->image();
    // Returning 1 for a null picture or an empty widget keeps later divisions and scales finite.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || width() <= 0 || height() <= 0)
        return 1;
    // The smaller ratio fits the whole picture: a 1600 by 900 picture in an 800 by 600 widget
    // gives min(0.5, 0.667) = 0.5.
    return qMin(double(width()) / image.width(), double(height()) / image.height());
}

QRectF PaintCanvas::pictureRect() const {
    const QImage &image = _controller->image();
    const double s = fitScale() * _zoom;
    const QSizeF size(image.width() * s, image.height() * s);
    // The scaled picture is centred, then shifted by _pan: in the example above, at zoom 1 it is
    // 800 by 450 with its origin at (0, 75).
    const QPointF origin((width() - size.width()) / 2 + _pan.x(), (height() - size.height()) / 2 + _pan.y());
    return QRectF(origin, size);
}

QTransform PaintCanvas::imageToView() const {
    const QRectF r = pictureRect();
    const double s = fitScale() * _zoom;
    return QTransform::fromTranslate(r.left(), r.top()).scale(s, s);
}

QPointF PaintCanvas::toImage(QPointF viewPoint) const { return imageToView().inverted().map(viewPoint); }

QPointF PaintCanvas::clampToPicture(QPointF p) const {
    const QImage &image = _controller->image();
    // A drag that leaves the picture keeps the stroke on its edge.
    return QPointF(qBound(0.0, p.x(), double(image.width())), qBound(0.0, p.y(), double(image.height())));
}

bool PaintCanvas::isEnteringText() const { return _textPanel->isVisible(); }

void PaintCanvas::resetView() {
    dropCache();
    _zoom = 1;
    _pan = {};
    update();
}

void PaintCanvas::zoomBy(double factor, QPointF anchor) {
    if (!_zoomEnabled || !_controller->hasImage())
        return;
    // The picture point is taken before _zoom changes, so it can be put back under the anchor
    // afterwards.
    const QPointF imagePoint = toImage(anchor);
    _zoom = qBound(1.0, _zoom * factor, kMaxZoom);
    // Keep `imagePoint` under the anchor.
    const QPointF now = imageToView().map(imagePoint);
    _pan += anchor - now;
    // Near an edge the clamp can move the point away from the anchor again.
    clampPan();
    dropCache();
    update();
}

void PaintCanvas::clampPan() {
    const QImage &image = _controller->image();
    const double s = fitScale() * _zoom;
    const double w = image.width() * s, h = image.height() * s;
    // Pan may reach half of the amount the scaled picture exceeds the widget: 1600 pixels wide in
    // an 800 pixel widget gives ±400. A picture smaller than the widget gets 0 and stays centred.
    const double maxX = qMax(0.0, (w - width()) / 2), maxY = qMax(0.0, (h - height()) / 2);
    _pan = QPointF(qBound(-maxX, _pan.x(), maxX), qBound(-maxY, _pan.y(), maxY));
}

void PaintCanvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    clampPan();
    dropCache();
    if (_textPanel->isVisible()) {
        // The panel stays at the bottom centre, at most 420 pixels wide with 10 pixels to each
        // side.
        const int w = qMin(width() - 20, 420);
        _textPanel->setGeometry((width() - w) / 2, height() - 80, w, 60);
    }
}

void PaintCanvas::updateCache() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const QList<PaintItem> &items = _controller->items();
    // A rebuild is needed when the cache is invalid, its pixel size or device ratio no longer
    // match, the item generation moved, or fewer items exist than were drawn. Otherwise only the
    // items appended since the last call are painted.
    const bool rebuild = !_cacheValid || _cache.size() != pixels || _cache.devicePixelRatio() != ratio ||
                         _cacheGeneration != _controller->itemsGeneration() || _cacheItems > items.size();
    if (!rebuild && _cacheItems == items.size())
        return;
    if (rebuild) {
        _cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _cache.setDevicePixelRatio(ratio);
        // Without a picture the cache stays this plain white.
        _cache.fill(QColor(0xFF, 0xFF, 0xFF));
        _cacheItems = 0;
        _cacheGeneration = _controller->itemsGeneration();
        _cacheValid = true;
    }
    if (!_controller->hasImage())
        return;
    QPainter painter(&_cache);
    painter.setTransform(imageToView());
    if (rebuild) {
        // The picture itself is drawn only on a rebuild; incremental passes add items over what is
        // already there.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QPointF(0, 0), _controller->image());
    }
    // Items are clipped to the picture so strokes do not spill onto the area around it.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(_controller->image().size())));
    for (qsizetype i = _cacheItems; i < items.size(); ++i)
        PaintController::paintItem(painter, items[i]);
    _cacheItems = items.size();
}

void PaintCanvas::paintEvent(QPaintEvent *) {
    updateCache();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), _cache); // the event's area only: the painter clips to it
    if (!_controller->hasImage())
        return;
    painter.setTransform(imageToView());
    // The same clip as in the cache, so the pending stroke is cut exactly like the finished items.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(_controller->image().size())));
    if (const auto &pending = _controller->pending())
        PaintController::paintItem(painter, *pending);
    if (_textPanel->isVisible()) { // where the text will stand
        // The marker is drawn in widget pixels: 22 pixels tall and 8 wide whatever the zoom.
        painter.resetTransform();
        const QPointF at = imageToView().map(_textAt);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(_controller->color(), 2));
        painter.drawLine(at, at + QPointF(0, 22));
        painter.drawLine(at + QPointF(-4, 0), at + QPointF(4, 0));
        painter.drawLine(at + QPointF(-4, 22), at + QPointF(4, 22));
    }
}

void PaintCanvas::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_controller->hasImage())
        return;
    const QPointF at = toImage(event->position());
    // Panning may start anywhere; strokes and text entries start only on the picture itself.
    const bool inside = QRectF(QPointF(0, 0), QSizeF(_controller->image().size())).contains(at);
    switch (_controller->mode()) {
    case PaintMode::None:
        _panning = true;
        _panFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
        break;
    case PaintMode::Text:
        if (inside)
            openTextEntry(at);
        break;
    default:
        if (inside)
            _controller->beginStroke(at, fitScale());
        break;
    }
}

void PaintCanvas::mouseMoveEvent(QMouseEvent *event) {
    if (_panning) {
        // Moves by the distance since the previous event, not since the press.
        _pan += event->position() - _panFrom;
        _panFrom = event->position();
        clampPan();
        dropCache();
        update();
        return;
    }
    if (_controller->pending())
        _controller->extendStroke(clampToPicture(toImage(event->position())));
}

void PaintCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A pan release ends only the pan; otherwise the release point is added before the stroke
    // ends.
    if (_panning) {
        _panning = false;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (_controller->pending()) {
        _controller->extendStroke(clampToPicture(toImage(event->position())));
        _controller->endStroke();
    }
}

void PaintCanvas::wheelEvent(QWheelEvent *event) {
    // One wheel notch is 120, which gives a factor of 1.0015^120 ≈ 1.197. Ignoring zero deltas,
    // and all deltas when zooming is off, leaves the event to the parent.
    const int steps = event->angleDelta().y();
    if (steps == 0 || !_zoomEnabled) {
        event->ignore();
        return;
    }
    zoomBy(std::pow(1.0015, steps), event->position());
    event->accept();
}

void PaintCanvas::mouseDoubleClickEvent(QMouseEvent *event) {
    // In other modes the second click counts as a press, so it still starts a stroke or a text
    // entry.
    if (_controller->mode() == PaintMode::None && event->button() == Qt::LeftButton)
        resetView();
    else
        mousePressEvent(event);
}

void PaintCanvas::openTextEntry(QPointF imagePoint) {
    _textAt = imagePoint;
    // The fit scale at opening is what addText receives later, even if the view changes meanwhile.
    _textScale = fitScale();
    _textField->clear();
    const int w = qMin(width() - 20, 420);
    _textPanel->setGeometry((width() - w) / 2, height() - 80, w, 60);
    _textPanel->show();
    _textPanel->raise();
    _textField->setFocus();
    update();
}

void PaintCanvas::finishTextEntry() {
    if (!_textPanel->isVisible())
        return;
    // The text is read before closeTextEntry clears the field; an empty text is passed on as it
    // is.
    const QString text = _textField->text();
    closeTextEntry();
    _controller->addText(_textAt, text, _textScale);
}

void PaintCanvas::closeTextEntry() {
    if (!_textPanel->isVisible())
        return;
    // Hides the entry without adding anything; finishTextEntry adds the item itself.
    _textPanel->hide();
    _textField->clear();
    update();
}

} // namespace velmora
