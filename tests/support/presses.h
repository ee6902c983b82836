#pragma once
// Long presses as a hand makes them, held exactly as long as the press
// detector of the widget counts.

#include "app/utils/ui/long_press.h"

#include <QPoint>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace velmora::test {

// The hold timer of the long-press detector watching `target`, if it has one.
inline QTimer *longPressTimer(QWidget *target) {
    const QList<LongPress *> presses = target->findChildren<LongPress *>(Qt::FindDirectChildrenOnly);
    return presses.isEmpty() ? nullptr : presses.last()->findChild<QTimer *>();
}

// Presses at `at`, holds until the detector has counted the hold out (and has
// acted on it), then lets go. False when nothing watches `target` or the hold
// never ended.
inline bool holdPress(QWidget *target, QPoint at) {
    QTimer *timer = longPressTimer(target);
    if (!timer)
        return false;
    QSignalSpy held(timer, &QTimer::timeout);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    const bool fired = held.wait(5000);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    return fired;
}

} // namespace velmora::test
