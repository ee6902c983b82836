#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>

class QWidget;

namespace velmora {

// Reports a long press (the left button held still for half a second) on a
// widget. A press that became a long press does not also end as a click: its
// release is kept from the widget. Owned by the widget it watches.
class LongPress : public QObject {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 500;

    // `onLongPress` gets the press position in `target`'s coordinates.
    LongPress(QWidget *target, std::function<void(QPoint)> onLongPress);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_target;
    std::function<void(QPoint)> _onLongPress;
    QTimer _timer; // a child of this, so that the hold can be watched
    QPoint _pressedAt;
    bool _fired = false;
};

} // namespace velmora
