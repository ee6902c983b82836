#include "app/utils/ui/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace velmora {

namespace {

class FocusReturn : public QObject {
public:
    explicit FocusReturn(QWidget *control) : QObject(control), _control(control) {
        control->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (_had && !_fell && (!now || now->window() == _control->window())) {
                _fell = true;
                _fellTo = now;
            }
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != _control)
            return false;
        if (event->type() == QEvent::Hide) {
            // The focus of its window, also while a dialog over it has the keyboard.
            QWidget *focused = _control->window()->focusWidget();
            if (focused && (focused == _control || _control->isAncestorOf(focused))) {
                _had = focused;
                _fell = false;
                _fellTo = nullptr;
            }
        } else if (event->type() == QEvent::Show && _had) {
            QWidget *had = _had;
            _had = nullptr;
            const bool stayed = !_fell || QApplication::focusWidget() == _fellTo.data();
            if (stayed && had->isVisible() && had->isEnabled())
                had->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    QWidget *_control;
    QPointer<QWidget> _had;    // where the focus was when the control hid
    bool _fell = false;        // the focus has moved since
    QPointer<QWidget> _fellTo; // where it went first
};

} // namespace

void returnFocusAfterHide(QWidget *control) {
    if (control)
        new FocusReturn(control);
}

} // namespace velmora
