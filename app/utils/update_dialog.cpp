#include "app/utils/update_dialog.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/notice.h"
#include "engine/infra/completion.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

QStringList &installSlot() {
    static QStringList command;
    return command;
}

// The install step's program: the one installed with this program (beside its
// libraries, as the package puts it) or, when there is none there,
// /usr/lib/velmora's; the polkit action names the installed one.
QString installProgram() {
    const QFileInfo beside(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/velmora/velmora-install-update"));
    return beside.isFile() && beside.isExecutable() ? beside.canonicalFilePath()
                                                    : QStringLiteral("/usr/lib/velmora/velmora-install-update");
}

// pkexec without its text agent: the desk's program has no terminal the
// password could be typed in, so the desktop's polkit agent asks, or no one.
QStringList defaultInstallCommand() {
    return {QStringLiteral("pkexec"), QStringLiteral("--disable-internal-agent"), installProgram()};
}

// A path as a shell takes it: bare when it holds nothing a shell reads, else quoted.
QString shellWord(const QString &path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./@%+=:,-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    return QLatin1Char('\'') + QString(path).replace(u'\'', QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// What the user is told of a failed install step: the install step's own
// sentence when it gave one, else what pkexec's exit code and its messages
// mean. pkexec ends with 126 when the password prompt was dismissed and with
// 127 when it refused: a password not accepted ("Not authorized"), or no
// prompt at all, because no polkit agent runs in the desktop ("No
// authentication agent found.") or polkit itself cannot be reached.
QString installFailure(int exitCode, const QString &output, const QString &file) {
    const QString refused = QStringLiteral("The update was not installed: ");
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->startsWith(refused))
            return line->mid(refused.size()).trimmed();
    if (exitCode == 126)
        return QStringLiteral("no administrator's password was given");
    if (exitCode == 127) {
        const bool noPrompt = output.contains(QLatin1String("No authentication agent found")) ||
                              output.contains(QLatin1String("Error creating textual authentication agent")) ||
                              output.contains(QLatin1String("Error getting authority"));
        if (noPrompt && !output.contains(QLatin1String("Not authorized")))
            return QStringLiteral("no password prompt can be shown on this desk (its desktop runs no polkit "
                                  "agent to ask for an administrator's password). An administrator installs it "
                                  "with:\n\nsudo %1 %2")
                .arg(installProgram(), shellWord(file));
        return QStringLiteral("the administrator's password could not be asked for or was not accepted");
    }
    return QStringLiteral("the install step ended with exit code %1").arg(exitCode);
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
    // One dialog at a time: the second one takes the first one's place over
    // the page, and the first one is hidden behind it for good.
    auto *dialog = new DarkDialog(parentWidget(), QStringLiteral("Update Downloaded"),
                                  Options{.upperCaseTitle = false, .closeOnOutsideClick = false, .refuseClose = true});
    connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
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
        if (_installFailed) {
            if (exitSlot())
                exitSlot()(0);
            return;
        }
        runDetached(installAndExit(file), logs::update()); // ends the program once installed
    });
    dialog->setDefaultAction(close); // Return and Space press it, as staff expect
    dialog->setMinimumWidth(minimumWidth());
    _downloadedDialog = dialog;
    _downloadedText = text;
    _close = close;
    hide();
    dialog->open();
}

QCoro::Task<void> UpdateDialog::installAndExit(QString file) {
    if (!file.isEmpty()) {
        const QStringList command = installCommand();
        QPointer<UpdateDialog> self(this);
        // Said while it runs (an administrator's password is asked for first).
        if (_downloadedText) {
            _downloadedText->setText(QStringLiteral("Installing the update...\n\nAn administrator's password is "
                                                    "asked for; the program ends once the update is installed."));
            _downloadedDialog->adjustSize();
        }
        QProcess process;
        process.setProgram(command.value(0));
        process.setArguments(command.mid(1) << file);
        process.setProcessChannelMode(QProcess::MergedChannels);
        auto ended = std::make_shared<Completion<bool>>();
        QObject::connect(&process, &QProcess::finished, &process, [ended] { ended->complete(true); });
        QObject::connect(&process, &QProcess::errorOccurred, &process, [ended](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended->complete(false);
        });
        process.start();
        const bool ran = co_await CompletionAwaiter<bool>(ended);
        const QString output = QString::fromLocal8Bit(process.readAll());
        QString failure;
        if (!ran)
            failure = QStringLiteral("%1 could not be started (%2)").arg(command.value(0), process.errorString());
        else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            failure =
                installFailure(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output, file);
        if (!failure.isEmpty()) {
            qCWarning(logs::update).noquote()
                << QStringLiteral("Update not installed: ") + failure + QStringLiteral("\n") + output.trimmed();
            // Said in the dialog, which stays: the next "CLOSE" ends the program.
            if (self && _downloadedText && _close) {
                _installFailed = true;
                _downloadedText->setText(QStringLiteral("The update was not installed: ") + failure +
                                         QStringLiteral("\n\nPress CLOSE to end the program; the update is "
                                                        "offered again at the next sign-in."));
                _close->setEnabled(true);
                _close->setFocus();
                // Grown to the whole reason, none of it clipped; the command an
                // administrator is given can be selected and copied.
                _downloadedText->setWordWrap(true);
                _downloadedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
                _downloadedDialog->adjustSize();
                co_return;
            }
        }
    }
    if (exitSlot())
        exitSlot()(0);
}

void UpdateDialog::setInstallCommand(const QStringList &command) { installSlot() = command; }

QStringList UpdateDialog::installCommand() { return installSlot().isEmpty() ? defaultInstallCommand() : installSlot(); }

void UpdateDialog::setExitHandler(std::function<void(int)> handler) {
    exitSlot() = handler ? std::move(handler) : [](int code) { QCoreApplication::exit(code); };
}

} // namespace velmora
