#include "app/utils/ui/notice.h"

#include "app/utils/ui/rounded_mask.h"
#include "engine/logs/log.h"
#include "engine/utils/ui/fonts.h"

#include "engine/infra/completion.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace velmora {

namespace {

int g_noticeMs = 3000;
const QString kNoticeName = QStringLiteral("notice");

// Over a main window: a rounded label near the bottom of the window, above
// everything in it. Over a dialog, which has no room to spare: a small window
// of its own just below the dialog (above it when the screen ends there), so
// that it covers none of the dialog's fields or buttons, one line wide where
// the screen allows.
class NoticeLabel : public QLabel {
public:
    NoticeLabel(QWidget *window, const QString &text) : QLabel(text, window) {
        _outside = qobject_cast<QDialog *>(window) != nullptr;
        setObjectName(kNoticeName);
        setFont(fonts::montserrat(15));
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        if (_outside) {
            setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput);
            setAttribute(Qt::WA_ShowWithoutActivating, true);
            keepRoundedMask(this, 18);
            // Square corners under the rounded ones are cut away by a mask:
            // no compositor is needed for them to look round.
            setStyleSheet(QStringLiteral("QLabel#notice { color: white; background-color: rgb(66, 66, 66);"
                                         " border-radius: 18px; padding: 10px 18px; }"));
        } else {
            setStyleSheet(QStringLiteral("QLabel#notice { color: white; background-color: rgba(66, 66, 66, 235);"
                                         " border-radius: 18px; padding: 10px 18px; }"));
        }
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
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            place();
        if (watched == parentWidget() && _outside && event->type() == QEvent::Hide)
            hide(); // a window of its own does not go with the dialog by itself
        return QLabel::eventFilter(watched, event);
    }

private:
    void placeOutside() {
        QWidget *dialog = parentWidget();
        const QScreen *screen = dialog->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
        const int maxWidth = qMax(160, qMin(area.width() - 32, 640));
        const int width = qMin(maxWidth, oneLineWidth());
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        const QRect frame = dialog->frameGeometry();
        int x = frame.center().x() - width / 2;
        int y = frame.bottom() + 12;
        if (y + height > area.bottom())
            y = frame.top() - height - 12;
        x = qBound(area.left(), x, qMax(area.left(), area.right() - width));
        y = qMax(area.top(), y);
        setGeometry(x, y, width, height);
    }
    // The text on one line with the padding (a wrapping label's own hint is narrower).
    int oneLineWidth() const { return fontMetrics().horizontalAdvance(text()) + 2 * 18 + 6; }

    void place() {
        // Measured with its style sheet (and the dialog's above it) applied:
        // unpolished, the padding is not counted and the text is cut.
        ensurePolished();
        if (_outside) {
            placeOutside();
            return;
        }
        QWidget *window = parentWidget();
        const int maxWidth = qMax(120, window->width() - 32);
        int width = qMin(maxWidth, oneLineWidth());
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((window->width() - width) / 2, qMax(0, window->height() - height - 24), width, height);
    }

    bool _outside = false;
};

NoticeLabel *currentNotice(QWidget *window) {
    return dynamic_cast<NoticeLabel *>(window->findChild<QWidget *>(kNoticeName, Qt::FindDirectChildrenOnly));
}

} // namespace

int noticeDurationMs() { return g_noticeMs; }
void setNoticeDurationMs(int ms) { g_noticeMs = qMax(0, ms); }

QCoro::Task<void> showNotice(QWidget *over, QString text) {
    co_await showNotice(over, std::move(text), noticeDurationMs());
}

QCoro::Task<void> showNotice(QWidget *over, QString text, int durationMs) {
    if (!over) {
        qCWarning(logs::app, "a notice had no window to show in: %s", qPrintable(text));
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
