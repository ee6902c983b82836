// The treatment-plan pad's background: a chart of both jaws with the permanent
// teeth and their two-digit numbers, written as SVG and rendered to the JPEG
// that the application compiles in (assets/images/tx_plan.jpg).
#include "tools/tx_plan_picture.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>
#include <cstdio>

namespace {

// Canvas size in pixels, used for the SVG's width, height and viewBox and for the rendered image,
// so one SVG unit is one JPEG pixel.
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

// One quadrant's teeth from the midline outwards: number's second digit,
// width along the arch and depth across it (relative units).
struct Tooth {
    int digit;
    double width;
    double depth;
};
// Eight teeth per quadrant. Their widths add up to 8.08 units, which jaw() spreads along the arc;
// digits 6 to 8 also get a tighter corner radius and a cross groove.
constexpr Tooth kQuadrant[] = {{1, 1.00, 0.78}, {2, 0.84, 0.74}, {3, 0.92, 0.86}, {4, 0.88, 0.98},
                               {5, 0.86, 0.98}, {6, 1.30, 1.18}, {7, 1.20, 1.12}, {8, 1.08, 1.04}};

struct Arch {
    double cx, cy, a, b; // an ellipse's half; upper: incisors on top, lower: at the bottom
    bool upper;
};

// The point at angle t on the ellipse. At t = pi/2 this is the midline: y = cy - b on the upper
// arch and cy + b on the lower. The sign flip makes the upper arch open downwards and the lower
// one upwards.
QPointF onArch(const Arch &arch, double t) {
    return {arch.cx + arch.a * std::cos(t), arch.cy + (arch.upper ? -1 : 1) * arch.b * std::sin(t)};
}

// Fixed notation with one decimal, which keeps the SVG attributes short.
QString num(double v) { return QString::number(v, 'f', 1); }

// The SVG of one jaw: the teeth along the arch, each turned to face its
// centre, and each number outside the arch.
QString jaw(const Arch &arch) {
    // Arc length from the midline (t = pi/2) to t, sampled finely.
    constexpr int kSteps = 2000;
    const double tEnd = qDegreesToRadians(8.0); // the last molar's far edge, on the right
    QList<double> ts, lengths;
    double length = 0;
    QPointF prev = onArch(arch, M_PI / 2);
    for (int i = 0; i <= kSteps; ++i) {
        // t runs from pi/2 down to tEnd in 2000 equal steps. Each ts[i] is paired with the running
        // polyline length, which only grows, so tAt can stop at the first length that reaches s.
        const double t = M_PI / 2 - (M_PI / 2 - tEnd) * i / kSteps;
        const QPointF p = onArch(arch, t);
        length += QLineF(prev, p).length();
        prev = p;
        ts << t;
        lengths << length;
    }
    double units = 0;
    for (const Tooth &tooth : kQuadrant)
        units += tooth.width;
    const double gap = 8;
    // Eight gaps of 8 come off the arc, and the rest is shared out per width unit. If the arc
    // measured 800, unit = (800 - 64) / 8.08 ≈ 91.1, so a central incisor would be about 91 wide.
    const double unit = (length - gap * 8) / units;
    // A linear scan that returns the t of the first sample at or past arc length s, so positions
    // snap to about 1/2000 of the arc. Past the end it gives tEnd.
    auto tAt = [&](double s) {
        for (int i = 0; i < lengths.size(); ++i)
            if (lengths[i] >= s)
                return ts[i];
        return ts.last();
    };

    QString out;
    for (int side = 0; side < 2; ++side) { // 0: the viewer's right (patient's left), 1: mirrored
        // Side 0 is numbered 2 on the upper jaw and 3 on the lower; side 1 is numbered 1 and 4.
        const int quadrant = arch.upper ? (side == 0 ? 2 : 1) : (side == 0 ? 3 : 4);
        // Each quadrant starts half a gap from the midline, so the two central teeth end up one
        // full gap apart.
        double s = gap / 2;
        for (const Tooth &tooth : kQuadrant) {
            const double w = tooth.width * unit;
            // The tooth's centre sits at the middle of its width; s then moves past the tooth and
            // one gap.
            const double t = tAt(s + w / 2);
            s += w + gap;
            QPointF centre = onArch(arch, t);
            // A central difference that points towards decreasing t, that is, along the arch away
            // from the midline. The tooth's width is turned onto this direction.
            QPointF tangent = onArch(arch, t - 0.001) - onArch(arch, t + 0.001);
            // Side 1 mirrors about x = cx by flipping only the x parts of the centre and the
            // tangent, which mirrors the angle as well.
            if (side == 1) {
                centre.setX(2 * arch.cx - centre.x());
                tangent.setX(-tangent.x());
            }
            // atan2 in SVG's y-down frame gives the angle for rotate(). Near the upper midline the
            // tangent points roughly +x, so the angle is close to 0 and the incisor lies level.
            const double angle = qRadiansToDegrees(std::atan2(tangent.y(), tangent.x()));
            const double d = tooth.depth * unit * 0.95;
            // Front teeth get rounder corners (0.42 of the width) than molars (0.28).
            const double r = tooth.digit >= 6 ? w * 0.28 : w * 0.42;
            out += QStringLiteral("<g transform=\"translate(%1 %2) rotate(%3)\">")
                       .arg(num(centre.x()), num(centre.y()), num(angle));
            out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" class=\"tooth\"/>")
                       .arg(num(-w / 2), num(-d / 2), num(w), num(d), num(r));
            // Grooves are drawn in the tooth's local frame: a cross for 6 to 8, one line along the
            // width for 4 and 5, and none for 1 to 3.
            if (tooth.digit >= 6) // the molars' grooves
                out += QStringLiteral("<path d=\"M %1 0 L %2 0 M 0 %3 L 0 %4\" class=\"groove\"/>")
                           .arg(num(-w * 0.3), num(w * 0.3), num(-d * 0.28), num(d * 0.28));
            else if (tooth.digit >= 4)
                out +=
                    QStringLiteral("<path d=\"M %1 0 L %2 0\" class=\"groove\"/>").arg(num(-w * 0.22), num(w * 0.22));
            out += QStringLiteral("</g>");

            // The number, outside the arch along the normal.
            QPointF outward = centre - QPointF(arch.cx, arch.cy);
            // The outward direction is taken from the ellipse centre, not the true normal. It has
            // nonzero length because every tooth centre lies on the ellipse, away from (cx, cy).
            outward /= QLineF(QPointF(), outward).length();
            // The label sits half the depth plus 34 beyond the centre. The +11 moves the text
            // baseline down so the 30px digits sit around that point.
            const QPointF label = centre + outward * (d / 2 + 34);
            // The chained arg() fills %3 with the quadrant and %4 with the digit, giving a number
            // such as 21.
            out += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"number\">%3%4</text>")
                       .arg(num(label.x()), num(label.y() + 11))
                       .arg(quadrant)
                       .arg(tooth.digit);
        }
    }
    return out;
}

} // namespace

QByteArray txPlanSvg() {
    // Both arches are centred on x 800. The upper midline tooth sits at y 170 and the lower at y
    // 1040. At t = 8° the arch ends are near y 531 (upper) and y 696 (lower), on either side of
    // the dashed line at 615.
    const Arch upper{800, 590, 470, 420, true};
    const Arch lower{800, 640, 450, 400, false};
    QString svg =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
                       "<style>"
                       ".tooth { fill: #FAFAFA; stroke: #616161; stroke-width: 3.5; }"
                       ".groove { fill: none; stroke: #9E9E9E; stroke-width: 2.5; stroke-linecap: round; }"
                       ".number { font-family: Poppins; font-size: 30px; fill: #424242; text-anchor: middle; }"
                       ".side { font-family: Poppins; font-size: 30px; font-weight: 600; fill: #9E9E9E;"
                       " letter-spacing: 4px; text-anchor: middle; }"
                       ".jaw { font-family: Poppins; font-size: 34px; font-weight: 600; fill: #757575;"
                       " letter-spacing: 6px; text-anchor: middle; }"
                       "</style>"
                       "<rect width=\"%1\" height=\"%2\" fill=\"#FFFFFF\"/>")
            .arg(kWidth)
            .arg(kHeight);
    // The midline and the line between the jaws.
    svg += QStringLiteral("<path d=\"M 800 120 L 800 1130\" stroke=\"#E0E0E0\" stroke-width=\"3\""
                          " stroke-dasharray=\"14 12\"/>"
                          "<path d=\"M 170 615 L 1430 615\" stroke=\"#E0E0E0\" stroke-width=\"3\""
                          " stroke-dasharray=\"14 12\"/>");
    // RIGHT is drawn at the viewer's left, the side where quadrants 1 and 4 are drawn.
    svg += QStringLiteral("<text x=\"800\" y=\"430\" class=\"jaw\">UPPER</text>"
                          "<text x=\"800\" y=\"830\" class=\"jaw\">LOWER</text>"
                          "<text x=\"95\" y=\"626\" class=\"side\">RIGHT</text>"
                          "<text x=\"1505\" y=\"626\" class=\"side\">LEFT</text>");
    svg += jaw(upper);
    svg += jaw(lower);
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

int writeTxPlanPicture(const QString &jpegPath, const QString &svgPath) {
    const QByteArray svg = txPlanSvg();
    // The SVG is written first when a path is given; a failed write returns 1 before any
    // rendering.
    if (!svgPath.isEmpty()) {
        QFile f(svgPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(svg) != svg.size()) {
            std::fprintf(stderr, "velmora-tool: cannot write %s\n", qPrintable(svgPath));
            return 1;
        }
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fputs("velmora-tool: the chart's SVG does not parse\n", stderr);
        return 1;
    }
    // No alpha and a white fill, since JPEG has no transparency.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter, QRectF(0, 0, kWidth, kHeight));
    // Painting is ended before the image is saved.
    painter.end();
    // JPEG quality 92; a failed save returns 1.
    if (!image.save(jpegPath, "JPG", 92)) {
        std::fprintf(stderr, "velmora-tool: cannot write %s\n", qPrintable(jpegPath));
        return 1;
    }
    return 0;
}
