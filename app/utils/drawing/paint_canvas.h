#pragma once

#include "engine/utils/drawing/paint_controller.h"

#include <QPointer>
#include <QTransform>
#include <QWidget>

class QFrame;
class QLineEdit;
class QPushButton;

namespace velmora {

// Shows a controller's picture scaled to fit, with its items over it, and turns
// the mouse into strokes of the current tool. The wheel zooms (when zooming is
// enabled); in "None / Zoom" mode a drag moves the picture. In "Text" mode a
// click opens a text entry ("paintTextField") closed with "Done". A double
// click in "None / Zoom" mode shows the whole picture again.
//
// The picture and the finished items are kept drawn at the view's size and
// zoom, so that a move of the stroke in progress repaints only the area it
// touched, with that stroke alone painted over the kept image.
class PaintCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxZoom = 6;

    explicit PaintCanvas(PaintController *controller, QWidget *parent = nullptr);

    void setZoomEnabled(bool enabled) { _zoomEnabled = enabled; }
    double zoom() const { return _zoom; }
    // Zooms by `factor` keeping the picture point under `anchor` in place.
    void zoomBy(double factor, QPointF anchor);
    void resetView();

    // Screen pixels per picture pixel with the picture fitted, before zooming.
    double fitScale() const;
    // Picture pixels to widget pixels and back.
    QTransform imageToView() const;
    QPointF toImage(QPointF viewPoint) const;
    QRectF pictureRect() const; // where the picture stands, in widget pixels

    bool isEnteringText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openTextEntry(QPointF imagePoint);
    void finishTextEntry();
    void closeTextEntry();
    void clampPan();
    QPointF clampToPicture(QPointF imagePoint) const;
    void dropCache() { _cacheValid = false; }
    void updateCache();

    PaintController *_controller;
    bool _zoomEnabled = true;
    double _zoom = 1;
    QPointF _pan;
    bool _panning = false;
    QPointF _panFrom;
    QFrame *_textPanel = nullptr;
    QLineEdit *_textField = nullptr;
    QPointF _textAt;
    double _textScale = 1;
    QImage _cache; // the picture and the finished items, as the view shows them
    bool _cacheValid = false;
    qsizetype _cacheItems = 0;
    quint64 _cacheGeneration = 0;
};

} // namespace velmora
