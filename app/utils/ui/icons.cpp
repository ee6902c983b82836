/*
 * Paints the program's icons with QPainter at run time and caches them as QIcons. Each Figure
 * belongs to one of four kinds by its place in the enum. The kind fixes the grid the drawing is
 * written in, the default pen, and how pixmap sets the painter's pen, brush and scale before the
 * figure's drawing function runs. Filled figures instead render an SVG path into the requested
 * square. icon and picture share one process-wide cache keyed by the request, so equal requests
 * return the same QIcon.
 */
#include "app/utils/ui/icons.h"

#include "engine/utils/ui/fonts.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgRenderer>

namespace velmora::icons {

namespace {

enum class Kind { Line, Filled, Menu, Field };

// This relies on the enum's order, where each kind is a contiguous run starting at Back, Home and
// FieldPerson. A new figure declared outside its kind's run would be drawn with the wrong grid and
// painter setup.
Kind kindOf(Figure figure) {
    if (figure >= Figure::FieldPerson)
        return Kind::Field;
    if (figure >= Figure::Home)
        return Kind::Menu;
    if (figure >= Figure::Back)
        return Kind::Filled;
    return Kind::Line;
}

// What a figure's drawing knows: its ink and the width of its lines.
struct Ink {
    QColor color;
    // The width of lines in grid units, which pixmap takes from the caller or from defaultPen. It
    // is 0 for filled figures, which draw no lines.
    qreal pen = 0;
};

// --- line figures (48 units; the painter holds the round pen and no brush) ---

void person(QPainter &p, const Ink &ink) {
    // Line figures start with no brush. Setting the ink as brush fills the head and the torso,
    // while the round pen still outlines them.
    p.setBrush(ink.color);
    p.drawEllipse(QRectF(16, 6, 16, 16));
    // Angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the 32 by 30
    // ellipse, closed by a flat chord at the bottom.
    p.drawChord(QRectF(8, 26, 32, 30), 0, 180 * 16);
}

void lock(QPainter &p, const Ink &ink) {
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 6, 20, 22), 0, 180 * 16);
    p.drawLine(QPointF(14, 17), QPointF(14, 22));
    p.drawLine(QPointF(34, 17), QPointF(34, 22));
    p.setBrush(ink.color);
    p.drawRoundedRect(QRectF(9, 22, 30, 20), 3, 3);
}

void eye(QPainter &p, const Ink &ink, bool crossed) {
    // Two quadratic curves with control points (24, 4) and (24, 44) make a lens from x 4 to x 44.
    // The crossed variant adds a slash across it.
    QPainterPath outline;
    outline.moveTo(4, 24);
    outline.quadTo(24, 4, 44, 24);
    outline.quadTo(24, 44, 4, 24);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.setBrush(ink.color);
    p.drawEllipse(QPointF(24, 24), 6, 6);
    if (crossed)
        p.drawLine(QPointF(8, 6), QPointF(40, 42));
}

void house(QPainter &p, const Ink &ink) {
    QPainterPath roof;
    roof.moveTo(6, 24);
    roof.lineTo(24, 8);
    roof.lineTo(42, 24);
    p.setBrush(Qt::NoBrush);
    p.drawPath(roof);
    p.drawRect(QRectF(12, 22, 24, 18));
    p.setBrush(ink.color);
    p.drawRect(QRectF(21, 30, 6, 10));
}

void calendar(QPainter &p, const Ink &ink) {
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(7, 10, 34, 32), 4, 4);
    p.drawLine(QPointF(7, 19), QPointF(41, 19));
    p.drawLine(QPointF(16, 5), QPointF(16, 13));
    p.drawLine(QPointF(32, 5), QPointF(32, 13));
    // The pen is turned off for the day squares. A 4-unit pen would grow each 5-unit square to 9,
    // closing the gaps at a 9-unit step.
    p.setPen(Qt::NoPen);
    p.setBrush(ink.color);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(13 + col * 9, 24 + row * 8, 5, 5));
}

void chevronDown(QPainter &p) {
    QPainterPath chevron;
    chevron.moveTo(12, 18);
    chevron.lineTo(24, 30);
    chevron.lineTo(36, 18);
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

void magnifier(QPainter &p) {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(7, 7, 24, 24));
    p.drawLine(QPointF(28, 28), QPointF(41, 41));
}

void plusOrMinus(QPainter &p, bool plus) {
    if (plus)
        p.drawLine(QPointF(24, 12), QPointF(24, 36));
    p.drawLine(QPointF(12, 24), QPointF(36, 24));
}

void bin(QPainter &p) {
    p.drawLine(QPointF(8, 12), QPointF(40, 12));
    p.drawLine(QPointF(19, 6), QPointF(29, 6));
    p.drawRoundedRect(QRectF(12, 14, 24, 28), 3, 3);
    p.drawLine(QPointF(20, 20), QPointF(20, 36));
    p.drawLine(QPointF(28, 20), QPointF(28, 36));
}

void addPermission(QPainter &p) {
    p.drawEllipse(QRectF(6, 14, 16, 16));
    p.drawLine(QPointF(22, 22), QPointF(38, 22));
    p.drawLine(QPointF(32, 22), QPointF(32, 30));
    p.drawLine(QPointF(38, 8), QPointF(38, 16));
    p.drawLine(QPointF(34, 12), QPointF(42, 12));
}

void editPermissions(QPainter &p) {
    p.drawLine(QPointF(8, 12), QPointF(26, 12));
    p.drawLine(QPointF(8, 22), QPointF(26, 22));
    p.drawLine(QPointF(8, 32), QPointF(20, 32));
    p.drawLine(QPointF(26, 40), QPointF(42, 24));
    p.drawLine(QPointF(24, 42), QPointF(26, 40));
}

// The round button's plus: longer and a unit heavier than the line plus.
void boldPlus(QPainter &p, const Ink &ink) {
    // Replaces the painter's pen with one a unit wider, 5 at the default 4. The arms run from 10
    // to 38 instead of 12 to 36.
    p.setPen(QPen(ink.color, ink.pen + 1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 10), QPointF(24, 38));
    p.drawLine(QPointF(10, 24), QPointF(38, 24));
}

// "#", "Aa" and a peso sign in front of the stock pages' fields.
void sign(QPainter &p, const Ink &ink, const QString &text, int pixelSize) {
    // The text is centred in the whole 48-unit square. Its pixel size is in grid units, so it
    // scales with the painter like the lines do.
    p.setFont(fonts::montserrat(pixelSize, QFont::Bold));
    p.setPen(ink.color);
    p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, text);
}

// --- filled figures (24 units) ---

QString outlineOf(Figure figure) {
    // Path data in a 24-unit view box, one path for each filled figure. Any other figure gives an
    // empty string.
    switch (figure) {
    case Figure::Back: return QStringLiteral("M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z");
    case Figure::Info:
        return QStringLiteral(
            "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z");
    case Figure::Delete:
        return QStringLiteral("M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z");
    case Figure::Add: return QStringLiteral("M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z");
    case Figure::Close:
        return QStringLiteral("M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 "
                              "17.59 13.41 12z");
    case Figure::Table:
        return QStringLiteral("M10 10h5v11h-5zM17 21h3c1.1 0 2-.9 2-2v-9h-5v11zM20 3H5c-1.1 0-2 .9-2 2v3h19V5c0-1.1-.9-"
                              "2-2-2zM3 19c0 1.1.9 2 2 2h3V10H3v9z");
    case Figure::Bust:
        return QStringLiteral("M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 "
                              "4v2h16v-2c0-2.66-5.33-4-8-4z");
    case Figure::Document:
        return QStringLiteral(
            "M14 2H6c-1.1 0-2 .9-2 2v16c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V8l-6-6zm2 16H8v-2h8v2zm0-4H8v-"
            "2h8v2zm-3-5V3.5L18.5 9H13z");
    case Figure::File:
        return QStringLiteral("M6 2c-1.1 0-2 .9-2 2v16c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V8l-6-6H6zm7 7V3.5L18.5 9H13z");
    case Figure::Mail:
        return QStringLiteral("M20 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 "
                              "4l-8 5-8-5V6l8 5 8-5v2z");
    default: return {};
    }
}

void filled(QPainter &p, const Ink &ink, Figure figure, int size) {
    // Wraps the path in a one-path SVG document filled with the ink and renders it into the size
    // by size square. No painter scale is set for this kind, because the renderer maps the view
    // box itself. QColor::name gives #rrggbb, so the ink's alpha is not carried over.
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                       "<path fill=\"%1\" d=\"%2\"/></svg>")
                            .arg(ink.color.name(), outlineOf(figure));
    QSvgRenderer renderer(svg.toUtf8());
    renderer.render(&p, QRectF(0, 0, size, size));
}

// --- menu figures (24 units; the painter holds no pen and the ink as brush) ---

// A house with a door, top-left at (x, y), width s.
void menuHouse(QPainter &p, qreal x, qreal y, qreal s) {
    // The roof peak sits at the top centre, with the eaves at 45% of the height and the walls at
    // 15% and 85% of the width. The door runs from 40% to 60% and is cut up to 68%. home draws it
    // at (3, 3) with s 18, spanning 3 to 21 on both axes.
    QPainterPath path;
    path.moveTo(x + s / 2, y);
    path.lineTo(x + s, y + s * 0.45);
    path.lineTo(x + s * 0.85, y + s * 0.45);
    path.lineTo(x + s * 0.85, y + s);
    path.lineTo(x + s * 0.6, y + s);
    path.lineTo(x + s * 0.6, y + s * 0.68);
    path.lineTo(x + s * 0.4, y + s * 0.68);
    path.lineTo(x + s * 0.4, y + s);
    path.lineTo(x + s * 0.15, y + s);
    path.lineTo(x + s * 0.15, y + s * 0.45);
    path.lineTo(x, y + s * 0.45);
    path.closeSubpath();
    p.drawPath(path);
}

// Head and shoulders, s = overall height.
void menuPerson(QPainter &p, qreal cx, qreal top, qreal s) {
    // For s 16 and top 4, the head is centred at 7.52 with radius 3.2. The body is a rounded block
    // 12.16 wide, from 12.8 down to 20.
    p.drawEllipse(QPointF(cx, top + s * 0.22), s * 0.2, s * 0.2);
    QPainterPath body;
    body.addRoundedRect(QRectF(cx - s * 0.38, top + s * 0.55, s * 0.76, s * 0.45), s * 0.2, s * 0.2);
    p.drawPath(body);
}

QPen stroke(const Ink &ink) { return QPen(ink.color, ink.pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void home(QPainter &p) { menuHouse(p, 3, 3, 18); }

void group(QPainter &p) {
    // The two side figures are painted first at 75% opacity. The full-opacity centre figure,
    // painted last, covers where they overlap.
    p.setOpacity(0.75);
    menuPerson(p, 6, 5, 13);
    menuPerson(p, 18, 5, 13);
    p.setOpacity(1);
    menuPerson(p, 12, 4, 16);
}

void personAdd(QPainter &p, const Ink &ink) {
    menuPerson(p, 9.5, 4, 16);
    // Menu figures are painted with no pen, so stroke supplies a round-capped line of the Ink's
    // width for the small plus.
    p.setPen(stroke(ink));
    p.drawLine(QPointF(19.5, 5), QPointF(19.5, 13));
    p.drawLine(QPointF(15.5, 9), QPointF(23.5, 9));
}

void inventory(QPainter &p) {
    p.drawRoundedRect(QRectF(2.5, 4, 19, 5), 1, 1);
    p.drawRoundedRect(QRectF(4, 10, 16, 10.5), 1, 1);
    // Clear mode erases the pixels under the shape whatever the brush, cutting a slot out of the
    // lower box.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(9, 12, 6, 2), 1, 1);
}

void arrow(QPainter &p) {
    QPainterPath a;
    a.moveTo(4, 11);
    a.lineTo(15, 11);
    a.lineTo(10.5, 6.5);
    a.lineTo(12, 5);
    a.lineTo(19, 12);
    a.lineTo(12, 19);
    a.lineTo(10.5, 17.5);
    a.lineTo(15, 13);
    a.lineTo(4, 13);
    a.closeSubpath();
    p.drawPath(a);
}

void village(QPainter &p) {
    p.setOpacity(0.8);
    menuHouse(p, 1, 8, 11);
    menuHouse(p, 12, 8, 11);
    p.setOpacity(1);
    menuHouse(p, 5.5, 3, 13);
}

void money(QPainter &p, const Ink &ink) {
    QFont f;
    f.setPixelSize(21);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink.color);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("$"));
}

void wallet(QPainter &p) {
    p.drawRoundedRect(QRectF(2.5, 5, 19, 15), 2.5, 2.5);
    // Clears a slot across the right edge, then goes back to SourceOver to fill a smaller clasp
    // inside it. This leaves a thin gap around the clasp.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRoundedRect(QRectF(13, 10, 10, 5.5), 1.5, 1.5);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawRoundedRect(QRectF(14, 11, 7.5, 3.5), 1, 1);
}

void chart(QPainter &p) {
    p.drawRect(QRectF(4, 12, 4, 8));
    p.drawRect(QRectF(10, 5, 4, 15));
    p.drawRect(QRectF(16, 9, 4, 11));
}

void account(QPainter &p) {
    p.drawEllipse(QRectF(2, 2, 20, 20));
    // The head and shoulders are erased from the filled disc, so the background shows through in
    // their shape.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(12, 9.5), 3.6, 3.6);
    QPainterPath body;
    body.moveTo(5.8, 18);
    body.cubicTo(7, 14.5, 17, 14.5, 18.2, 18);
    body.cubicTo(16.5, 19.8, 7.5, 19.8, 5.8, 18);
    p.drawPath(body);
}

void switchArrows(QPainter &p, const Ink &ink) {
    p.setPen(stroke(ink));
    p.setBrush(Qt::NoBrush);
    // Two 150-degree arcs leave gaps from 0 to 30 and from 180 to 210 degrees. The two filled
    // triangles sit near those gaps as arrowheads.
    p.drawArc(QRectF(4.5, 4.5, 15, 15), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4.5, 4.5, 15, 15), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.color);
    p.drawPolygon(QPolygonF({QPointF(19.5, 3.5), QPointF(20.5, 10.5), QPointF(14, 8.5)}));
    p.drawPolygon(QPolygonF({QPointF(4.5, 20.5), QPointF(3.5, 13.5), QPointF(10, 15.5)}));
}

void power(QPainter &p, const Ink &ink) {
    p.setPen(stroke(ink));
    p.setBrush(Qt::NoBrush);
    // Starting at 120 and spanning 300 ends at 60 degrees. That leaves a 60-degree gap centred on
    // the top, where the vertical stroke from 3 to 12 stands.
    p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, 300 * 16); // open at the top
    p.drawLine(QPointF(12, 3), QPointF(12, 12));
}

// --- field figures (20 units; the painter holds the pen and no brush) ---

void fieldPerson(QPainter &p, const Ink &ink) {
    // Field figures start with the ink pen and no brush, so the ink brush is set here to fill the
    // head and body.
    p.setBrush(ink.color);
    p.drawEllipse(QRectF(6.5, 2, 7, 7));
    p.drawRoundedRect(QRectF(3, 11, 14, 7), 3.5, 3.5);
}

void mobile(QPainter &p) {
    p.drawRoundedRect(QRectF(5.5, 1.5, 9, 17), 2, 2);
    p.drawPoint(QPointF(10, 16));
}

void phone(QPainter &p) {
    p.drawRoundedRect(QRectF(2, 6, 16, 11), 2, 2);
    p.drawArc(QRectF(4, 1.5, 12, 8), 0, 180 * 16);
    p.drawEllipse(QRectF(7.5, 9.5, 5, 5));
}

void envelope(QPainter &p) {
    p.drawRect(QRectF(2, 4, 16, 12));
    p.drawLine(QPointF(2, 4), QPointF(10, 11));
    p.drawLine(QPointF(18, 4), QPointF(10, 11));
}

// size is used only by filled figures, which render straight into the square. Every other kind
// draws in grid units under the painter's scale.
void draw(QPainter &p, Figure figure, const Ink &ink, int size) {
    switch (figure) {
    case Figure::Person: person(p, ink); break;
    case Figure::Lock: lock(p, ink); break;
    case Figure::Eye: eye(p, ink, false); break;
    case Figure::EyeOff: eye(p, ink, true); break;
    case Figure::House: house(p, ink); break;
    case Figure::Calendar: calendar(p, ink); break;
    case Figure::ChevronDown: chevronDown(p); break;
    case Figure::Magnifier: magnifier(p); break;
    case Figure::Plus: plusOrMinus(p, true); break;
    case Figure::Minus: plusOrMinus(p, false); break;
    case Figure::Bin: bin(p); break;
    case Figure::AddPermission: addPermission(p); break;
    case Figure::EditPermissions: editPermissions(p); break;
    case Figure::BoldPlus: boldPlus(p, ink); break;
    case Figure::Hash: sign(p, ink, QStringLiteral("#"), 38); break;
    case Figure::Letters: sign(p, ink, QStringLiteral("Aa"), 30); break;
    case Figure::Peso: sign(p, ink, QStringLiteral("\u20B1"), 38); break;
    case Figure::Back:
    case Figure::Info:
    case Figure::Delete:
    case Figure::Add:
    case Figure::Close:
    case Figure::Table:
    case Figure::Bust:
    case Figure::Document:
    case Figure::File:
    case Figure::Mail: filled(p, ink, figure, size); break;
    case Figure::Home: home(p); break;
    case Figure::Group: group(p); break;
    case Figure::PersonAdd: personAdd(p, ink); break;
    case Figure::Inventory: inventory(p); break;
    case Figure::Arrow: arrow(p); break;
    case Figure::Village: village(p); break;
    case Figure::Money: money(p, ink); break;
    case Figure::Wallet: wallet(p); break;
    case Figure::Chart: chart(p); break;
    case Figure::Account: account(p); break;
    case Figure::Switch: switchArrows(p, ink); break;
    case Figure::Power: power(p, ink); break;
    case Figure::FieldPerson: fieldPerson(p, ink); break;
    case Figure::Mobile: mobile(p); break;
    case Figure::Phone: phone(p); break;
    case Figure::Envelope: envelope(p); break;
    }
}

qreal defaultPen(Kind kind) {
    switch (kind) {
    case Kind::Line: return 4;
    case Kind::Menu: return 2.2;
    case Kind::Field: return 1.8;
    case Kind::Filled: break;
    }
    return 0;
}

} // namespace

int grid(Figure figure) {
    switch (kindOf(figure)) {
    case Kind::Line: return 48;
    case Kind::Filled:
    case Kind::Menu: return 24;
    case Kind::Field: return 20;
    }
    return 24;
}

QPixmap pixmap(Figure figure, const QColor &ink, int size, qreal dpr, qreal pen) {
    const Kind kind = kindOf(figure);
    const int units = grid(figure);
    // A size of 0 or less gives one logical pixel per grid unit: 48 for line figures, 24 for
    // filled and menu figures, and 20 for field figures.
    if (size <= 0)
        size = units;
    const Ink look{ink, pen > 0 ? pen : defaultPen(kind)};

    // The backing store is size times dpr device pixels, so a 24 icon at dpr 2 is 48 by 48. The
    // device pixel ratio keeps its logical size at size.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Kind::Line:
        p.setPen(QPen(ink, look.pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        break;
    case Kind::Menu:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        break;
    // Field figures get QPen's default cap and join, not the round ones that line figures use.
    case Kind::Field: p.setPen(QPen(ink, look.pen)); break;
    case Kind::Filled: // the outline scales itself to the square
        break;
    }
    // For a line figure asked at 24, the factor is 24 / 48 = 0.5, so the 4-unit pen draws 2 pixels
    // wide.
    if (kind != Kind::Filled && size != units)
        p.scale(qreal(size) / units, qreal(size) / units);
    draw(p, figure, look, size);
    return pm;
}

static QIcon drawPicture(const QString &resource, int size);

// Kept for the life of the process (never destroyed: a pixmap outlives the
// application object badly).
static QHash<QString, QIcon> &madeIcons() {
    static auto *made = new QHash<QString, QIcon>;
    return *made;
}

// An icon is made once per figure, ink and size and then shared: a style
// draws an icon's pixmap scaled to the button and keeps the scaled copy in the
// process's pixmap cache under the pixmap's identity, so a new pixmap for every
// screen that opens would add a new copy each time.
QIcon icon(Figure figure, const QColor &ink, int size) {
    QHash<QString, QIcon> &made = madeIcons();
    // The key is the enum value, the ink's ARGB value and the size, so one figure in two colours
    // or sizes gets two entries. For a filled figure, sizes 0 and 24 make the same picture under
    // two keys.
    const QString key = QStringLiteral("%1/%2/%3").arg(int(figure)).arg(ink.rgba()).arg(size);
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    // Filled figures are drawn at dpr 2, at size 24 when none is given. Other kinds pass size
    // through at dpr 1, so 0 gives their grid size.
    QIcon result = kindOf(figure) == Kind::Filled ? QIcon(pixmap(figure, ink, size > 0 ? size : 24, 2.0))
                                                  : QIcon(pixmap(figure, ink, size));
    made.insert(key, result);
    return result;
}

QIcon picture(const QString &resource, int size) {
    QHash<QString, QIcon> &made = madeIcons();
    const QString key = resource + u'/' + QString::number(size);
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    QIcon result = drawPicture(resource, size);
    made.insert(key, result);
    return result;
}

static QIcon drawPicture(const QString &resource, int size) {
    QSvgRenderer renderer(resource);
    // A resource the SVG renderer cannot read falls back to a QIcon loaded from the same path.
    if (!renderer.isValid())
        return QIcon(resource);
    QPixmap pm(size * 2, size * 2); // sharp on high-density displays
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return QIcon(pm);
}

} // namespace velmora::icons
