// The signature pad: strokes, clearing and its picture.
#include "app/utils/ui/signature_pad.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmora;

class TestSignaturePad : public QObject {
    Q_OBJECT

    static int darkPixels(const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    }

private slots:
    // Drawn with the mouse: not empty, its picture shows ink; clear empties it.
    void drawAndClear() {
        SignaturePad pad;
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        QCOMPARE(pad.size(), QSize(250, 100));
        QVERIFY(pad.isEmpty());
        QSignalSpy changed(&pad, &SignaturePad::changed);

        QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(20, 50));
        for (int x = 30; x <= 200; x += 10) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 50 + (x % 20) - 10), pad.mapToGlobal(QPointF(x, 50)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&pad, &move);
            QTest::qWait(2);
        }
        QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(200, 50));
        QVERIFY(!pad.isEmpty());
        QCOMPARE(pad.strokeCount(), 1);
        QVERIFY(changed.count() >= 1);
        QVERIFY(darkPixels(pad.toImage()) > 100);

        pad.clear();
        QVERIFY(pad.isEmpty());
        QCOMPARE(darkPixels(pad.toImage()), 0);
        // What is on screen is the picture: the grey ground only.
        QCOMPARE(pad.grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(125, 50), 0xFFEEEEEEu);
    }

    // The picture is a PNG at the pad's logical size, whatever the screen's scale.
    void pictureIsPngAtLogicalSize() {
        SignaturePad pad(nullptr, QSize(250, 100));
        pad.addStroke({{10, 10}, {240, 90}});
        const QByteArray png = pad.toPng();
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage back;
        QVERIFY(back.loadFromData(png, "PNG"));
        QCOMPARE(back.size(), QSize(250, 100));
        QCOMPARE(back.pixel(240, 10), 0xFFEEEEEEu); // the ground away from the stroke
        QVERIFY(darkPixels(back) > 0);
    }

    // Very fast and very slow strokes stay between the thinnest and widest line.
    void strokeWidthBounds() {
        for (int pause : {0, 60}) {
            SignaturePad pad;
            pad.show();
            QVERIFY(QTest::qWaitForWindowExposed(&pad));
            QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(5, 50));
            for (int x = 5; x <= 245; x += pause ? 2 : 120) {
                QMouseEvent move(QEvent::MouseMove, QPointF(x, 50), pad.mapToGlobal(QPointF(x, 50)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&pad, &move);
                if (pause)
                    QTest::qWait(pause / 10);
            }
            QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(245, 50));
            const QImage image = pad.toImage();
            int tallest = 0;
            for (int x = 20; x < 230; ++x) {
                int ink = 0;
                for (int y = 0; y < 100; ++y)
                    ink += qGray(image.pixel(x, y)) < 200;
                tallest = std::max(tallest, ink);
            }
            QVERIFY2(tallest >= 1 && tallest <= 6, qPrintable(QString::number(tallest)));
        }
    }
};

QTEST_MAIN(TestSignaturePad)
#include "test_signature_pad.moc"
