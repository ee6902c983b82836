/*
 * Keeps a stack of full-window pages in a QStackedWidget, where the last widget added is the top
 * and is the one shown. push, pop, replace and replaceAll each add or remove at that end and then
 * emit topChanged with the new top. Before a push, the widget holding focus on the page below is
 * stored in _focusOf under that page, and pop gives the focus back to it. A file-level pointer
 * holds the most recently constructed navigator for instance() and leave().
 */
#include "app/utils/navigator.h"

#include "app/utils/ui/focus_ring.h"

#include <QApplication>

namespace velmora {

namespace {
// A QPointer goes null when the navigator is destroyed, so instance() then returns nullptr rather
// than a dangling pointer.
QPointer<Navigator> g_instance;
}

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    g_instance = this;
    installFocusRing();
}

Navigator *Navigator::instance() { return g_instance.data(); }

QWidget *Navigator::top() const { return count() ? widget(count() - 1) : nullptr; }

void Navigator::push(QWidget *page) {
    if (QWidget *below = top()) {
        QWidget *focused = QApplication::focusWidget();
        // When the focus is outside the page below, or nothing has it, any older entry is dropped
        // so pop restores nothing stale.
        if (focused && below->isAncestorOf(focused))
            _focusOf.insert(below, focused);
        else
            _focusOf.remove(below);
    }
    addWidget(page);
    setCurrentWidget(page);
    emit topChanged(page);
}

void Navigator::pop() {
    QWidget *page = top();
    if (!page)
        return;
    // Removed before deleteLater, so top() already sees the page below; the page itself is deleted
    // later from the event loop.
    removeWidget(page);
    _focusOf.remove(page);
    page->deleteLater();
    if (QWidget *t = top()) {
        setCurrentWidget(t);
        // take() also drops the entry; the QPointer is null if the focused widget was deleted
        // meanwhile.
        if (QWidget *focused = _focusOf.take(t).data(); focused && focused->isVisible() && focused->isEnabled())
            focused->setFocus(Qt::OtherFocusReason);
    }
    emit topChanged(top());
}

void Navigator::replace(QWidget *page) {
    QWidget *old = top();
    // The new page is added and made current before the old one is removed, so the old one is no
    // longer current when it goes.
    addWidget(page);
    setCurrentWidget(page);
    if (old) {
        removeWidget(old);
        _focusOf.remove(old);
        old->deleteLater();
    }
    emit topChanged(page);
}

bool Navigator::showSignInPage() {
    if (!_signInPage)
        return false;
    replaceAll(_signInPage());
    return true;
}

bool Navigator::showPatientList() {
    if (!_patientList)
        return false;
    _patientList(*this);
    return true;
}

void Navigator::replaceAll(QWidget *page) {
    addWidget(page);
    setCurrentWidget(page);
    // Index 0 is removed until only the new page, added last, remains: with three old pages, index
    // 0 is removed three times.
    while (count() > 1) {
        QWidget *w = widget(0);
        removeWidget(w);
        _focusOf.remove(w);
        w->deleteLater();
    }
    emit topChanged(page);
}

void Navigator::leave(QWidget *page) {
    Navigator *navigator = instance();
    if (navigator && navigator->top() == page)
        navigator->pop();
    else
        page->close();
}

} // namespace velmora
