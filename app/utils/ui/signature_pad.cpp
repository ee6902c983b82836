/*
 * Records pointer strokes as lists of points, each with its own width, and paints them alike on
 * screen and into an image. Mouse and tablet events drive beginStroke, extendStroke and endStroke;
 * extendStroke derives each width from the hand's speed on one running clock, smoothed against the
 * last width. paintStrokes draws each segment with the mean of its ends' widths, or a dot for a
 * single point, and serves both paintEvent and toImage, so the exported picture matches the screen
 * but for the empty pad's words.
 */
#include "app/utils/ui/signature_pad.h"

#include "engine/utils/ui/fonts.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr double kStartWidth = 2.5;
// Speed (logical pixels per millisecond) at which a stroke is at its thinnest.
constexpr double kFastSpeed = 3.0;
// How much of the new width a point takes: the rest is the last width, so the
// line swells and thins smoothly.
constexpr double kSmoothing = 0.3;

// Width falls linearly with speed: 0 gives kMaxWidth 5.0, kFastSpeed 3 or faster gives kMinWidth
// 0.8, and 1.5 px/ms gives 5 - 0.5 × 4.2 = 2.9.
double widthForSpeed(double pxPerMs) {
    const double t = std::clamp(pxPerMs / kFastSpeed, 0.0, 1.0);
    return SignaturePad::kMaxWidth - t * (SignaturePad::kMaxWidth - SignaturePad::kMinWidth);
}
} // namespace

SignaturePad::SignaturePad(QWidget *parent, QSize size) : QWidget(parent), _size(size) {
    setObjectName(QStringLiteral("signaturePad"));
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Signature pad"));
    setAccessibleDescription(neededText() + QStringLiteral(" Draw it with the mouse, a pen or a finger."));
    // The clock runs from construction; _lastTime is read against it.
    _clock.start();
}

QString SignaturePad::neededText() { return QStringLiteral("Sign here: a signature is needed to save."); }

void SignaturePad::clear() {
    // With nothing to clear there is neither a repaint nor a changed signal.
    if (_strokes.isEmpty() && !_drawing)
        return;
    _strokes.clear();
    _drawing = false;
    update();
    emit changed();
}

void SignaturePad::addStroke(const QList<QPointF> &points) {
    if (points.isEmpty())
        return;
    Stroke stroke;
    stroke.append({points.first(), kStartWidth});
    for (qsizetype i = 1; i < points.size(); ++i)
        stroke.append({points[i], std::clamp(kStartWidth + double(i % 3 - 1) * 0.6, kMinWidth, kMaxWidth)});
    _strokes.append(stroke);
    update();
    emit changed();
}

void SignaturePad::beginStroke(const QPointF &at) {
    _drawing = true;
    // The time reference restarts here, so the pause between strokes never counts as slow drawing.
    _lastTime = _clock.elapsed();
    _lastWidth = kStartWidth;
    _strokes.append(Stroke{{at, kStartWidth}});
    update();
    // changed fires on the press, so a tap already counts as a stroke; extending a stroke emits
    // nothing.
    emit changed();
}

void SignaturePad::extendStroke(const QPointF &at) {
    if (!_drawing || _strokes.isEmpty())
        return;
    Stroke &stroke = _strokes.last();
    const QPointF last = stroke.last().at;
    const double distance = std::hypot(at.x() - last.x(), at.y() - last.y());
    // A move under half a pixel is dropped without moving _lastTime, so the time it took counts
    // into the next kept point.
    if (distance < 0.5)
        return;
    const qint64 now = _clock.elapsed();
    // At least 1 ms, so two events in the same millisecond do not divide by zero.
    const auto ms = double(std::max<qint64>(1, now - _lastTime));
    _lastTime = now;
    const double target = widthForSpeed(distance / ms);
    // Each point moves 30% of the way to the target: from 2.5 towards 0.8 gives 2.5 + 0.3 × (0.8 -
    // 2.5) = 1.99.
    _lastWidth = std::clamp(_lastWidth + kSmoothing * (target - _lastWidth), kMinWidth, kMaxWidth);
    stroke.append({at, _lastWidth});
    update();
}

// The stroke is kept; later moves are ignored until the next press begins a stroke.
void SignaturePad::endStroke() { _drawing = false; }

void SignaturePad::paintStrokes(QPainter &painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Stroke &stroke : _strokes) {
        if (stroke.size() == 1) {
            // A tap leaves a dot.
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const double r = stroke.first().width / 2;
            painter.drawEllipse(stroke.first().at, r, r);
            continue;
        }
        for (qsizetype i = 1; i < stroke.size(); ++i) {
            // Round caps and joins hide the seams between segments whose widths differ.
            QPen pen(Qt::black, (stroke[i - 1].width + stroke[i].width) / 2, Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawLine(stroke[i - 1].at, stroke[i].at);
        }
    }
}

void SignaturePad::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The whole rect is filled each time, which WA_OpaquePaintEvent relies on.
    painter.fillRect(rect(), background());
    if (_strokes.isEmpty()) {
        // Dark enough on the grey ground to be read (above 4.5:1).
        painter.setPen(QColor(0x61, 0x61, 0x61));
        painter.setFont(fonts::montserrat(11));
        painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         neededText());
    }
    paintStrokes(painter);
}

QImage SignaturePad::toImage() const {
    // One image pixel per logical pixel at _size, whatever the screen's scale; the empty pad's
    // words are not drawn here.
    QImage image(_size, QImage::Format_ARGB32);
    image.fill(background());
    QPainter painter(&image);
    paintStrokes(painter);
    painter.end();
    return image;
}

QByteArray SignaturePad::toPng() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PNG is written into `bytes` through an in-memory buffer.
    buffer.open(QIODevice::WriteOnly);
    toImage().save(&buffer, "PNG");
    return bytes;
}

void SignaturePad::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Only the left button starts a stroke.
    beginStroke(event->position());
    event->accept();
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event) {
    // Moves without the left button held are accepted but draw nothing.
    if (event->buttons() & Qt::LeftButton)
        extendStroke(event->position());
    event->accept();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // The release point is added too, so the stroke ends where the pointer lifted.
        extendStroke(event->position());
        endStroke();
    }
    event->accept();
}

void SignaturePad::tabletEvent(QTabletEvent *event) {
    switch (event->type()) {
    case QEvent::TabletPress: beginStroke(event->position()); break;
    case QEvent::TabletMove:
        if (event->buttons())
            extendStroke(event->position());
        break;
    case QEvent::TabletRelease:
        extendStroke(event->position());
        endStroke();
        break;
    default: break;
    }
    // An accepted tablet event is not sent again as a mouse event, so a pen does not draw each
    // stroke twice.
    event->accept();
}

} // namespace velmora
