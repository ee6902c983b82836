#include "engine/infra/update_dialog_state.h"

#include "engine/infra/completion.h"
#include "engine/infra/update_statement.h"
#include "engine/logs/log.h"
#include "engine/platform/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace velmora {

namespace {

int g_transferTimeoutMs = 0;
qint64 g_maxDownloadBytes = 0;
std::optional<QString> g_builtInKey;
std::optional<QString> g_keyFile;

qint64 maxDownloadBytes() { return g_maxDownloadBytes > 0 ? g_maxDownloadBytes : UpdateDialogState::kMaxDownloadBytes; }

// Every spelling of the address in `text` becomes its safe form.
QString scrub(QString text, const QUrl &url) {
    if (!url.isValid())
        return text;
    const QString safe = UpdateDialogState::safeAddress(url);
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString(),
                                url.toString(QUrl::RemovePassword)}) {
        if (!form.isEmpty())
            text.replace(form, safe);
    }
    if (url.hasQuery()) {
        for (const QString &query :
             {url.query(QUrl::FullyEncoded), url.query(QUrl::PrettyDecoded), url.query(QUrl::FullyDecoded)}) {
            if (!query.isEmpty())
                text.replace(query, QString());
        }
    }
    return text;
}

// The log line of a failed download; the address in it is already safe.
void logFailure(const QString &error, const char *step) {
    qCWarning(logs::update).noquote() << QStringLiteral("Download error: ") + error + QStringLiteral("\n  at ") +
                                             QLatin1String(step);
}

// The address of the signed statement: the address as stored, with ".sig"
// after its path and its query (a signed address carries one) kept. Built from
// the text itself, so that nothing encoded in the path ("%2F") is decoded.
QUrl signatureAddress(const QString &stored) {
    QString text = stored.trimmed();
    const qsizetype fragment = text.indexOf(u'#');
    if (fragment >= 0)
        text.truncate(fragment);
    const qsizetype query = text.indexOf(u'?');
    text = query < 0 ? text + QStringLiteral(".sig") : text.left(query) + QStringLiteral(".sig") + text.mid(query);
    return QUrl(text, QUrl::StrictMode);
}

// Receives the body piece by piece: an error text stops the transfer.
using Sink = std::function<QString(const QByteArray &chunk, qint64 total)>;

// Runs one GET; the body goes to `sink` as it arrives. Returns the error text
// (the sink's own when it stopped the transfer), empty on success.
QCoro::Task<QString> fetch(QUrl url, Sink sink, QObject *context, std::function<void(qint64, qint64)> onProgress) {
    // The frame ends inside the reply's own finished() (an abort or time-out
    // included, which still use the reply afterwards): the manager, which owns
    // the reply, and the reply itself are therefore deleted later, never here.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> manager(
        new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    QNetworkRequest request(url);
    request.setTransferTimeout(g_transferTimeoutMs > 0 ? g_transferTimeoutMs : UpdateDialogState::kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(manager->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    // Bounded: the toolkit stops reading the socket until the file has taken
    // what came, so a large download never waits in memory for the disk.
    raw->setReadBufferSize(UpdateDialogState::kReadBufferBytes);

    qint64 written = 0;
    QString refusal;
    QPointer<QObject> alive(context);
    auto drain = [&] {
        if (!refusal.isEmpty())
            return;
        const QByteArray chunk = raw->readAll();
        if (chunk.isEmpty())
            return;
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() ? length.toLongLong() : -1;
        refusal = sink(chunk, total);
        if (!refusal.isEmpty()) {
            raw->abort();
            return;
        }
        written += chunk.size();
        // Counted here rather than from the reply's progress signal, which the
        // toolkit thins out: the last chunk before a pause would go unreported.
        if (onProgress && alive)
            onProgress(written, total);
    };
    // The frame outlives both connections: they go with the reply.
    QObject::connect(raw, &QIODevice::readyRead, raw, drain);

    auto finished = std::make_shared<Completion<bool>>();
    QObject::connect(raw, &QNetworkReply::finished, raw, [finished] { finished->complete(true); });
    if (!raw->isFinished())
        co_await CompletionAwaiter<bool>(finished);
    drain();

    if (!refusal.isEmpty())
        co_return refusal;
    if (raw->url().scheme() != QLatin1String("https"))
        co_return QStringLiteral("the download was redirected away from https");
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        const QString reason = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        co_return QStringLiteral("the server replied %1 %2").arg(status.toInt()).arg(reason).trimmed();
    }
    if (raw->error() == QNetworkReply::OperationCanceledError)
        co_return QStringLiteral("the transfer timed out");
    if (raw->error() == QNetworkReply::RemoteHostClosedError)
        co_return QStringLiteral("the download was interrupted: the server closed the connection before the whole "
                                 "file had arrived (%1 bytes came). Try again with \"UPDATE NOW\".")
            .arg(written);
    if (raw->error() != QNetworkReply::NoError)
        co_return scrub(scrub(raw->errorString(), raw->url()), url);
    if (!status.isValid())
        co_return QStringLiteral("the server sent no HTTP status");
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != written)
        co_return QStringLiteral("the download was interrupted: %1 of %2 bytes arrived. Try again with \"UPDATE NOW\".")
            .arg(written)
            .arg(length.toLongLong());
    co_return QString();
}

// The signed statement at `url`, checked with `publicKey`; the error text,
// empty on success.
QCoro::Task<QString> fetchStatement(QUrl url, QByteArray publicKey, update::Statement *statement, QByteArray *raw,
                                    QObject *context) {
    QByteArray body;
    const QString error = co_await fetch(url,
                                         [&body](const QByteArray &chunk, qint64 total) {
                                             if (total > update::kMaxStatementBytes ||
                                                 body.size() + chunk.size() > update::kMaxStatementBytes)
                                                 return QStringLiteral("the update's signature file is too large");
                                             body += chunk;
                                             return QString();
                                         },
                                         context, {});
    if (error.startsWith(QLatin1String("the update's")))
        co_return error;
    if (!error.isEmpty())
        co_return QStringLiteral("the update's signature could not be downloaded: ") + error;
    QString problem;
    const std::optional<update::Statement> read = update::readStatement(body, publicKey, &problem);
    if (!read)
        co_return problem;
    *statement = *read;
    *raw = body;
    co_return QString();
}

// Writes `bytes` as `target`, mode 0600, through a private file beside it that
// replaces it in one step. The error text, empty on success.
QString writePrivateFile(const QString &target, const QByteArray &bytes) {
    const QFileInfo info(target);
    const QString partial =
        info.dir().filePath(QStringLiteral(".%1.%2.part")
                                .arg(info.fileName(), QString::number(QRandomGenerator::system()->generate64(), 16)));
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("%1 could not be written: %2").arg(target, file.errorString());
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = written ? QString::fromLocal8Bit(strerror(errno)) : file.errorString();
        file.remove();
        return QStringLiteral("%1 could not be written: %2").arg(target, why);
    }
    return QString();
}

// Downloads `url` into a private file beside `target`, hashing it as it
// arrives; only a file of the signed size and hash replaces `target`, and the
// signed statement `statementFile` is then saved beside it (`target`.sig) for
// the install step, which checks the package again as root. Returns the error
// text, empty on success. Runs to its end even when `context` goes away (the
// file is then kept).
QCoro::Task<QString> downloadFile(QUrl url, QString target, QByteArray sha256, QByteArray statementFile,
                                  QObject *context, std::function<void(qint64, qint64)> onProgress) {
    const QFileInfo info(target);
    // A new file of mode 0600 under a name no other download uses; it is
    // removed again unless it becomes the target. Unbuffered: each piece goes
    // to the file as it arrives, not into a buffer that holds the last pieces
    // back until more come.
    const QString partial =
        info.dir().filePath(QStringLiteral(".%1.%2.part")
                                .arg(info.fileName(), QString::number(QRandomGenerator::system()->generate64(), 16)));
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                   QFile::ReadOwner | QFile::WriteOwner))
        co_return QStringLiteral("%1 could not be written: %2").arg(partial, file.errorString());
    bool keep = false;
    const auto removeUnlessKept = qScopeGuard([&] {
        if (!keep)
            file.remove();
    });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 limit = maxDownloadBytes();
    qint64 written = 0;
    const QString error = co_await fetch(
        url,
        [&](const QByteArray &chunk, qint64 total) {
            if (total > limit || written + chunk.size() > limit)
                return QStringLiteral("the download is larger than the %1 MiB an update may have")
                    .arg(limit / (qint64{1024} * 1024));
            if (file.write(chunk) != chunk.size())
                return QStringLiteral("%1 could not be written: %2").arg(target, file.errorString());
            hash.addData(chunk);
            written += chunk.size();
            return QString();
        },
        context, std::move(onProgress));
    if (!error.isEmpty())
        co_return error;
    if (hash.result() != sha256)
        co_return QStringLiteral("the downloaded file is not the signed update (its SHA-256 differs)");
    if (!file.flush() || ::fsync(file.handle()) != 0)
        co_return QStringLiteral("%1 could not be written: %2").arg(target, file.errorString());
    file.close();
    // The statement first: a package in place always has its own beside it.
    if (const QString problem = writePrivateFile(target + QStringLiteral(".sig"), statementFile); !problem.isEmpty())
        co_return problem;
    // Replaces an older download in one step.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(target + QStringLiteral(".sig"));
        co_return QStringLiteral("%1 could not be written: %2").arg(target, why);
    }
    keep = true;
    co_return QString();
}

} // namespace

UpdateDialogState::UpdateDialogState(QString downloadUrl, QString version, QObject *parent)
    : QObject(parent), _downloadUrl(std::move(downloadUrl)), _version(std::move(version)) {}

void UpdateDialogState::setTransferTimeoutMs(int ms) { g_transferTimeoutMs = ms; }
void UpdateDialogState::setMaxDownloadBytes(qint64 bytes) { g_maxDownloadBytes = bytes; }
void UpdateDialogState::setBuiltInKey(std::optional<QString> key) { g_builtInKey = std::move(key); }
void UpdateDialogState::setKeyFile(std::optional<QString> path) { g_keyFile = std::move(path); }

QString UpdateDialogState::safeAddress(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QCoro::Task<void> UpdateDialogState::startDownload() {
    if (_downloading)
        co_return;
    _downloading = true;
    _progress = 0;
    _downloadedFile.clear();
    emit changed();

    QPointer<UpdateDialogState> self(this);
    const QUrl url(_downloadUrl, QUrl::StrictMode);
    QString error;
    QString target;
    const char *step = "UpdateDialogState::startDownload: checking the address";
    try {
        const update::Key key =
            update::resolveKey(g_builtInKey.value_or(update::builtInKey()), g_keyFile.value_or(update::kSystemKeyFile));
        update::Statement statement;
        QByteArray statementFile;
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            error = QStringLiteral("the recorded download address is not an https address; an administrator must "
                                   "record the update's https address for this version");
        } else if (!key.problem.isEmpty()) {
            error = key.problem;
        } else {
            // The statement first: without it the file is not worth fetching.
            step = "UpdateDialogState::startDownload: downloading the signed statement";
            error =
                co_await fetchStatement(signatureAddress(_downloadUrl), key.bytes, &statement, &statementFile, this);
            if (!self)
                co_return; // nothing fetched that could be opened
            const auto &package = platform::Registry::packageInfo();
            const QString platform = package.platformName();
            const QString running = package.version();
            if (error.isEmpty() && statement.platform != platform)
                error = QStringLiteral("the signed update is for the platform \"%1\", not \"%2\"")
                            .arg(statement.platform.left(40), platform);
            else if (error.isEmpty() && statement.version != _version)
                error = QStringLiteral("the signed update is version \"%1\", but version \"%2\" was announced")
                            .arg(statement.version.left(40), _version.left(40));
            // Anyone who can write app_versions can announce an older release;
            // only the one who signs releases can let it replace a newer one.
            else if (error.isEmpty())
                error = update::olderRefusal(statement, running, QStringLiteral("this program's version"));
        }
        if (error.isEmpty()) {
            step = "UpdateDialogState::startDownload: creating the application-support folder";
            const QString folder = platform::Registry::paths().applicationSupportDir();
            if (folder.isEmpty() || !QDir().mkpath(folder)) {
                error = QStringLiteral("the folder %1 could not be created").arg(folder);
            } else {
                step = "UpdateDialogState::startDownload: downloading into the folder";
                target = QDir(folder).filePath(platform::Registry::packageInfo().updateFileName());
                error = co_await downloadFile(url, target, statement.sha256, statementFile, this,
                                              [this](qint64 received, qint64 total) {
                                                  if (total <= 0)
                                                      return; // no total: the indicator stays where it is
                                                  _progress = qBound(0.0, double(received) / double(total), 1.0);
                                                  emit changed();
                                              });
            }
        }
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    if (!error.isEmpty()) {
        logFailure(error, step);
        if (!self)
            co_return;
        _downloading = false;
        _progress = 0;
        emit changed();
        emit failed(error);
        co_return;
    }
    if (!self)
        co_return; // the file stays; nothing opens
    _downloadedFile = target;
    _downloading = false;
    emit changed();
    emit downloaded(target);
}

} // namespace velmora
