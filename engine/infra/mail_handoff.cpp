#include "engine/infra/mail_handoff.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>
#include <memory>

namespace velmora::mail {

namespace {

// xdg-email's exit code when no method (no mail client, no helper tool) exists.
constexpr int kNoMethodExitCode = 3;
// A mail client may keep the launcher running while its window is open: after
// this long the hand-off counts as done and the program is left running.
constexpr int kHandOffWaitMs = 15000;

Launcher &customLauncher() {
    static Launcher launcher;
    return launcher;
}

QString &customFolder() {
    static QString folder;
    return folder;
}

QCoro::Task<LaunchOutcome> runProcess(QString program, QStringList arguments) {
    auto *process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // One wake-up for whichever comes first: the end, a failed start, the time limit.
    auto wake = std::make_unique<QTimer>();
    wake->setSingleShot(true);
    QTimer *w = wake.get();
    QObject::connect(process, &QProcess::finished, w, [w] { w->start(0); });
    QObject::connect(process, &QProcess::errorOccurred, w, [w](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            w->start(0);
    });
    process->start(QIODevice::ReadOnly);
    LaunchOutcome outcome;
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        outcome.error = process->errorString();
        delete process;
        co_return outcome;
    }
    w->start(kHandOffWaitMs);
    co_await qCoro(w).waitForTimeout();
    if (process->error() == QProcess::FailedToStart && process->state() == QProcess::NotRunning) {
        outcome.error = process->errorString();
        process->deleteLater();
        co_return outcome;
    }
    outcome.started = true;
    if (process->state() != QProcess::NotRunning) {
        // Still running: the mail program has it. It goes away when it ends.
        QObject::disconnect(process, nullptr, w, nullptr);
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return outcome;
    }
    outcome.crashed = process->exitStatus() == QProcess::CrashExit;
    if (outcome.crashed)
        outcome.error = process->errorString();
    else
        outcome.exitCode = process->exitCode();
    process->deleteLater();
    co_return outcome;
}

QString folderPath() {
    if (!customFolder().isEmpty())
        return customFolder();
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = fallbackFolder();
    if (base.isEmpty())
        throw MailError(QStringLiteral("No private folder could be made in %1").arg(QDir::tempPath()));
    return base + QStringLiteral("/documents");
}

// Every send gets a folder of its own (made with a unique name, mode 0700)
// and a file made new in it: a later send, for this patient or another of the
// same name, never writes over a document a mail program may still read.
QString writePrivately(const QByteArray &pdf, const QString &fileName) {
    const QString folder = folderPath();
    if (!QDir().mkpath(folder))
        throw MailError(QStringLiteral("The folder %1 could not be made").arg(folder));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(folder, ownerOnly))
        throw MailError(QStringLiteral("The folder %1 could not be made private").arg(folder));
    QByteArray sendFolder = QFile::encodeName(QDir(folder).filePath(QStringLiteral("send-XXXXXX")));
    if (!::mkdtemp(sendFolder.data()))
        throw MailError(QStringLiteral("A folder could not be made in %1").arg(folder));
    QString path = QDir(QFile::decodeName(sendFolder)).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw MailError(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    if (file.write(pdf) != pdf.size() || !file.flush()) {
        file.remove();
        throw MailError(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    }
    file.close();
    return path;
}

} // namespace

QString fallbackFolder() {
    // Made once a run: a name known in advance could be taken first by
    // another user of the shared folder.
    static const QString folder = [] {
        QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/velmora-XXXXXX"));
        return ::mkdtemp(name.data()) ? QFile::decodeName(name) : QString();
    }();
    return folder;
}

void setLauncher(Launcher launcher) { customLauncher() = std::move(launcher); }
void setDocumentFolder(const QString &folder) { customFolder() = folder; }

QString documentFileName(const QString &title, const QString &patientName) {
    auto clean = [](const QString &text) {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const bool safe = c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
                              c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char(',');
            out += safe ? c : QLatin1Char('_');
        }
        out = out.simplified();
        while (out.startsWith(QLatin1Char('.')))
            out.replace(0, 1, QLatin1Char('_'));
        return out;
    };
    const QString name = clean(patientName);
    QString base = clean(title);
    if (base.isEmpty())
        base = QStringLiteral("Document");
    if (!name.isEmpty())
        base += QStringLiteral(" - ") + name;
    // 200 characters of at most 4 bytes each stay under the usual 255-byte limit with ".pdf"
    // only for narrow scripts; cut by bytes to be sure.
    while (base.toUtf8().size() > 240)
        base.chop(1);
    return base + QStringLiteral(".pdf");
}

QCoro::Task<QString> sendDocument(QByteArray pdf, QString title, QString patientName, QString address) {
    const QString path = writePrivately(pdf, documentFileName(title, patientName));
    // An address that begins with "-" would be read as an option: hand it over as a mailto link.
    const QString to = address.startsWith(QLatin1Char('-')) ? QStringLiteral("mailto:") + address : address;
    const Launcher launcher = customLauncher() ? customLauncher() : Launcher(&runProcess);
    const LaunchOutcome outcome =
        co_await launcher(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), path, to});
    if (!outcome.started)
        throw MailError(kNoEmailClients);
    if (outcome.crashed)
        throw MailError(QStringLiteral("The mail program ended abnormally: ") + outcome.error);
    if (outcome.exitCode && *outcome.exitCode == kNoMethodExitCode)
        throw MailError(kNoEmailClients);
    if (outcome.exitCode && *outcome.exitCode != 0)
        throw MailError(QStringLiteral("The mail program failed with exit code %1").arg(*outcome.exitCode));
    co_return path;
}

} // namespace velmora::mail
