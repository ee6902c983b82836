/*
 * Keeps a combo box's drop-down inside the combo's own window. A small filter object is attached
 * to the popup frame, and each time the frame is shown it shrinks the frame to the window's size
 * and moves it back within the window's edges. All of this is in global coordinates.
 */
#include "app/utils/ui/popup_inside.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPointer>

namespace velmora {

namespace {

class PopupInside : public QObject {
public:
    // The filter is a child of the popup, so it lives exactly as long as the popup does.
    PopupInside(QComboBox *combo, QWidget *popup) : QObject(popup), _combo(combo) { popup->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // `_combo` is a `QPointer`, so a combo that has been destroyed turns it null and the
        // fitting is skipped.
        if (event->type() == QEvent::Show && _combo)
            fit(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    void fit(QWidget *popup) const {
        QWidget *window = _combo->window();
        // This is the window's rectangle in global coordinates, the same space as the geometry of
        // the top-level popup.
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        QRect g = popup->geometry();
        // The size is cut first so that the moves below can fit it whole. Right is fixed before
        // left, so when both edges overflow, the left edge wins.
        g.setWidth(qMin(g.width(), area.width()));
        g.setHeight(qMin(g.height(), area.height()));
        if (g.right() > area.right())
            g.moveRight(area.right());
        if (g.left() < area.left())
            g.moveLeft(area.left());
        if (g.bottom() > area.bottom())
            g.moveBottom(area.bottom());
        if (g.top() < area.top())
            g.moveTop(area.top());
        // `setGeometry` is called only when something changed, which avoids an extra move or
        // resize.
        if (g != popup->geometry())
            popup->setGeometry(g);
    }

    QPointer<QComboBox> _combo;
};

} // namespace

void keepPopupInsideWindow(QComboBox *combo) {
    if (!combo)
        return;
    // The view's window is the drop-down frame the combo shows and hides.
    QWidget *popup = combo->view()->window();
    // Does nothing when the view has no frame of its own, that is, when its window is the combo's
    // window.
    if (popup && popup != combo->window())
        new PopupInside(combo, popup);
}

} // namespace velmora
