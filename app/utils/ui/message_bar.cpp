#include "app/utils/ui/message_bar.h"

#include "engine/logs/log.h"
#include "engine/utils/ui/fonts.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace velmora {

namespace {

const QString kBarName = QStringLiteral("messageBar");
const char *const kBesideProperty = "velmoraBesideMessageBar";
const QString kTextName = QStringLiteral("messageBarText");

const char *const kFreeProperty = "velmoraFreeOfMessageBar";
constexpr int kGap = 12;           // between the bar and a control it leaves free
constexpr int kNarrowestBar = 240; // beside a control; narrower, it rests above it

// The part of `widget` that shows on screen, in `window`'s coordinates: cut
// by each parent (a scroll area's viewport), empty while it is hidden.
QRect shownRect(const QWidget *widget, const QWidget *window) {
    if (!widget->isVisible())
        return {};
    QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

// The bar lies over the bottom of its window and follows the window's size.
class MessageBar : public QFrame {
public:
    MessageBar(QWidget *window, const QString &text, const QFont &font, int durationMs) : QFrame(window) {
        setObjectName(kBarName);
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("#messageBar { background-color: #323232; }"
                                     "#messageBarText { color: white; background: transparent; }"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(24, 14, 24, 14);
        _label = new QLabel(text, this);
        _label->setObjectName(kTextName);
        _label->setFont(font);
        _label->setWordWrap(true);
        layout->addWidget(_label);
        window->installEventFilter(this);
        place();
        raise();
        show();
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] { dismiss(); });
        timer->start(qMax(0, durationMs));
    }

    // Leaves the window at once for lookups, and goes away later.
    void dismiss() {
        setObjectName(QString());
        _label->setObjectName(QString());
        hide();
        deleteLater();
    }

    void place() {
        QWidget *window = parentWidget();
        // A panel along the left edge that the bar leaves free.
        int left = 0;
        std::vector<QRect> controls;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->property(kBesideProperty).toBool() && w->isVisible()) {
                const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
                if (r.left() <= 0 && r.right() < window->width() / 2)
                    left = qMax(left, r.right() + 1);
            }
            if (w->property(kFreeProperty).toBool()) {
                const QRect r = shownRect(w, window);
                if (!r.isEmpty())
                    controls.push_back(r);
            }
        }
        // The controls it would cover make it end short of them, or rest above
        // one that leaves too little beside it. Narrower, the text may wrap and
        // the bar grow up over another control: again until none is covered.
        int right = window->width();
        int bottom = window->height();
        const int narrowest = qMin(kNarrowestBar, (right - left) / 2);
        QRect bar;
        for (int round = 0; round < 8; ++round) {
            const int width = qMax(0, right - left);
            const int forWidth = heightForWidth(width);
            const int height = qMax(48, forWidth > 0 ? forWidth : sizeHint().height());
            bar = QRect(left, bottom - height, width, height);
            bool moved = false;
            for (const QRect &c : controls) {
                if (!c.intersects(bar))
                    continue;
                if (c.left() - kGap - left >= narrowest)
                    right = qMin(right, c.left() - kGap);
                else
                    bottom = qMin(bottom, c.top() - kGap);
                moved = true;
            }
            if (!moved)
                break;
        }
        setGeometry(bar);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    QLabel *_label = nullptr;
};

MessageBar *currentBar(QWidget *window) {
    return dynamic_cast<MessageBar *>(window->findChild<QWidget *>(kBarName, Qt::FindDirectChildrenOnly));
}

// Re-places the bar of the watched control's window when the control moves,
// is resized, shown or hidden.
class ControlFilter : public QObject {
public:
    explicit ControlFilter(QWidget *control) : QObject(control), _control(control) {}

    void replace() {
        if (MessageBar *bar = currentBar(_control->window()))
            bar->place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Once the event is through: a widget being hidden still counts as visible.
            if (watched == _control && !_pending) {
                _pending = true;
                QTimer::singleShot(0, this, [this] {
                    _pending = false;
                    replace();
                });
            }
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *_control;
    bool _pending = false;
};

} // namespace

void showMessageBar(QWidget *context, const QString &text, const QFont *font, int durationMs) {
    if (!context) {
        qCWarning(logs::app, "a message had no window to show in: %s", qPrintable(text));
        return;
    }
    QWidget *window = context->window();
    if (MessageBar *old = currentBar(window))
        old->dismiss();
    fonts::load();
    new MessageBar(window, text, font ? *font : fonts::montserrat(14), durationMs);
}

void keepFreeOfMessageBar(QWidget *control) {
    if (!control)
        return;
    control->setProperty(kFreeProperty, true);
    // The bar makes room again whenever the control moves, shows or goes,
    // and when a scroll area it lies in scrolls it into sight or out.
    auto *filter = new ControlFilter(control);
    control->installEventFilter(filter);
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p)) {
            QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, filter, &ControlFilter::replace);
            QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, filter, &ControlFilter::replace);
        }
}

void keepBesideMessageBar(QWidget *panel) {
    if (panel)
        panel->setProperty(kBesideProperty, true);
}

QString currentMessageBarText(QWidget *context) {
    if (!context)
        return QString();
    MessageBar *bar = currentBar(context->window());
    if (!bar)
        return QString();
    auto *label = bar->findChild<QLabel *>(kTextName);
    return label ? label->text() : QString();
}

} // namespace velmora
