// The drawing layer on offscreen widgets: each tool drawn with the mouse on a
// fixed canvas and read back from the rendered picture; undo, clear, fill,
// text, the controls, zoom, and the render at the picture's own size.
#include "app/utils/drawing/image_painter.h"
#include "app/utils/drawing/paint_canvas.h"
#include "engine/utils/drawing/paint_controller.h"
#include "engine/utils/ui/fonts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace velmora;

namespace {

// The controller's starting colour, checked in defaults(). The shape tests draw with it and look
// for it in the rendered pixels.
const QColor kRed(0xF4, 0x43, 0x36);

// Compares channel by channel, so antialiased edges still count. Red (244, 67, 54) against white
// (255, 255, 255) differs by 188 in green, far past the default 40, so a white pixel never passes.
bool near(QColor a, QColor b, int tolerance = 40) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Opaque white, so any pixel near kRed afterwards can only come from a drawn item.
QImage whitePicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Needs at least one point. It presses at the first point, moves through every later point
// including the last, and releases at the last. Two equal points make a press and release with no
// travel.
void drag(QWidget *w, const QList<QPoint> &points) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(w, points[i]);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, points.last());
}

using Probe = QPair<QPoint, bool>; // a pixel, and whether it must be painted red

} // namespace

// Lets PaintMode be a data column of tools(); QFETCH needs the type registered.
Q_DECLARE_METATYPE(PaintMode)

class TestDrawing : public QObject {
    Q_OBJECT
    std::unique_ptr<PaintController> _controller;
    std::unique_ptr<PaintCanvas> _canvas;

private slots:
    // Loads the program's fonts once for the whole run, before the text test renders any.
    void initTestCase() { fonts::load(); }

    // A 200 x 100 picture on a 200 x 100 canvas: one screen pixel is one picture pixel.
    void init() {
        _controller = std::make_unique<PaintController>();
        _controller->setImage(whitePicture(200, 100));
        _canvas = std::make_unique<PaintCanvas>(_controller.get());
        _canvas->resize(200, 100);
        _canvas->show();
        // The canvas must be exposed at its real size before fitScale means anything. A scale of 1
        // is what lets the probes name picture pixels by screen position.
        QVERIFY(QTest::qWaitForWindowExposed(_canvas.get()));
        QCOMPARE(_canvas->fitScale(), 1.0);
    }
    void cleanup() {
        // The canvas was built on the controller, so it goes first and never outlives it.
        _canvas.reset();
        _controller.reset();
    }

    void defaults() {
        PaintController c;
        QCOMPARE(c.mode(), PaintMode::FreeStyle);
        QCOMPARE(c.color(), kRed);
        QCOMPARE(c.strokeWidth(), 4);
        QVERIFY(!c.fill());
        QVERIFY(c.renderImage().isNull()); // nothing to render before the picture
        // waitFor runs the render task to its end here; with no picture the PNG bytes are empty.
        QVERIFY(QCoro::waitFor(c.renderPng()).isEmpty());
        QStringList labels;
        for (PaintMode m : paintModes())
            labels << paintModeLabel(m);
        // The labels come back in paintModes() order, so this also fixes the order of the modes.
        QCOMPARE(labels,
                 (QStringList{"None / Zoom", "Line", "Rectangle", "Drawing", "Circle", "Arrow", "Dash line", "Text"}));
        QCOMPARE(paintColors().size(), 14);
    }

    void tools_data() {
        QTest::addColumn<PaintMode>("mode");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<QList<Probe>>("probes");
        // Three points on one straight line. From (20, 20) to (180, 80) the slope is 60/160, so at
        // x = 60 the line is at y = 35, which the line row probes. The rectangle rows find edges
        // at x = 20 and y = 80.
        const QList<QPoint> diagonal{{20, 20}, {100, 50}, {180, 80}};
        QTest::newRow("line") << PaintMode::Line << false << diagonal
                              << QList<Probe>{{{100, 50}, true}, {{60, 35}, true}, {{100, 20}, false}};
        QTest::newRow("rectangle") << PaintMode::Rectangle << false << diagonal
                                   << QList<Probe>{{{20, 50}, true}, {{100, 80}, true}, {{100, 50}, false}};
        QTest::newRow("rectangle filled") << PaintMode::Rectangle << true << diagonal
                                          << QList<Probe>{{{20, 50}, true}, {{100, 50}, true}, {{190, 50}, false}};
        // The press is at the centre and the release 30 pixels to the right. The rim passes (130,
        // 50) and (100, 20), and the centre stays white unless the shape is filled.
        QTest::newRow("circle") << PaintMode::Circle << false << QList<QPoint>{{100, 50}, {130, 50}}
                                << QList<Probe>{{{130, 50}, true}, {{100, 20}, true}, {{100, 50}, false}};
        QTest::newRow("circle filled") << PaintMode::Circle << true << QList<QPoint>{{100, 50}, {130, 50}}
                                       << QList<Probe>{{{100, 50}, true}, {{160, 50}, false}};
        // A zigzag. (100, 79) sits one pixel inside the bottom corner at (100, 80), and (60, 70)
        // lies between two strokes.
        QTest::newRow("free hand") << PaintMode::FreeStyle << false
                                   << QList<QPoint>{{20, 80}, {60, 20}, {100, 80}, {140, 20}}
                                   << QList<Probe>{{{60, 20}, true}, {{100, 79}, true}, {{60, 70}, false}};
        QTest::newRow("fill ignored for a line")
            << PaintMode::Line << true << diagonal << QList<Probe>{{{100, 50}, true}, {{100, 80}, false}};
        // The shaft runs along y = 50. (174, 52) lies inside the head just before the tip, and
        // (100, 56) is 6 pixels below the shaft, beyond its width of 4.
        QTest::newRow("arrow") << PaintMode::Arrow << false << QList<QPoint>{{20, 50}, {180, 50}}
                               << QList<Probe>{{{100, 50}, true}, {{174, 52}, true}, {{100, 56}, false}};
    }
    // Each tool makes one item of its own kind, drawn where the mouse went.
    void tools() {
        QFETCH(PaintMode, mode);
        QFETCH(bool, fill);
        QFETCH(QList<QPoint>, path);
        QFETCH(QList<Probe>, probes);
        _controller->setMode(mode);
        _controller->setFill(fill);
        drag(_canvas.get(), path);
        QCOMPARE(_controller->items().size(), 1);
        const PaintItem &item = _controller->items().first();
        QCOMPARE(item.mode, mode);
        QCOMPARE(item.color, kRed);
        QCOMPARE(item.width, 4.0);
        // Once the button is released nothing may stay half drawn; the shape must already be among
        // the items.
        QVERIFY(!_controller->pending());
        const QImage out = _controller->renderImage();
        QCOMPARE(out.size(), QSize(200, 100));
        // Each probe must be red exactly when expected; the failure message gives the pixel's
        // actual colour.
        for (const Probe &p : probes)
            QVERIFY2(near(out.pixelColor(p.first), kRed) == p.second,
                     qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                    .arg(p.first.x())
                                    .arg(p.first.y())
                                    .arg(out.pixelColor(p.first).name())));
    }

    // A dashed line has paint and gaps along it; a solid one has no gaps.
    void dashLine() {
        _controller->setMode(PaintMode::DashLine);
        drag(_canvas.get(), {{10, 50}, {190, 50}});
        QCOMPARE(_controller->items().size(), 1);
        const QImage out = _controller->renderImage();
        int painted = 0, gaps = 0;
        // Scans 176 pixels of the line, a little inside both ends. More than 40 of each kind rules
        // out both a solid line and one hardly drawn at all.
        for (int x = 12; x < 188; ++x)
            (near(out.pixelColor(x, 50), kRed) ? painted : gaps)++;
        QVERIFY2(painted > 40 && gaps > 40, qPrintable(QStringLiteral("%1 painted, %2 gaps").arg(painted).arg(gaps)));
    }

    // "None / Zoom" draws nothing; a click without movement draws no shape.
    void nothingDrawn() {
        // None pans or zooms instead of drawing, so this drag must add no item.
        _controller->setMode(PaintMode::None);
        drag(_canvas.get(), {{20, 20}, {150, 80}});
        _controller->setMode(PaintMode::Rectangle);
        // Press and release at one point: a rectangle with no size, which must not be kept.
        drag(_canvas.get(), {{50, 50}, {50, 50}});
        QVERIFY(_controller->items().isEmpty());
        QCOMPARE(_controller->renderImage().pixelColor(50, 50), QColor(Qt::white));
    }

    // Text opens an entry closed with "Done"; an empty entry adds nothing.
    void text() {
        _controller->setMode(PaintMode::Text);
        // Opaque black, because the count below wants lightness under 80. The default red has
        // lightness (244 + 54) / 2 = 149 and would never count.
        _controller->setColor(QColor(0xFF000000));
        QTest::mouseClick(_canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(_canvas->isEnteringText());
        auto *field = _canvas->findChild<QLineEdit *>("paintTextField");
        QTest::keyClicks(field, "MM");
        _canvas->findChild<QPushButton *>("paintTextDone")->click();
        QVERIFY(!_canvas->isEnteringText());
        QCOMPARE(_controller->items().size(), 1);
        QCOMPARE(_controller->items().first().text, QStringLiteral("MM"));
        QCOMPARE(_controller->items().first().mode, PaintMode::Text);
        const QImage out = _controller->renderImage();
        int dark = 0;
        // Looks in a 50 by 30 area starting at the click point, where the text must appear.
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 60; ++x)
                dark += out.pixelColor(x, y).lightness() < 80;
        QVERIFY2(dark > 30, qPrintable(QString::number(dark)));

        // A fresh click opens a new entry even after one was committed.
        QTest::mouseClick(_canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
        QVERIFY(_canvas->isEnteringText());
        _canvas->findChild<QPushButton *>("paintTextDone")->click();
        QCOMPARE(_controller->items().size(), 1);
    }

    // Undo takes the last item; Clear All Progress takes every one; both through the control bar.
    void undoAndClear() {
        // The control bar works on the test's own controller, so its buttons act on what the
        // canvas drew.
        ImagePainter painter(_controller.get(), QString());
        painter.resize(600, 400);
        painter.show();
        auto *undo = painter.findChild<QToolButton *>("paintUndo");
        auto *clear = painter.findChild<QToolButton *>("paintClear");
        QVERIFY(!undo->isEnabled());
        QCOMPARE(clear->text(), QStringLiteral("Clear All Progress"));
        // Draws three items in the order Line, Rectangle, Circle. Undo must then remove the Circle
        // and leave the Rectangle last.
        for (PaintMode m : {PaintMode::Line, PaintMode::Rectangle, PaintMode::Circle}) {
            _controller->setMode(m);
            drag(_canvas.get(), {{20, 20}, {60, 40}});
        }
        QCOMPARE(_controller->items().size(), 3);
        QVERIFY(undo->isEnabled());
        undo->click();
        QCOMPARE(_controller->items().size(), 2);
        QCOMPARE(_controller->items().last().mode, PaintMode::Rectangle);
        clear->click();
        QVERIFY(_controller->items().isEmpty());
        QVERIFY(!undo->isEnabled());
        // With every item gone, the render is the bare picture. The picture is converted to
        // premultiplied ARGB32 so both sides of the comparison share one format.
        QCOMPARE(_controller->renderImage(), _controller->image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // The control bar's menus set the mode, the colour and the width (2 to 40, even).
    void controls() {
        ImagePainter painter(_controller.get(), QString());
        painter.show();
        // Each mode's action is named after the mode; triggering it also relabels the mode button.
        painter.findChild<QAction *>("paintMode_Circle")->trigger();
        QCOMPARE(_controller->mode(), PaintMode::Circle);
        QCOMPARE(painter.findChild<QToolButton *>("paintMode")->text(), QStringLiteral("Circle"));
        painter.findChild<QAction *>("paintColor_Blue accent")->trigger();
        QCOMPARE(_controller->color(), QColor(0x44, 0x8A, 0xFF));
        auto *slider = painter.findChild<QSlider *>("paintBrushSlider");
        QCOMPARE(slider->minimum(), 2);
        QCOMPARE(slider->maximum(), 40);
        // An odd slider value becomes an even width: 17 gives 18, which the brush button also
        // shows.
        slider->setValue(17);
        QCOMPARE(_controller->strokeWidth(), 18);
        QCOMPARE(painter.findChild<QToolButton *>("paintBrush")->text(), QStringLiteral("Size 18"));
        // The slider clamps 60 to its maximum, so the width stops at 40.
        slider->setValue(60);
        QCOMPARE(_controller->strokeWidth(), 40);
        painter.findChild<QToolButton *>("paintFill")->click();
        QVERIFY(_controller->fill());
        QStringList modeMenu;
        // Actions without text are skipped; the eight left match the eight labels in defaults().
        for (QAction *a : painter.findChild<QMenu *>("paintModeMenu")->actions())
            if (!a->text().isEmpty())
                modeMenu << a->text();
        QCOMPARE(modeMenu.size(), 8);
    }

    // Zooming in enlarges the picture under the pointer; strokes drawn then land where the pointer is.
    void zoomAndPan() {
        // Zooming keeps the picture point under the given position in place. At the fitted scale
        // of 1, that point is (50, 25) itself.
        _canvas->zoomBy(2, QPointF(50, 25));
        QCOMPARE(_canvas->zoom(), 2.0);
        QCOMPARE(_canvas->toImage(QPointF(50, 25)), QPointF(50, 25));
        _controller->setMode(PaintMode::Line);
        drag(_canvas.get(), {{50, 25}, {70, 25}});
        // The 20 screen pixels dragged are 10 picture pixels at zoom 2, so the line ends at x = 50
        // + 10 = 60.
        QCOMPARE(_controller->items().first().points.last(), QPointF(60, 25));
        QCOMPARE(_controller->items().first().width, 4.0); // the chosen width at the fitted size
        _controller->setMode(PaintMode::None);
        // With no tool a drag pans: the picture point under (100, 50) must be under (120, 50)
        // after a 20-pixel drag.
        const QPointF before = _canvas->toImage(QPointF(100, 50));
        drag(_canvas.get(), {{100, 50}, {120, 50}});
        QCOMPARE(_canvas->toImage(QPointF(120, 50)), before);
        // Zooming by 0.1 would give 0.2, below the fitted picture.
        _canvas->zoomBy(0.1, QPointF(0, 0));
        QCOMPARE(_canvas->zoom(), 1.0); // never smaller than the fitted picture
    }

    // The view keeps the picture and the finished items drawn: after strokes,
    // an undo, a zoom and a pan it shows exactly what painting everything
    // afresh shows, and a move of a stroke repaints only around the new segment.
    void viewMatchesAFreshPainting() {
        // The colour changes with both x and y, so any shift or scaling error in the view changes
        // pixels.
        QImage picture(400, 200, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x % 256, y, (x + y) % 256));
        _controller->setImage(picture); // shown at half its size
        // The reference: a white background, then the picture and every item through the canvas's
        // own picture-to-view transform. The items are clipped to the picture, and everything is
        // drawn at the canvas's device pixel ratio.
        auto fresh = [this] {
            QImage out(_canvas->size() * _canvas->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(_canvas->devicePixelRatioF());
            out.fill(Qt::white);
            QPainter p(&out);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.setTransform(_canvas->imageToView());
            p.drawImage(QPointF(0, 0), _controller->image());
            p.setClipRect(QRectF(QPointF(0, 0), QSizeF(_controller->image().size())));
            for (const PaintItem &item : _controller->items())
                PaintController::paintItem(p, item);
            p.end();
            return out.convertToFormat(QImage::Format_RGB32);
        };
        // What the canvas actually paints, grabbed in the same format for comparison.
        auto shown = [this] { return _canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        drag(_canvas.get(), {{20, 80}, {60, 20}, {100, 80}});
        _controller->setMode(PaintMode::Rectangle);
        drag(_canvas.get(), {{30, 30}, {90, 70}});
        _controller->setMode(PaintMode::Circle);
        drag(_canvas.get(), {{150, 50}, {170, 50}});
        QCOMPARE(shown(), fresh());
        _controller->undo();
        QCOMPARE(shown(), fresh());
        _canvas->zoomBy(2, QPointF(100, 50));
        QCOMPARE(shown(), fresh());
        _controller->setMode(PaintMode::FreeStyle);
        drag(_canvas.get(), {{40, 40}, {80, 60}});
        QCOMPARE(shown(), fresh());
        _controller->setMode(PaintMode::None);
        drag(_canvas.get(), {{100, 50}, {130, 60}}); // a pan
        QCOMPARE(shown(), fresh());

        // The repainted areas while a free-hand stroke moves.
        struct PaintSpy : QObject {
            QList<QRect> areas;
            // Returns false so each paint event still reaches the canvas; only its rectangle is
            // noted.
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::Paint)
                    areas << static_cast<QPaintEvent *>(e)->rect();
                return false;
            }
        } spy;
        _controller->setMode(PaintMode::FreeStyle);
        // The press and first move are handled before the spy is installed, so only the repaint
        // from the next move is recorded.
        QTest::mousePress(_canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QTest::mouseMove(_canvas.get(), QPoint(52, 51));
        QCoreApplication::processEvents();
        _canvas->installEventFilter(&spy);
        QTest::mouseMove(_canvas.get(), QPoint(55, 52));
        QCoreApplication::processEvents();
        _canvas->removeEventFilter(&spy);
        QTest::mouseRelease(_canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(55, 52));
        QVERIFY(!spy.areas.isEmpty());
        // Every repainted area must be small and hold (54, 52), a point on the segment from (52,
        // 51) to (55, 52). This shows the whole view was not redrawn.
        for (const QRect &r : std::as_const(spy.areas))
            QVERIFY2(r.width() < 40 && r.height() < 40 && r.contains(QPoint(54, 52)),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        // After release, the finished stroke must look the same as in a full repaint.
        QCOMPARE(shown(), fresh());
    }

    // The result has the picture's own size whatever the size shown; the stroke keeps its place and look.
    void rendersAtPictureSize() {
        PaintController controller;
        controller.setImage(whitePicture(1600, 1200));
        PaintCanvas canvas(&controller);
        canvas.resize(400, 300);
        canvas.show();
        // 1600 by 1200 fitted into 400 by 300 gives a scale of 400 / 1600 = 0.25.
        QCOMPARE(canvas.fitScale(), 0.25);
        controller.setMode(PaintMode::Line);
        // In picture pixels the line runs from (400, 600) to (1200, 600); (800, 600) is its
        // middle.
        drag(&canvas, {{100, 150}, {300, 150}});
        const QByteArray png = QCoro::waitFor(controller.renderPng());
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage out = QImage::fromData(png, "PNG");
        QCOMPARE(out.size(), QSize(1600, 1200));
        // The 16-pixel stroke spans about y = 592 to 608, so 606 must be red and 612 not.
        QVERIFY(near(out.pixelColor(800, 600), kRed));
        QVERIFY(near(out.pixelColor(800, 606), kRed)); // 4 screen pixels = 16 picture pixels
        QVERIFY(!near(out.pixelColor(800, 612), kRed));
    }

    // The layer shows a spinner until the real chart picture is decoded.
    void loadsThePicture() {
        PaintController controller;
        ImagePainter painter(&controller, QStringLiteral(":/images/tx_plan.jpg"));
        painter.resize(825, 700);
        painter.show();
        // Loading is asynchronous: right after show there is no picture yet and the canvas stays
        // hidden.
        QVERIFY(!controller.hasImage());
        QVERIFY(!painter.canvas()->isVisible());
        // QTRY_VERIFY keeps the event loop running until the decode lands or its timeout passes.
        QTRY_VERIFY(controller.hasImage());
        QTRY_VERIFY(painter.canvas()->isVisible());
        QCOMPARE(controller.image().size(), QSize(1600, 1200));
        QVERIFY(!painter.failed());

        // A picture that cannot be found ends in the failed state, neither loaded nor still
        // loading.
        PaintController broken;
        ImagePainter missing(&broken, QStringLiteral(":/images/no_such_picture.jpg"));
        QTRY_VERIFY(missing.failed());
        QVERIFY(!broken.hasImage() && !broken.isLoading());
    }
};

QTEST_MAIN(TestDrawing)
#include "test_drawing.moc"
