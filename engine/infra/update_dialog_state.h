#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace velmora {

// The download of a new version: progress, the file it became, and the rules
// of the download itself: https only, verified certificate, a transfer time-out,
// status and length checked; first the signed statement (the address with
// ".sig"), which must be signed with the update key and name this platform and
// the announced version, not older than this program's unless it is signed as
// allowed to replace newer versions; then the file, streamed into a private file beside its
// final name, hashed as it arrives, and put in place only when its SHA-256 is
// the signed one, so that a failure leaves no half or unsigned file behind.
// The statement is saved beside the file (its name plus ".sig"): the install
// step checks the file against it again, as root, when it installs it.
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

} // namespace velmora
