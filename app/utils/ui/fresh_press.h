#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmora {

// Keeps a button that takes another's place (the send button after "Save")
// from taking a click that began on the one before it: a double or triple
// click whose first press saved must not also send. Every button and spinner
// of the place is watched; the guarded button takes a press only when it is
// fresh: not the second half of a double click, and not one of a run of quick
// presses that began elsewhere in the place. Time stamps are the events' own.
class FreshPressGuard : public QObject {
    Q_OBJECT
public:
    explicit FreshPressGuard(QObject *parent = nullptr) : QObject(parent) {}

    // Presses on `widget` count for the run; with `guarded`, it takes only fresh ones.
    void watch(QWidget *widget, bool guarded = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _pressSeen = false;
    quint64 _lastPress = 0;
    bool _lastPressTaken = false; // the last press went to a guarded button and counted
};

} // namespace velmora
