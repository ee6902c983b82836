#pragma once
// The dialogs a test finds on screen, and the ones it leaves behind.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace velmora::test {

// The visible top-level dialogs named `name`.
inline QList<QDialog *> openDialogs(const QString &name) {
    QList<QDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == name)
            out << d;
    return out;
}

// The visible top-level dialog named `name`, if any.
inline QDialog *shownDialog(const QString &name) {
    const QList<QDialog *> shown = openDialogs(name);
    return shown.isEmpty() ? nullptr : shown.first();
}

// After a case: the dialogs it left open close, and what waits for deletion goes.
inline void closeAllDialogs() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// For cleanupTestCase of a test whose last case may leave a notice counting
// down: the dialogs close and the event loop runs until the timers kept by the
// application have fired, so that no coroutine waiting on one is left
// suspended when the program ends. Gives up after `limitMs`.
inline void finishPendingWork(int limitMs = 15000) {
    closeAllDialogs();
    const auto busy = [] {
        for (QTimer *t : QCoreApplication::instance()->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
            if (t->isActive())
                return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (busy() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace velmora::test
