#include "utils/ui/notice.h"

#include "utils/ui/fonts.h"

#include "infra/completion.h"

#include <QCoreApplication>
#include <QTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace velmora {

namespace {

int g_noticeMs = 3000;
const QString kNoticeName = QStringLiteral("notice");

// A rounded label near the bottom of its window, above everything in it.
class NoticeLabel : public QLabel {
public:
    NoticeLabel(QWidget *window, const QString &text) : QLabel(text, window) {
        setObjectName(kNoticeName);
        setFont(fonts::montserrat(15));
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setStyleSheet(QStringLiteral("QLabel#notice { color: white; background-color: rgba(66, 66, 66, 235);"
                                     " border-radius: 18px; padding: 10px 18px; }"));
        window->installEventFilter(this);
        place();
        raise();
        show();
    }

    void dismiss() {
        setObjectName(QString());
        hide();
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return QLabel::eventFilter(watched, event);
    }

private:
    void place() {
        QWidget *window = parentWidget();
        const int maxWidth = qMax(120, window->width() - 32);
        int width = qMin(maxWidth, sizeHint().width());
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((window->width() - width) / 2, qMax(0, window->height() - height - 24), width, height);
    }
};

NoticeLabel *currentNotice(QWidget *window) {
    for (QObject *child : window->children()) {
        if (child->objectName() == kNoticeName)
            if (auto *notice = dynamic_cast<NoticeLabel *>(child))
                return notice;
    }
    return nullptr;
}

} // namespace

int noticeDurationMs() { return g_noticeMs; }
void setNoticeDurationMs(int ms) { g_noticeMs = qMax(0, ms); }

QCoro::Task<void> showNotice(QWidget *over, QString text) {
    co_await showNotice(over, std::move(text), noticeDurationMs());
}

QCoro::Task<void> showNotice(QWidget *over, QString text, int durationMs) {
    if (!over) {
        qWarning("velmora: a notice had no window to show in: %s", qPrintable(text));
        co_return;
    }
    QWidget *window = over->window();
    if (NoticeLabel *old = currentNotice(window))
        old->dismiss();
    fonts::load();
    QPointer<NoticeLabel> notice = new NoticeLabel(window, text);
    // A precise timer: a coarse one may end the notice early.
    auto elapsed = std::make_shared<Completion<bool>>();
    // The wait lasts its full time even when the window goes first.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [elapsed, timer] {
        timer->deleteLater();
        elapsed->complete(true);
    });
    timer->start(qMax(0, durationMs));
    co_await CompletionAwaiter<bool>(elapsed);
    if (notice)
        notice->dismiss();
}

QString currentNoticeText(QWidget *over) {
    if (!over)
        return QString();
    NoticeLabel *notice = currentNotice(over->window());
    return notice ? notice->text() : QString();
}

} // namespace velmora
