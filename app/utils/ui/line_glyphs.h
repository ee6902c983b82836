#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace velmora::line_glyphs {

// A clear 48 x 48 picture for one glyph: antialiased, a round 4 px pen in
// `ink`, no brush.
class Canvas {
public:
    explicit Canvas(const QColor &ink);
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    QPainter &painter() { return _painter; }
    // Ends the drawing.
    QIcon icon();

private:
    QPixmap _pixmap;
    QPainter _painter;
};

// The figures the sign-in form, the administration pages and the record's
// dialogs show.
enum class Figure { Person, Lock, Eye, EyeOff, House, Calendar, ChevronDown, Magnifier, Plus, Minus };

// Draws `figure` on a canvas's painter; it may leave the brush set to `ink`.
void paint(QPainter &p, Figure figure, const QColor &ink);
// A canvas with just that figure.
QIcon icon(Figure figure, const QColor &ink = QColor(0x42, 0x42, 0x42));

} // namespace velmora::line_glyphs
