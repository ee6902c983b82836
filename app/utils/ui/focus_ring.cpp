/*
 * Draws a keyboard focus frame on whichever button, drop-down or opted-in control holds the focus,
 * in white or near-black. One FocusRing object, owned by the application, follows
 * QApplication::focusChanged. For each qualifying widget it moves one shared Ring child into that
 * widget, sizes it to the widget's rect, renders the widget to choose a colour, and then shows and
 * raises the ring. An event filter on the current target resizes the ring, hides it, or runs
 * follow again after a show. The contrast helpers also serve callers that only need a colour for a
 * known ground.
 */
#include "app/utils/ui/focus_ring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace velmora {

namespace {

constexpr int kRingWidth = 2;
// Between the control's edge (its own border, if it has one) and the ring.
constexpr int kRingGap = 2;
const QColor kLightRing(Qt::white);
const QColor kDarkRing(0x21, 0x21, 0x21);

// Gives the relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is
// first made linear, by a plain division near black and a power curve above that. The channels are
// then weighted by how bright they look, with green weighted most.
double luminance(const QColor &c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

// ownFocus is checked first, so it turns the ring off even on a widget that also sets focusRing.
bool showsFocusRing(const QWidget *w) {
    if (!w || w->property("ownFocus").toBool())
        return false;
    if (w->property("focusRing").toBool())
        return true;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w);
}

namespace {

// The frame itself: a child of the focused control, over its content, letting
// every press through to it.
class Ring : public QWidget {
public:
    explicit Ring(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setColor(const QColor &color) {
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the path, so the rect is inset by the gap plus half the pen. Here
        // in is 3, and on a 100 by 40 control the ring runs on (3, 3, 94, 34).
        const qreal half = kRingWidth / 2.0;
        const qreal in = kRingGap + half;
        const QRectF ring = QRectF(rect()).adjusted(in, in, -in, -in);
        // Round as the control's corners (the property "cornerRadius"), within them.
        const QVariant corner = parentWidget()->property("cornerRadius");
        // A cornerRadius of 8 gives 8 - 3 = 5, and without the property 3 is used. The result is
        // kept between 2 and half the shorter side, which is 17 in the example above.
        const qreal radius =
            qBound(2.0, corner.isValid() ? corner.toReal() - in : 3.0, qMin(ring.width(), ring.height()) / 2);
        p.setPen(QPen(_color, kRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ring, radius, radius);
    }

private:
    QColor _color = kDarkRing;
};

class FocusRing : public QObject {
public:
    FocusRing() : QObject(qApp) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
        // The widget that already has the focus gets its ring at once, without waiting for a focus
        // change.
        follow(QApplication::focusWidget());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == _target) {
            switch (event->type()) {
            case QEvent::Resize: place(); break;
            case QEvent::Show:
                // The call is queued so that follow runs only after the show has finished and the
                // control can be rendered.
                QMetaObject::invokeMethod(
                    this, [this] { follow(_target); }, Qt::QueuedConnection);
                break;
            case QEvent::Hide:
                if (_ring)
                    _ring->hide();
                break;
            default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(QWidget *now) {
        if (_target && _target != now)
            _target->removeEventFilter(this);
        // showsFocusRing returns false for null first, so hasFocus is never called on null. A
        // widget without a ring only hides the ring, which stays a child of its last control until
        // the next one takes it.
        if (!showsFocusRing(now) || !now->hasFocus()) {
            if (_ring)
                _ring->hide();
            if (_target != now)
                _target = nullptr;
            return;
        }
        if (_target != now) {
            _target = now;
            _target->installEventFilter(this);
        }
        if (!_ring)
            _ring = new Ring(now);
        else if (_ring->parentWidget() != now)
            _ring->setParent(now);
        // The ring is hidden before ringOver renders the window, so the sample shows the control
        // and not the ring's previous colour.
        _ring->hide();
        place();
        _ring->setColor(ringOver(now));
        _ring->show();
        _ring->raise();
    }

    void place() {
        if (_ring && _target)
            _ring->setGeometry(_target->rect());
    }

    // The ring's colour over what it covers: the control drawn in its window
    // (the ring hidden), looked at along its edges.
    static QColor ringOver(QWidget *target) {
        const QSize size = target->size();
        if (size.isEmpty())
            return kDarkRing;
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QWidget *window = target->window();
        {
            QPainter p(&picture);
            window->render(&p, QPoint(), QRegion(QRect(target->mapTo(window, QPoint(0, 0)), size)));
        }
        const int w = size.width();
        const int h = size.height();
        const int in = kRingGap + kRingWidth / 2;
        // There is one sample per side, at its midpoint and on the ring's line. For a 100 by 40
        // control the points are (3, 20), (96, 20), (50, 3) and (50, 36).
        const QList<QPoint> at{{in, h / 2}, {w - 1 - in, h / 2}, {w / 2, in}, {w / 2, h - 1 - in}};
        // 21 is the highest possible ratio. Each colour keeps its worst contrast over the opaque
        // samples, and the one with the better worst contrast wins. A tie, or samples that are all
        // transparent, gives near-black.
        double light = 21;
        double dark = 21;
        for (const QPoint &point : at) {
            const QColor ground = picture.pixelColor(point.x(), point.y());
            if (ground.alpha() == 0)
                continue;
            light = qMin(light, contrastRatio(kLightRing, ground));
            dark = qMin(dark, contrastRatio(kDarkRing, ground));
        }
        return light > dark ? kLightRing : kDarkRing;
    }

    QPointer<QWidget> _target;
    QPointer<Ring> _ring;
};

} // namespace

void installFocusRing() {
    static QPointer<FocusRing> ring;
    if (!ring && qApp)
        ring = new FocusRing;
}

QColor focusRingColor(const QColor &ground) {
    return contrastRatio(kLightRing, ground) > contrastRatio(kDarkRing, ground) ? kLightRing : kDarkRing;
}

double contrastRatio(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05. White on black gives
    // 1.05 / 0.05 = 21, and equal colours give 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace velmora
