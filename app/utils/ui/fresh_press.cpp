/*
 * Refuses presses on guarded widgets when they come as a double click, or within the double-click
 * interval of a press no guarded widget took. Presses on every watched widget share this run
 * state.
 */
#include "app/utils/ui/fresh_press.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace velmora {

void FreshPressGuard::watch(QWidget *widget, bool guarded) {
    if (!widget)
        return;
    widget->setProperty("freshPressGuarded", guarded);
    widget->installEventFilter(this);
}

bool FreshPressGuard::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const quint64 at = mouse->timestamp();
    const bool quick = _pressSeen && at - _lastPress <= quint64(QApplication::doubleClickInterval());
    const bool guarded = watched->property("freshPressGuarded").toBool();
    // With a 400 ms interval, say an unguarded Save is pressed at 1000 and the guarded Send at
    // 1200. 200 is within 400 and the last press was not taken, so Send refuses the press.
    const bool refuse = guarded && (event->type() == QEvent::MouseButtonDblClick || (quick && !_lastPressTaken));
    _pressSeen = true;
    _lastPress = at;
    _lastPressTaken = guarded && !refuse;
    return refuse || QObject::eventFilter(watched, event);
}

} // namespace velmora
