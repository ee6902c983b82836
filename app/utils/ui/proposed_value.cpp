#include "app/utils/ui/proposed_value.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>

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
            // The press would put the cursor where it landed, after the focus
            // came: the field takes the focus and the selection here, and the
            // rest of this click (a drag would shorten the selection) is its own.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const bool first = !_clickedInFocus;
            _clickedInFocus = true;
            if (!first || !proposed())
                return false;
            if (!_field->hasFocus())
                _field->setFocus(Qt::MouseFocusReason);
            _field->selectAll();
            _clickTaken = true;
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (!_clickTaken)
                return false;
            if (event->type() == QEvent::MouseButtonRelease)
                _clickTaken = false;
            return true;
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

    QLineEdit *_field;
    bool _clickTaken = false;     // the rest of the click that selected belongs to it
    bool _clickedInFocus = false; // a click came since the field took the focus
};

} // namespace

void selectProposedOnFocus(QLineEdit *field) {
    if (field)
        new ProposedValue(field);
}

} // namespace velmora
