#include "app/utils/ui/keyboard_inside.h"

#include "app/utils/ui/focus_ring.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace velmora {

const char *const kClosesDialog = "closesDialog";

namespace {

// The dialogs shown with the guard below, the latest last.
QList<QPointer<QWidget>> &shownDialogs() {
    static QList<QPointer<QWidget>> dialogs;
    return dialogs;
}

// A control that takes what is typed or chosen, and acts on nothing by itself.
bool isField(const QWidget *w) {
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QComboBox *>(w);
}

// `widget` belongs to `dialog`: its parents, across windows, lead there.
bool belongsTo(const QWidget *widget, const QWidget *dialog) {
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == dialog)
            return true;
    return false;
}

class KeyboardInside : public QObject {
    Q_DISABLE_COPY_MOVE(KeyboardInside)

public:
    explicit KeyboardInside(QWidget *dialog) : QObject(dialog), _dialog(dialog) {
        dialog->installEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~KeyboardInside() override { forget(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == _dialog) {
            if (event->type() == QEvent::Show)
                opened();
            else if (event->type() == QEvent::Hide)
                closed();
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: break;
        default: return false;
        }
        if (!watched->isWidgetType() || !holdsKeyboard())
            return false;
        auto *receiver = static_cast<QWidget *>(watched);
        if (belongsTo(receiver, _dialog))
            return false;
        if (QApplication::activePopupWidget())
            return false; // an open drop-down has the keyboard
        if (QWidget *modal = QApplication::activeModalWidget(); modal && !belongsTo(modal, _dialog))
            return false; // another modal window is in charge
        // Aimed behind the dialog: the dialog takes it, and the focus with it.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            _dialog->activateWindow();
            QWidget *target = _dialog->focusWidget();
            if (!target || !belongsTo(target, _dialog))
                target = _dialog;
            QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                ushort(key->count()));
            QCoreApplication::sendEvent(target, &forwarded);
        }
        event->accept();
        return true;
    }

private:
    bool holdsKeyboard() const {
        QList<QPointer<QWidget>> &dialogs = shownDialogs();
        dialogs.removeAll(QPointer<QWidget>());
        return _dialog && _dialog->isVisible() && !dialogs.isEmpty() && dialogs.last() == _dialog;
    }

    void opened() {
        forget();
        shownDialogs().append(_dialog);
        // The control that opened it, for the keyboard to go back to.
        if (QWidget *opener = QApplication::focusWidget(); opener && !belongsTo(opener, _dialog))
            _opener = opener;
        if (_dialog->windowType() != Qt::Popup) { // a popup takes the keyboard by itself
            // Once its window stands: a window not yet shown is not activated.
            QTimer::singleShot(0, _dialog, [dialog = _dialog] {
                if (dialog && dialog->isVisible() && QApplication::activeWindow() != dialog) {
                    dialog->raise();
                    dialog->activateWindow();
                }
            });
        }
        QWidget *focused = _dialog->focusWidget();
        if (focused && belongsTo(focused, _dialog))
            return;
        // A control where the first key changes nothing: the first field, else
        // the action that closes the dialog, else the first control the Tab
        // key reaches; the dialog itself without one, so that Escape still
        // reaches it. (A button of the body first in the chain, such as a type
        // switch, would act on the first Space.)
        QWidget *first = nullptr;
        QWidget *closing = nullptr;
        for (QWidget *w = _dialog->nextInFocusChain(); w && w != _dialog; w = w->nextInFocusChain()) {
            if (w->window() != _dialog || !w->isVisibleTo(_dialog) || !w->isEnabled() ||
                !(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (isField(w)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
            if (!first)
                first = w;
            if (!closing && w->property(kClosesDialog).toBool())
                closing = w;
        }
        if (QWidget *w = closing ? closing : first)
            w->setFocus(Qt::TabFocusReason);
        else
            _dialog->setFocus(Qt::OtherFocusReason);
    }

    // The keyboard goes back to the window the dialog stood over, as a window
    // manager would give it (without one, it would go nowhere), and there to
    // the control that opened the dialog, while that is still shown.
    void closed() {
        forget();
        if (!_dialog || !_dialog->parentWidget())
            return;
        QWidget *under = _dialog->parentWidget()->window();
        QWidget *active = QApplication::activeWindow();
        if (_dialog->windowType() != Qt::Popup && under && under->isVisible() && (!active || active == _dialog))
            under->activateWindow();
        if (QWidget *opener = _opener.data();
            opener && opener->isVisible() && opener->isEnabled() && opener->window() != _dialog)
            opener->setFocus(Qt::OtherFocusReason);
        _opener = nullptr;
    }

    void forget() { shownDialogs().removeAll(_dialog); }

    QPointer<QWidget> _dialog;
    QPointer<QWidget> _opener;
};

} // namespace

void keepKeyboardInside(QWidget *dialog) {
    installFocusRing();
    if (dialog)
        new KeyboardInside(dialog);
}

} // namespace velmora
