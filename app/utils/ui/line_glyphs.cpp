/*
 * Builds the small line icons by drawing each figure with a QPainter on a fresh transparent 48 x
 * 48 pixmap. `icon` makes a Canvas, which sets up the pixmap and the round 4 px pen, then hands
 * its painter to `paint` and takes the finished picture from the canvas. `paint` switches on the
 * figure and may change the brush or pen, which cannot reach later icons because each `icon` call
 * gets its own canvas.
 */
#include "utils/ui/line_glyphs.h"

#include <QPainterPath>

namespace velmora::line_glyphs {

Canvas::Canvas(const QColor &ink) : _pixmap(48, 48) {
    // The pixmap is cleared before the painter begins on it, so the figure lies on transparency.
    _pixmap.fill(Qt::transparent);
    _painter.begin(&_pixmap);
    _painter.setRenderHint(QPainter::Antialiasing);
    _painter.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    _painter.setBrush(Qt::NoBrush);
}

QIcon Canvas::icon() {
    // Ending the painter makes the drawing complete in the pixmap; the check lets `icon` be called
    // more than once.
    if (_painter.isActive())
        _painter.end();
    return QIcon(_pixmap);
}

void paint(QPainter &p, Figure figure, const QColor &ink) {
    switch (figure) {
    case Figure::Person:
        p.setBrush(ink);
        p.drawEllipse(QRectF(16, 6, 16, 16));
        // Angles count in sixteenths of a degree, so 180 * 16 is half a turn: the upper half of
        // the ellipse, the shoulders under the head.
        p.drawChord(QRectF(8, 26, 32, 30), 0, 180 * 16);
        break;
    case Figure::Lock:
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(14, 6, 20, 22), 0, 180 * 16);
        p.drawLine(QPointF(14, 17), QPointF(14, 22));
        // The arc's ends sit at y 17, the middle of its rect; these two lines carry them down to
        // the body's top at y 22.
        p.drawLine(QPointF(34, 17), QPointF(34, 22));
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(9, 22, 30, 20), 3, 3);
        break;
    case Figure::Eye:
    case Figure::EyeOff: {
        QPainterPath eye;
        eye.moveTo(4, 24);
        // One curve bows up and one down between the same two ends, giving the almond outline.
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
    case Figure::House: {
        QPainterPath roof;
        roof.moveTo(6, 24);
        roof.lineTo(24, 8);
        roof.lineTo(42, 24);
        p.setBrush(Qt::NoBrush);
        p.drawPath(roof);
        p.drawRect(QRectF(12, 22, 24, 18));
        p.setBrush(ink);
        p.drawRect(QRectF(21, 30, 6, 10));
        break;
    }
    case Figure::Calendar:
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(7, 10, 34, 32), 4, 4);
        p.drawLine(QPointF(7, 19), QPointF(41, 19));
        p.drawLine(QPointF(16, 5), QPointF(16, 13));
        p.drawLine(QPointF(32, 5), QPointF(32, 13));
        // The squares are filled without an outline, so the 4 px pen does not swell them. The
        // third column starts at x 13 + 2 * 9 = 31 and ends at 36, inside the frame's right edge
        // at 41.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRectF(13 + col * 9, 24 + row * 8, 5, 5));
        break;
    case Figure::ChevronDown: {
        QPainterPath chevron;
        chevron.moveTo(12, 18);
        chevron.lineTo(24, 30);
        chevron.lineTo(36, 18);
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
        break;
    }
    case Figure::Magnifier:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(7, 7, 24, 24));
        p.drawLine(QPointF(28, 28), QPointF(41, 41));
        break;
    case Figure::Plus:
        p.drawLine(QPointF(24, 12), QPointF(24, 36));
        // Plus adds its upright stroke and then draws the shared crossbar with Minus.
        [[fallthrough]];
    case Figure::Minus:
        p.drawLine(QPointF(12, 24), QPointF(36, 24));
        break;
    }
}

QIcon icon(Figure figure, const QColor &ink) {
    Canvas canvas(ink);
    paint(canvas.painter(), figure, ink);
    return canvas.icon();
}

} // namespace velmora::line_glyphs
