#include "utils/ui/line_glyphs.h"

#include <QPainterPath>

namespace velmora::line_glyphs {

Canvas::Canvas(const QColor &ink) : _pixmap(48, 48) {
    _pixmap.fill(Qt::transparent);
    _painter.begin(&_pixmap);
    _painter.setRenderHint(QPainter::Antialiasing);
    _painter.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    _painter.setBrush(Qt::NoBrush);
}

QIcon Canvas::icon() {
    if (_painter.isActive())
        _painter.end();
    return QIcon(_pixmap);
}

void paint(QPainter &p, Figure figure, const QColor &ink) {
    switch (figure) {
    case Figure::Person:
        p.setBrush(ink);
        p.drawEllipse(QRectF(16, 6, 16, 16));
        p.drawChord(QRectF(8, 26, 32, 30), 0, 180 * 16);
        break;
    case Figure::Lock:
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(14, 6, 20, 22), 0, 180 * 16);
        p.drawLine(QPointF(14, 17), QPointF(14, 22));
        p.drawLine(QPointF(34, 17), QPointF(34, 22));
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(9, 22, 30, 20), 3, 3);
        break;
    case Figure::Eye:
    case Figure::EyeOff: {
        QPainterPath eye;
        eye.moveTo(4, 24);
        eye.quadTo(24, 4, 44, 24);
        eye.quadTo(24, 44, 4, 24);
        p.setBrush(Qt::NoBrush);
        p.drawPath(eye);
        p.setBrush(ink);
        p.drawEllipse(QPointF(24, 24), 6, 6);
        if (figure == Figure::EyeOff)
            p.drawLine(QPointF(8, 6), QPointF(40, 42));
        break;
    }
    }
}

QIcon icon(Figure figure, const QColor &ink) {
    Canvas canvas(ink);
    paint(canvas.painter(), figure, ink);
    return canvas.icon();
}

} // namespace velmora::line_glyphs
