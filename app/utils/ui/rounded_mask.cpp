/*
 * Keeps a window's corners cut to a rounded rectangle: keepRoundedMask gives the window a
 * RoundedMask as its child, which sets the mask at once and again on each resize or show of the
 * window.
 */
#include "app/utils/ui/rounded_mask.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace velmora {

namespace {

class RoundedMask : public QObject {
public:
    RoundedMask(QWidget *window, int radius) : QObject(window), _radius(radius) {
        window->installEventFilter(this);
        apply(window);
    }

protected:
    // The filter only watches, so the window still gets its own resize and show events.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            apply(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    // A window with no area gets no mask; the rounded path is flattened to a polygon of whole
    // pixels, because a region is made of whole pixels.
    void apply(QWidget *window) const {
        if (window->width() <= 0 || window->height() <= 0)
            return;
        QPainterPath path;
        path.addRoundedRect(QRectF(window->rect()), _radius, _radius);
        window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    int _radius;
};

} // namespace

void keepRoundedMask(QWidget *window, int radius) {
    if (window)
        new RoundedMask(window, radius);
}

} // namespace velmora
