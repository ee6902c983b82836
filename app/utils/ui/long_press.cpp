/*
 * Watches one widget's mouse events through an event filter to report a left button held still. A
 * press starts a single-shot timer; moving too far, a double click, leaving the widget or hiding
 * it stops that timer. When the timer runs out, `_fired` is set and the callback gets the press
 * point. The release that follows is then swallowed, so the widget sees no click.
 */
#include "app/utils/ui/long_press.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace velmora {

namespace {
// The measure is the Manhattan distance from the press point: a move of (5, 4) counts as 9, which
// is over the limit and stops the hold.
constexpr int kSlackPx = 8; // a hand that trembles still holds
}

LongPress::LongPress(QWidget *target, std::function<void(QPoint)> onLongPress)
    : QObject(target), _target(target), _onLongPress(std::move(onLongPress)), _timer(this) {
    _timer.setSingleShot(true);
    _timer.setInterval(kHoldMs);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _fired = true;
        if (_onLongPress)
            _onLongPress(_pressedAt);
    });
    target->installEventFilter(this);
}

bool LongPress::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            // A new press clears any earlier long press before the hold starts again.
            _fired = false;
            _pressedAt = e->position().toPoint();
            _timer.start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (_timer.isActive() && (e->position().toPoint() - _pressedAt).manhattanLength() > kSlackPx)
            _timer.stop();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // Stopping here means a release before `kHoldMs` can never fire later.
        _timer.stop();
        if (_fired) {
            _fired = false;
            return true; // the long press took it: no click
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
    case QEvent::Leave:
    // A Leave after the timeout leaves `_fired` set, so that press's release is still kept from
    // the widget.
    case QEvent::Hide: _timer.stop(); break;
    default: break;
    }
    return false;
}

} // namespace velmora
