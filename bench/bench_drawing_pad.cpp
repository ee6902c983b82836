// One mouse move of a free-hand stroke on the treatment-plan pad (the picture
// fitted into the view, some strokes already drawn), from the move event to
// the repainted view, against the same move on a bare widget that paints only
// the new segment.
//   bench_drawing_pad [strokes,...] [rounds]
#include "app/utils/drawing/image_painter.h"
#include "app/utils/drawing/paint_canvas.h"
#include "bench/bench_support.h"
#include "engine/utils/drawing/paint_controller.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace velmora;
using namespace velmora::bench;

namespace {

// The least a widget does for a move: keep the point and repaint the segment.
class BarePad : public QWidget {
public:
    BarePad() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void mousePressEvent(QMouseEvent *event) override { _points = {event->position()}; }
    void mouseMoveEvent(QMouseEvent *event) override {
        const QPointF from = _points.last();
        _points << event->position();
        update(QRectF(from, event->position()).normalized().adjusted(-4, -4, 4, 4).toAlignedRect());
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::red, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (_points.size() > 1)
            painter.drawLine(_points[_points.size() - 2], _points.last());
    }

private:
    QList<QPointF> _points;
};

void send(QWidget *w, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Counts the paint events a widget receives.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Milliseconds per move for `moves` moves of one stroke across the middle;
// every move must have been painted.
double strokeMoves(QWidget *w, int moves) {
    PaintCount count;
    w->installEventFilter(&count);
    const QPointF start(w->width() * 0.2, w->height() * 0.5);
    send(w, QEvent::MouseButtonPress, start);
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= moves; ++i) {
        send(w, QEvent::MouseMove, start + QPointF(i * 3, 40 * std::sin(i / 8.0)));
        QCoreApplication::processEvents(); // the repaint
    }
    const double ms = t.nsecsElapsed() / 1e6 / moves;
    w->removeEventFilter(&count);
    if (count.paints < moves)
        die(QStringLiteral("%1 paints for %2 moves").arg(count.paints).arg(moves));
    send(w, QEvent::MouseButtonRelease, start + QPointF(moves * 3, 40 * std::sin(moves / 8.0)));
    QCoreApplication::processEvents();
    return ms;
}

void addStrokes(PaintController &c, int n) {
    QRandomGenerator random(7);
    const QSize size = c.image().size();
    for (int i = 0; i < n; ++i) {
        QPointF at(random.bounded(size.width()), random.bounded(size.height()));
        c.beginStroke(at);
        for (int k = 0; k < 20; ++k) {
            at += QPointF(random.bounded(21) - 10, random.bounded(21) - 10);
            c.extendStroke(at);
        }
        c.endStroke();
    }
}

} // namespace

int main(int argc, char **argv) {
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::load();
    QList<int> counts{0, 100, 1000};
    if (argc > 1) {
        counts.clear();
        for (const QString &n : QString::fromLatin1(argv[1]).split(u','))
            counts << n.toInt();
    }
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 9;
    const int moves = 60;

    QImageReader reader(QStringLiteral(":/images/tx_plan.jpg"));
    const QImage picture = reader.read();
    if (picture.isNull())
        die(QStringLiteral("the treatment-plan picture could not be read"));
    std::printf("picture %dx%d, view 1000x750, %d moves per round, medians of %d rounds\n", picture.width(),
                picture.height(), moves, rounds);

    for (int count : counts) {
        PaintController controller;
        controller.setImage(picture);
        controller.setMode(PaintMode::FreeStyle);
        addStrokes(controller, count);
        ImagePainter painter(&controller, QString(), false);
        painter.resize(1000, 750 + 60);
        painter.show();
        PaintCanvas *canvas = painter.canvas();
        BarePad bare;
        bare.resize(canvas->size());
        bare.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();

        std::vector<double> pad, base, ratio;
        for (int r = 0; r < rounds; ++r) {
            const double p = strokeMoves(canvas, moves);
            const double b = strokeMoves(&bare, moves);
            controller.undo(); // the pad keeps its number of strokes
            QCoreApplication::processEvents();
            pad.push_back(p);
            base.push_back(b);
            ratio.push_back(p / b);
        }
        std::printf("%5d strokes: one move %.3f ms, bare widget %.3f ms, ratio %.1f (goal: move <= 2 ms)\n", count,
                    median(pad), median(base), median(ratio));
    }
    return 0;
}
