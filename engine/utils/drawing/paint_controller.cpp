/*
 * Holds an image and a list of drawn items over it. A stroke starts in beginStroke as a pending
 * item. extendStroke moves its end or adds points and reports the area to repaint, and endStroke
 * either commits it or drops it. paintItem draws one item onto any painter. renderImage draws all
 * items onto a copy of the image, and renderPng encodes that copy on the thread pool. _generation
 * rises when the image is replaced or items are removed, never when one is added.
 */
#include "engine/utils/drawing/paint_controller.h"

#include "engine/utils/ui/fonts.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFontMetricsF>
#include <QFuture>
#include <QImageReader>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtMath>
#include <memory>

namespace velmora {

namespace {

// Runs `work` on the thread pool; the future carries its result.
template <typename T, typename Work>
QFuture<T> inBackground(Work work) {
    // Shared so the promise lives as long as the pool job that holds it, after this function has
    // returned.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    // start() marks the future as running before the job is even queued.
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        // Runs on a pool thread, so `work` must touch only what it captured.
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

QPen strokePen(const PaintItem &item) {
    QPen pen(item.color, item.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (item.mode == PaintMode::DashLine) {
        pen.setCapStyle(Qt::FlatCap);
        // Dash lengths are in pen widths: at width 4 a dash is 12 pixels and a gap 8; flat caps
        // keep round ends from filling the gaps.
        pen.setDashPattern({3, 2}); // in widths
    }
    return pen;
}

} // namespace

const QList<PaintMode> &paintModes() {
    static const QList<PaintMode> modes{PaintMode::None,   PaintMode::Line,  PaintMode::Rectangle, PaintMode::FreeStyle,
                                        PaintMode::Circle, PaintMode::Arrow, PaintMode::DashLine,  PaintMode::Text};
    return modes;
}

QString paintModeLabel(PaintMode mode) {
    switch (mode) {
    case PaintMode::None: return QStringLiteral("None / Zoom");
    case PaintMode::Line: return QStringLiteral("Line");
    case PaintMode::Rectangle: return QStringLiteral("Rectangle");
    case PaintMode::FreeStyle: return QStringLiteral("Drawing");
    case PaintMode::Circle: return QStringLiteral("Circle");
    case PaintMode::Arrow: return QStringLiteral("Arrow");
    case PaintMode::DashLine: return QStringLiteral("Dash line");
    case PaintMode::Text: return QStringLiteral("Text");
    }
    // Reached only for a value outside the named ones, since every case returns.
    return QString();
}

const QList<PaintColor> &paintColors() {
    static const QList<PaintColor> colors{
        {QStringLiteral("Black"), QColor(0xFF000000)},        {QStringLiteral("White"), QColor(0xFFFFFFFF)},
        {QStringLiteral("Red"), QColor(0xFFF44336)},          {QStringLiteral("Grey"), QColor(0xFF9E9E9E)},
        {QStringLiteral("Teal"), QColor(0xFF009688)},         {QStringLiteral("Cyan"), QColor(0xFF00BCD4)},
        {QStringLiteral("Blue"), QColor(0xFF2196F3)},         {QStringLiteral("Blue accent"), QColor(0xFF448AFF)},
        {QStringLiteral("Green accent"), QColor(0xFF69F0AE)}, {QStringLiteral("Green"), QColor(0xFF4CAF50)},
        {QStringLiteral("Pink"), QColor(0xFFE91E63)},         {QStringLiteral("Yellow"), QColor(0xFFFFEB3B)},
        {QStringLiteral("Orange"), QColor(0xFFFF9800)},       {QStringLiteral("Brown"), QColor(0xFF795548)},
    };
    return colors;
}

// The starting colour has the same value as the "Red" entry of paintColors().
PaintController::PaintController(QObject *parent) : QObject(parent), _color(0xFFF44336) {}

void PaintController::setMode(PaintMode mode) {
    if (mode == _mode)
        return;
    // A half-drawn stroke never survives a change of tool.
    cancelStroke();
    _mode = mode;
    emit changed();
}

void PaintController::setColor(const QColor &color) {
    if (!color.isValid() || color == _color)
        return;
    _color = color;
    emit changed();
}

void PaintController::setStrokeWidth(int width) {
    // Rounds up to an even number, then clamps: 3 and 4 give 4, 7 gives 8.
    width = qBound(kMinWidth, (width + 1) / 2 * 2, kMaxWidth);
    if (width == _width)
        return;
    _width = width;
    emit changed();
}

void PaintController::setFill(bool fill) {
    if (fill == _fill)
        return;
    _fill = fill;
    emit changed();
}

void PaintController::setImage(const QImage &image) {
    // Items already drawn are kept; only the picture under them changes.
    _image = image;
    ++_generation;
    // Also ends the loading state of a load still running.
    _loading = false;
    emit imageChanged();
    emit changed();
}

QCoro::Task<bool> PaintController::loadImage(QString path) {
    // Lets the coroutine see, after the decode, whether the controller was deleted meanwhile; it
    // then returns without touching members.
    QPointer<PaintController> self(this);
    _loading = true;
    QImage decoded = co_await inBackground<QImage>([path] {
        QImageReader reader(path);
        // Applies the file's orientation metadata, so a rotated photo appears upright.
        reader.setAutoTransform(true);
        return reader.read();
    });
    if (!self)
        co_return false;
    _loading = false;
    // The old image stays; changed() still fires so the cleared loading state is seen.
    if (decoded.isNull()) {
        emit changed();
        co_return false;
    }
    setImage(decoded);
    co_return true;
}

void PaintController::beginStroke(QPointF at, double scale) {
    // None is the zoom mode and text goes through addText, so neither starts a stroke.
    if (_mode == PaintMode::None || _mode == PaintMode::Text || !hasImage())
        return;
    PaintItem item;
    item.mode = _mode;
    item.color = _color;
    // Keeps the on-screen thickness in image pixels: width 4 at scale 2 gives 2; a scale of zero
    // or less counts as 1.
    item.width = _width / (scale > 0 ? scale : 1);
    // Fill applies only to rectangles and circles.
    item.fill = _fill && (_mode == PaintMode::Rectangle || _mode == PaintMode::Circle);
    item.points = {at};
    // Shapes hold exactly a start and a moving end; a free-hand stroke starts with one point and
    // grows.
    if (_mode != PaintMode::FreeStyle)
        item.points << at;
    _pending = item;
    emit changed();
}

void PaintController::extendStroke(QPointF to) {
    if (!_pending)
        return;
    QRectF area;
    if (_pending->mode == PaintMode::FreeStyle) {
        // Only the new segment and the join at its start change.
        PaintItem segment = *_pending;
        segment.points = {_pending->points.last(), to};
        area = itemBounds(segment);
        _pending->points << to;
    } else {
        // The union covers the old shape to erase and the new one to draw.
        area = itemBounds(*_pending);
        _pending->points.last() = to;
        area |= itemBounds(*_pending);
    }
    emit pendingMoved(area);
}

void PaintController::endStroke() {
    if (!_pending)
        return;
    PaintItem item = *std::move(_pending);
    _pending.reset();
    // A click that did not move draws nothing, except a free-hand dot.
    const bool moved = item.points.size() > 1 && item.points.first() != item.points.last();
    if (moved || item.mode == PaintMode::FreeStyle)
        _items << item;
    emit changed();
}

void PaintController::cancelStroke() {
    if (!_pending)
        return;
    _pending.reset();
    emit changed();
}

void PaintController::addText(QPointF at, const QString &text, double scale) {
    // Whitespace-only text adds nothing.
    if (text.trimmed().isEmpty() || !hasImage())
        return;
    PaintItem item;
    item.mode = PaintMode::Text;
    item.color = _color;
    item.width = _width / (scale > 0 ? scale : 1);
    item.points = {at};
    item.text = text;
    _items << item;
    emit changed();
}

void PaintController::undo() {
    if (_items.isEmpty())
        return;
    _items.removeLast();
    // A removal, not an addition, so the generation rises.
    ++_generation;
    emit changed();
}

void PaintController::clear() {
    if (_items.isEmpty() && !_pending)
        return;
    _items.clear();
    _pending.reset();
    ++_generation;
    emit changed();
}

void PaintController::paintItem(QPainter &painter, const PaintItem &item) {
    if (item.points.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QPointF a = item.points.first();
    const QPointF b = item.points.last();
    painter.setPen(strokePen(item));
    // The brush fills rectangles and circles; the fill flag is false for every other item.
    painter.setBrush(item.fill ? QBrush(item.color) : Qt::NoBrush);
    switch (item.mode) {
    case PaintMode::None: break;
    case PaintMode::Line:
    case PaintMode::DashLine: painter.drawLine(a, b); break;
    case PaintMode::Rectangle: painter.drawRect(QRectF(a, b).normalized()); break;
    case PaintMode::Circle: {
        // The circle is centred on the start point, its radius the distance to the end.
        const double r = QLineF(a, b).length();
        painter.drawEllipse(a, r, r);
        break;
    }
    case PaintMode::FreeStyle:
        if (item.points.size() == 1)
            painter.drawPoint(a);
        else
            painter.drawPolyline(item.points.constData(), int(item.points.size()));
        break;
    case PaintMode::Arrow: {
        const QLineF shaft(a, b);
        // The head is three pen widths long, but never shorter than 10.
        const double head = qMax(10.0, item.width * 3);
        painter.drawLine(shaft);
        if (shaft.length() > 0) {
            // QLineF::angle counts counterclockwise with y pointing up, so the sine is negated for
            // screen y; adding pi turns back from the tip, and the 0.45 radian turns spread the
            // two wings.
            const double angle = qDegreesToRadians(shaft.angle());
            auto wing = [&](double turn) {
                const double t = angle + M_PI + turn;
                return b + QPointF(std::cos(t) * head, -std::sin(t) * head);
            };
            // The head is always solid, whatever the fill setting.
            painter.setBrush(item.color);
            painter.drawPolygon(QPolygonF{b, wing(0.45), wing(-0.45)});
        }
        break;
    }
    case PaintMode::Text: {
        QFont font = fonts::montserrat(qMax(1, qRound(textPixelSize(item.width))), QFont::Medium);
        painter.setFont(font);
        painter.setPen(item.color);
        const QFontMetricsF metrics(font);
        // drawText places the baseline at y, so adding the ascent makes `a` the top-left of the
        // text.
        painter.drawText(a + QPointF(0, metrics.ascent()), item.text);
        break;
    }
    }
    painter.restore();
}

QRectF PaintController::itemBounds(const PaintItem &item) {
    if (item.points.isEmpty())
        return QRectF();
    const QPointF a = item.points.first();
    const QPointF b = item.points.last();
    QRectF shape;
    // Worked example: width 4 gives a margin of 4.
    double margin = item.width / 2 + 2; // half the pen and the antialiasing
    switch (item.mode) {
    case PaintMode::Circle: {
        const double r = QLineF(a, b).length();
        shape = QRectF(a - QPointF(r, r), a + QPointF(r, r));
        break;
    }
    case PaintMode::FreeStyle: {
        double left = a.x(), right = a.x(), top = a.y(), bottom = a.y();
        for (const QPointF &p : item.points) {
            left = qMin(left, p.x());
            right = qMax(right, p.x());
            top = qMin(top, p.y());
            bottom = qMax(bottom, p.y());
        }
        shape = QRectF(QPointF(left, top), QPointF(right, bottom));
        break;
    }
    case PaintMode::Arrow:
        shape = QRectF(a, b).normalized();
        // The head reaches past the shaft's box, so the margin grows by its length, using the same
        // rule as paintItem.
        margin += qMax(10.0, item.width * 3);
        break;
    case PaintMode::Text: {
        const QFont font = fonts::montserrat(qMax(1, qRound(textPixelSize(item.width))), QFont::Medium);
        const QFontMetricsF metrics(font);
        // Positioned exactly as paintItem draws the text.
        shape = metrics.boundingRect(item.text).translated(a + QPointF(0, metrics.ascent()));
        break;
    }
    // Covers line, dash line, rectangle and None.
    default: shape = QRectF(a, b).normalized(); break;
    }
    return shape.adjusted(-margin, -margin, margin, margin);
}

QImage PaintController::renderImage() const {
    if (!hasImage())
        return QImage();
    // Painting goes onto a converted copy; _image itself stays unmarked.
    QImage out = _image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    for (const PaintItem &item : _items)
        paintItem(painter, item);
    painter.end();
    return out;
}

QCoro::Task<QByteArray> PaintController::renderPng() {
    // Drawing happens on the caller's thread; only the PNG encoding moves to the pool.
    const QImage image = renderImage();
    if (image.isNull())
        co_return QByteArray();
    co_return co_await inBackground<QByteArray>([image] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // A failed encoding returns an empty array, the same as having no image.
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return QByteArray();
        return bytes;
    });
}

} // namespace velmora
