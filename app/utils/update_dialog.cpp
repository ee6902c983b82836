#include "app/utils/update_dialog.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/notice.h"
#include "engine/infra/completion.h"
#include "engine/infra/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

QString &openerSlot() {
    static QString program = QStringLiteral("xdg-open");
    return program;
}

std::function<void(int)> &exitSlot() {
    static std::function<void(int)> handler = [](int code) { QCoreApplication::exit(code); };
    return handler;
}

} // namespace

// The round indicator of the share received so far.
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("progressIndicator"));
        setFixedSize(56, 56);
    }
    void setValue(double value) {
        _value = value;
        update();
    }
    double value() const { return _value; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.setPen(QPen(QColor(255, 255, 255, 40), 5));
        p.drawEllipse(box);
        p.setPen(QPen(AppColors::mainColor(), 5, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(box, 90 * 16, -int(_value * 360 * 16));
    }

private:
    double _value = 0;
};

UpdateDialog::UpdateDialog(QString downloadUrl, QString version, QWidget *parent)
    : DarkDialog(parent, QStringLiteral("App Update Required"),
                 Options{.upperCaseTitle = false, .closeOnOutsideClick = false, .refuseClose = true}) {
    setObjectName(QStringLiteral("updateDialog"));
    _state = new UpdateDialogState(std::move(downloadUrl), std::move(version), this);
    if (auto *title = findChild<QLabel *>(QStringLiteral("dialogTitle")))
        title->setFont(fonts::montserrat(21));

    auto *text = new QLabel(QStringLiteral("Your app is outdated. Please update to continue."), this);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setFont(fonts::montserrat(14));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    body()->addWidget(text);

    _ring = new ProgressRing(this);
    body()->addWidget(_ring, 0, Qt::AlignHCenter);
    _percent = new QLabel(this);
    _percent->setObjectName(QStringLiteral("progressText"));
    _percent->setFont(fonts::montserrat(14));
    _percent->setAlignment(Qt::AlignCenter);
    body()->addWidget(_percent);
    // Their place is kept while they are hidden: the dialog keeps its size and
    // "UPDATE NOW" its place when a download starts and when it fails.
    for (QWidget *w : {static_cast<QWidget *>(_ring), static_cast<QWidget *>(_percent)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    _updateNow = addAction(QStringLiteral("UPDATE NOW"), [this] { startDownload(); });

    connect(_state, &UpdateDialogState::changed, this, &UpdateDialog::showState);
    connect(_state, &UpdateDialogState::failed, this, [this](const QString &error) {
        // Four seconds, not waited for: the button is back at once.
        showNotice(this, QStringLiteral("Download failed: ") + error, 4000);
    });
    connect(_state, &UpdateDialogState::downloaded, this, [this] { showMacUpdateDialog(); });
    setMinimumWidth(380);
    showState();
}

void UpdateDialog::startDownload() { runDetached(_state->startDownload(), logs::update()); }

void UpdateDialog::showState() {
    const bool downloading = _state->downloading();
    _ring->setVisible(downloading);
    _percent->setVisible(downloading);
    _ring->setValue(_state->progress());
    _percent->setText(QString::number(qRound(_state->progress() * 100)) + QLatin1Char('%'));
    _updateNow->setVisible(!downloading && _state->downloadedFile().isEmpty());
}

void UpdateDialog::showMacUpdateDialog() {
    if (_downloadedDialog)
        return;
    auto *dialog = new DarkDialog(this, QStringLiteral("Update Downloaded"),
                                  Options{.upperCaseTitle = false, .closeOnOutsideClick = false, .refuseClose = true});
    dialog->setObjectName(QStringLiteral("updateDownloadedDialog"));
    auto *text = new QLabel(QStringLiteral("Download successful.\n\nPlease close the app before updating."), dialog);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setFont(fonts::montserrat(14));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178);"));
    dialog->body()->addWidget(text);
    QPushButton *close = dialog->addAction(QStringLiteral("CLOSE"));
    const QString file = _state->downloadedFile();
    disconnect(close, nullptr, dialog, nullptr);
    connect(close, &QPushButton::clicked, this, [this, close, file] {
        close->setEnabled(false);
        runDetached(closeAndExit(file), logs::update()); // ends the program
    });
    _downloadedDialog = dialog;
    dialog->open();
}

QCoro::Task<void> UpdateDialog::closeAndExit(QString file) {
    if (!file.isEmpty()) {
        QProcess process;
        process.setProgram(openerProgram());
        process.setArguments({file});
        auto ended = std::make_shared<Completion<bool>>();
        QObject::connect(&process, &QProcess::finished, &process, [ended] { ended->complete(true); });
        QObject::connect(&process, &QProcess::errorOccurred, &process, [ended](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended->complete(false);
        });
        process.start();
        const bool ran = co_await CompletionAwaiter<bool>(ended);
        if (!ran)
            qCWarning(logs::update, "%s could not be started for the update", qPrintable(openerProgram()));
    }
    if (exitSlot())
        exitSlot()(0);
}

void UpdateDialog::setOpenerProgram(const QString &program) {
    openerSlot() = program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

QString UpdateDialog::openerProgram() { return openerSlot(); }

void UpdateDialog::setExitHandler(std::function<void(int)> handler) {
    exitSlot() = handler ? std::move(handler) : [](int code) { QCoreApplication::exit(code); };
}

} // namespace velmora
