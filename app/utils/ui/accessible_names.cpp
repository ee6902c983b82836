/*
 * Gives buttons and line edits an accessible name taken from what the screen shows for them. An
 * icon-only button gets its tool tip, and a field gets its placeholder, or its tool tip when it
 * has none. The name set here is also stored in a dynamic property, so a later pass can tell it
 * apart from a name set by hand and leave that one alone. One shared event filter re-runs the
 * naming when a watched widget's tool tip changes.
 */
#include "app/utils/ui/accessible_names.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>

namespace velmora {

namespace {

// The name `widget` shows; empty for one that names itself (a button's text).
QString shownName(const QWidget *widget) {
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text().trimmed().isEmpty() ? button->toolTip() : QString();
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->placeholderText().isEmpty() ? field->toolTip() : field->placeholderText();
    return {};
}

constexpr const char *kGiven = "velmoraGivenName"; // the name set here, told apart from one set by hand

void follow(QWidget *widget) {
    const QString given = widget->property(kGiven).toString();
    // A name that differs from the stored one was set by hand and is kept; an empty name or the
    // stored one is still replaced.
    if (!widget->accessibleName().isEmpty() && widget->accessibleName() != given)
        return; // named by hand
    const QString name = shownName(widget).trimmed();
    widget->setAccessibleName(name);
    widget->setProperty(kGiven, name);
}

class NameFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType())
            follow(static_cast<QWidget *>(watched));
        return false;
    }
};

NameFollower &follower() {
    static NameFollower one;
    return one;
}

} // namespace

void nameByWhatItShows(QWidget *widget) {
    if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QLineEdit *>(widget))
        return;
    if (!widget->property(kGiven).isValid())
        widget->installEventFilter(&follower());
    follow(widget);
}

} // namespace velmora
