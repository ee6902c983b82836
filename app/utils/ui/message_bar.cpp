#include "utils/ui/message_bar.h"

#include "infra/log.h"
#include "utils/ui/fonts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace velmora {

namespace {

const QString kBarName = QStringLiteral("messageBar");
const char *const kBesideProperty = "velmoraBesideMessageBar";
const QString kTextName = QStringLiteral("messageBarText");

struct Watcher {
    QPointer<QObject> receiver;
    std::function<void()> onChange;
};

std::vector<Watcher> &watchers() {
    static std::vector<Watcher> list;
    return list;
}

// Forgets the watchers whose receiver is gone.
void pruneWatchers() {
    auto &list = watchers();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Watcher &w) { return !w.receiver; }), list.end());
}

// Deferred: the bar's own geometry is settled by then, and a watcher may
// safely re-lay its page.
void notifyWatchers() {
    QTimer::singleShot(0, [] {
        pruneWatchers();
        const std::vector<Watcher> now = watchers();
        for (const Watcher &w : now)
            if (w.receiver)
                w.onChange();
    });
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
        notifyWatchers();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    void place() {
        QWidget *window = parentWidget();
        // A panel along the left edge that the bar leaves free.
        int left = 0;
        for (QWidget *panel : window->findChildren<QWidget *>())
            if (panel->property(kBesideProperty).toBool() && panel->isVisible()) {
                const QRect r(panel->mapTo(window, QPoint(0, 0)), panel->size());
                if (r.left() <= 0 && r.right() < window->width() / 2)
                    left = qMax(left, r.right() + 1);
            }
        const int width = window->width() - left;
        const int height = qMax(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
        const QRect before = geometry();
        setGeometry(left, window->height() - height, width, height);
        if (geometry().height() != before.height() || !_placed)
            notifyWatchers();
        _placed = true;
    }

    bool _placed = false;

    QLabel *_label = nullptr;
};

MessageBar *currentBar(QWidget *window) {
    return dynamic_cast<MessageBar *>(window->findChild<QWidget *>(kBarName, Qt::FindDirectChildrenOnly));
}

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

int messageBarLift(const QWidget *widget, int bottom, int gap) {
    if (!widget || !widget->parentWidget())
        return 0;
    QWidget *window = widget->window();
    MessageBar *bar = currentBar(window);
    if (!bar || !bar->isVisible())
        return 0;
    const int bottomInWindow = widget->parentWidget()->mapTo(window, QPoint(0, bottom)).y();
    return qMax(0, bottomInWindow + gap - bar->geometry().top());
}

void watchMessageBar(QObject *receiver, std::function<void()> onChange) {
    pruneWatchers(); // screens come and go without a message in between
    watchers().push_back({receiver, std::move(onChange)});
}

void keepAboveMessageBar(QWidget *area) {
    if (!area || !area->layout())
        return;
    const QMargins base = area->layout()->contentsMargins();
    QPointer<QWidget> watched(area);
    watchMessageBar(area, [watched, base] {
        if (!watched || !watched->layout())
            return;
        const int cover = messageBarLift(watched, watched->geometry().bottom() + 1, 0);
        QMargins m = base;
        m.setBottom(base.bottom() + cover);
        if (watched->layout()->contentsMargins() != m)
            watched->layout()->setContentsMargins(m);
    });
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
