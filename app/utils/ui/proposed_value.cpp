#include "app/utils/ui/proposed_value.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QObject>
#include <utility>

namespace velmora {

namespace {

class ProposedValue : public QObject {
public:
    explicit ProposedValue(QLineEdit *field) : QObject(field), _field(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != _field)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::MiddleButton)
                return middlePress();
            if (mouse->button() != Qt::LeftButton)
                return false;
            // The press would put the cursor where it landed, after the focus
            // came: the field takes the focus and the selection here, and the
            // rest of this click (a drag would shorten the selection) is its own.
            // The third press of a triple click selects as the double click did.
            const bool first = !_clickedInFocus;
            _clickedInFocus = true;
            const bool third = _doubleClick.isValid() && _doubleClick.elapsed() < QApplication::doubleClickInterval();
            _doubleClick.invalidate();
            if ((!first && !third) || !proposed())
                return false;
            takeAll();
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            // A double click would select the word under it: only the "0" of
            // "1500.0" when it lands after the end.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::MiddleButton)
                return middlePress();
            if (mouse->button() != Qt::LeftButton || !proposed())
                return false;
            _clickedInFocus = true;
            _doubleClick.start();
            takeAll();
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::MiddleButton)
                return middleRelease();
            if (!_clickTaken)
                return false;
            if (event->type() == QEvent::MouseButtonRelease)
                _clickTaken = false;
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() == _field || !drop->mimeData()->hasText() || !proposed())
                return false;
            if (!_field->hasFocus())
                _field->setFocus(Qt::MouseFocusReason);
            replaceWith(drop->mimeData()->text());
            drop->acceptProposedAction();
            return true;
        }
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::MouseFocusReason)
                _clickedInFocus = false;
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && proposed())
                _field->selectAll();
            return false;
        }
        case QEvent::FocusOut: _clickedInFocus = false; return false;
        default: return false;
        }
    }

private:
    bool proposed() const { return !_field->isReadOnly() && !_field->isModified() && !_field->text().isEmpty(); }

    void takeAll() {
        if (!_field->hasFocus())
            _field->setFocus(Qt::MouseFocusReason);
        _field->selectAll();
        _clickTaken = true;
    }

    // What is pasted takes the place of the whole text, as typing does after
    // a click; the field's validator sees the edit as any paste.
    void replaceWith(const QString &text) {
        _field->selectAll();
        _field->insert(text);
    }

    // The middle button pastes the selection where it was released: a
    // proposed value takes it whole instead. Where the system has no
    // selection to paste, the button does nothing here either.
    bool middlePress() {
        if (!proposed())
            return false;
        if (!_field->hasFocus())
            _field->setFocus(Qt::MouseFocusReason);
        _middleTaken = true;
        return true;
    }
    bool middleRelease() {
        if (!std::exchange(_middleTaken, false))
            return false;
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (proposed() && clipboard->supportsSelection())
            replaceWith(clipboard->text(QClipboard::Selection));
        return true;
    }

    QLineEdit *_field;
    bool _clickTaken = false;     // the rest of the click that selected belongs to it
    bool _middleTaken = false;    // the middle button's press was taken: its release pastes
    bool _clickedInFocus = false; // a click came since the field took the focus
    QElapsedTimer _doubleClick;   // since a double click selected the whole value
};

} // namespace

void selectProposedOnFocus(QLineEdit *field) {
    if (field)
        new ProposedValue(field);
}

} // namespace velmora
