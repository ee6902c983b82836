#pragma once
// The dialogs a test finds on screen, and the ones it leaves behind.

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QString>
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

} // namespace velmora::test
