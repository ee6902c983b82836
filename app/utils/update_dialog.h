#pragma once

#include "utils/ui/dark_dialog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace velmora {

class ProgressRing;

// The download of a new version: progress, the file it became, and the rules
// of the download itself: https only, verified certificate, a transfer time-out,
// status and length checked; first the signed statement (the address with
// ".sig"), which must be signed with the update key and name this platform and
// the announced version, not older than this program's unless it is signed as
// allowed to replace newer versions; then the file, streamed into a private file beside its
// final name, hashed as it arrives, and put in place only when its SHA-256 is
// the signed one, so that a failure leaves no half or unsigned file behind.
class UpdateDialogState : public QObject {
    Q_OBJECT
public:
    // A transfer that makes no progress for this long fails.
    static constexpr int kTransferTimeoutMs = 60000;
    // A download larger than this is stopped (an installer is a few hundred MiB).
    static constexpr qint64 kMaxDownloadBytes = qint64(1) << 30;
    // At most this much of a download waits in memory for the file.
    static constexpr qint64 kReadBufferBytes = qint64(2) << 20;

    // `version` is the version the database announced for this platform.
    UpdateDialogState(QString downloadUrl, QString version, QObject *parent = nullptr);

    const QString &downloadUrl() const { return _downloadUrl; }
    const QString &version() const { return _version; }
    double progress() const { return _progress; }
    bool downloading() const { return _downloading; }
    const QString &downloadedFile() const { return _downloadedFile; }

    // "UPDATE NOW". Never throws: a failure arrives as failed(), a success as
    // downloaded(). Does nothing while a download runs.
    QCoro::Task<void> startDownload();

    // The address as it may be shown or logged: no query, fragment or user part.
    static QString safeAddress(const QUrl &url);
    // The time-out tests use instead of kTransferTimeoutMs (0 restores it).
    static void setTransferTimeoutMs(int ms);
    // The size limit tests use instead of kMaxDownloadBytes (0 restores it).
    static void setMaxDownloadBytes(qint64 bytes);
    // The key taken as this build's own (tests); nothing: the compiled one.
    static void setBuiltInKey(std::optional<QString> key);
    // The replacement key's file (tests); nothing: /etc/velmora/update-key.
    static void setKeyFile(std::optional<QString> path);

signals:
    void changed();
    void failed(const QString &error);
    void downloaded(const QString &file);

private:
    QString _downloadUrl;
    QString _version;
    double _progress = 0;
    bool _downloading = false;
    QString _downloadedFile;
};

// Shown when this build's version differs from the recorded one. It cannot be
// closed: the only way on is "UPDATE NOW", and after the download "CLOSE",
// which hands the file to the desktop's opener and ends the program.
class UpdateDialog : public DarkDialog {
    Q_OBJECT
public:
    UpdateDialog(QString downloadUrl, QString version, QWidget *parent = nullptr);

    UpdateDialogState *state() const { return _state; }
    // The "Update Downloaded" dialog once it is open.
    DarkDialog *downloadedDialog() const { return _downloadedDialog; }

    void startDownload();

    // The program that is given the downloaded file as its one argument
    // ("xdg-open"), run without a shell.
    static void setOpenerProgram(const QString &program);
    static QString openerProgram();
    // How the program ends after "CLOSE": QCoreApplication::exit by default.
    static void setExitHandler(std::function<void(int)> handler);

private:
    void showState();
    void showMacUpdateDialog();
    QCoro::Task<void> closeAndExit(QString file);

    UpdateDialogState *_state = nullptr;
    ProgressRing *_ring = nullptr;
    QLabel *_percent = nullptr;
    QPushButton *_updateNow = nullptr;
    QPointer<DarkDialog> _downloadedDialog;
};

} // namespace velmora
