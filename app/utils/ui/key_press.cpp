/*
 * Turns plain key presses into button clicks. A small event-filter object, parented to the watched
 * widget, does this and is destroyed with that widget.
 */
#include "app/utils/ui/key_press.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace velmora {

namespace {

// A plain press of one of `keys` reaching `watched` presses `button`.
class KeyPress : public QObject {
public:
    KeyPress(QWidget *watched, QAbstractButton *button, QList<int> keys)
        : QObject(watched), _watched(watched), _button(button), _keys(std::move(keys)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != _watched || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked off so that the keypad's Enter counts. Any other modifier
        // leaves the key to other handlers.
        if (!_keys.contains(key->key()) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat() && _button && _button->isVisible() && _button->isEnabled())
            _button->click();
        // The key is consumed even when the button is hidden, disabled or gone, or the press is an
        // auto-repeat. Holding Enter therefore clicks only once.
        return true;
    }

private:
    QWidget *_watched;
    QPointer<QAbstractButton> _button;
    QList<int> _keys;
};

} // namespace

void pressOnEnter(QAbstractButton *button) {
    if (button)
        new KeyPress(button, button, {Qt::Key_Return, Qt::Key_Enter});
}

void pressOnEscape(QWidget *page, QAbstractButton *button) {
    if (page && button)
        new KeyPress(page, button, {Qt::Key_Escape});
}

} // namespace velmora
