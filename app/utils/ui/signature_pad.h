#pragma once

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>

namespace velmora {

// A pad on which a signature is drawn with the mouse, pen or finger. It records
// strokes whose width follows the speed of the hand (fast is thin), from 0.8 to
// 5 wide, on a light grey ground. Its picture is what it paints, one picture
// pixel per logical pixel (objectName "signaturePad" unless set otherwise),
// but for the words an empty pad shows at its top: that a signature is
// needed to save, which its accessible description says as well. A pointer
// draws on it, so it is no Tab stop; its form gives it its accessible name.
class SignaturePad : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinWidth = 0.8;
    static constexpr double kMaxWidth = 5.0;
    static QColor background() { return QColor::fromRgba(0xFFEEEEEE); }
    // What an empty pad says, on the pad and to assistive tools.
    static QString neededText();

    explicit SignaturePad(QWidget *parent = nullptr, QSize size = QSize(250, 100));

    // True while the pad holds no stroke.
    bool isEmpty() const { return _strokes.isEmpty(); }
    // Removes every stroke at once.
    void clear();
    int strokeCount() const { return int(_strokes.size()); }

    // The picture as painted: ground and strokes, at the pad's logical size.
    QImage toImage() const;
    // The same picture encoded as PNG.
    QByteArray toPng() const;

    // Adds a finished stroke through `points` (pad coordinates) as if drawn at an
    // even, moderate speed. For tools and tests.
    void addStroke(const QList<QPointF> &points);

    QSize sizeHint() const override { return _size; }
    QSize minimumSizeHint() const override { return _size; }

signals:
    void changed(); // a stroke was added or the pad was cleared

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;

private:
    struct Point {
        QPointF at;
        double width = 0;
    };
    using Stroke = QList<Point>;

    void beginStroke(const QPointF &at);
    void extendStroke(const QPointF &at);
    void endStroke();
    void paintStrokes(QPainter &painter) const;

    QSize _size;
    QList<Stroke> _strokes;
    bool _drawing = false;
    QElapsedTimer _clock;
    qint64 _lastTime = 0;
    double _lastWidth = 0;
};

// What a pad's clear button does: every stroke goes at once; nothing is stored.
inline void clearSignaturePad(SignaturePad *pad) {
    if (pad)
        pad->clear();
}

} // namespace velmora
