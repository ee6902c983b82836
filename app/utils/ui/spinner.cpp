/*
 * Draws an arc that steps round on a timer that runs only while the spinner is shown.
 */
#include "app/utils/ui/spinner.h"

#include "app/utils/app_colors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

namespace velmora {

Spinner::Spinner(QWidget *parent, QColor color)
    : QWidget(parent), _color(color.isValid() ? color : AppColors::mainColor()) {
    setObjectName(QStringLiteral("spinner"));
    setMinimumSize(24, 24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    // The pen is a tenth of the side but at least 3, and the box shrinks by half a pen so the
    // stroke stays inside: a 40-pixel side gives pen 4 and a 36-pixel box.
    const qreal pen = qMax(3.0, side / 10.0);
    QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    box.adjust(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QPen arcPen(_color, pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arcPen);
    // A quarter-circle-and-a-bit arc that turns; angles in 1/16 degree.
    p.drawArc(box, -_angle * 16, 100 * 16);
}

void Spinner::timerEvent(QTimerEvent *event) {
    if (event->timerId() != _timer) {
        QWidget::timerEvent(event);
        return;
    }
    // 12 degrees every 30 ms, a full turn in 30 ticks.
    _angle = (_angle + 12) % 360;
    update();
}

void Spinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // _timer 0 means no timer, so showing again does not start a second one.
    if (!_timer)
        _timer = startTimer(30);
}

void Spinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (_timer) {
        // No ticks while hidden; the next show starts a new timer.
        killTimer(_timer);
        _timer = 0;
    }
}

} // namespace velmora
