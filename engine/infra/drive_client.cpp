/*
 * Creates files on a cloud drive as a service account, through one shared or injected DriveClient.
 * createFile builds a multipart body around a random boundary, gets an access token from
 * accessToken (cached in _token for one account, address and scope set) and sends both through
 * post. post alone does the network work: it requires https, verifies certificates, follows no
 * redirect, bounds time and answer size, and reports everything in a Reply. replyError turns a
 * failed Reply into a DriveError, adding the service's own cleaned message when its JSON carries
 * one.
 */
#include "engine/infra/drive_client.h"

#include "engine/infra/completion.h"
#include "engine/infra/settings.h"
#include "engine/logs/log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace velmora::drive {

namespace {

using Kind = DriveError::Kind;

// A function-local static, so shared() and setShared() act on the same slot.
std::unique_ptr<DriveClient> &sharedSlot() {
    static std::unique_ptr<DriveClient> slot;
    return slot;
}

// The longest part of a service's own text that is passed on.
constexpr qsizetype kMaxServiceText = 120;

// A text the service chose, as it may be logged and shown: one line of
// printable characters, cut to kMaxServiceText.
QString cleanServiceText(const QString &text) {
    // At most kMaxServiceText + 1 characters are kept, just enough to show that a cut is needed;
    // characters that are not printable become blanks, and simplified() then collapses runs of
    // blanks.
    QString out;
    out.reserve(qMin(text.size(), kMaxServiceText + 1));
    for (const QChar c : text) {
        if (out.size() > kMaxServiceText)
            break;
        out += c.isPrint() ? c : QChar(u' ');
    }
    out = out.simplified();
    // Example: a 121-character result becomes its first 119 characters, trimmed, plus an ellipsis,
    // so it is 120 characters at most.
    if (out.size() > kMaxServiceText)
        out = out.left(kMaxServiceText - 1).trimmed() + QChar(0x2026);
    return out;
}

// A service's error text from its JSON reply: {"error": "...", "error_description": "..."}
// for the token address, {"error": {"message": "..."}} for the API. Neither echoes a secret.
QString serviceMessage(const QByteArray &body) {
    // A body that is not JSON gives an empty object, so the message is empty and replyError adds
    // nothing.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isObject())
        return cleanServiceText(error.toObject().value(QStringLiteral("message")).toString());
    // The token address's shape. For example "invalid_grant" with description "Invalid JWT" gives
    // "invalid_grant: Invalid JWT".
    QString text = error.toString();
    const QString description = o.value(QStringLiteral("error_description")).toString();
    if (!description.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + description;
    return cleanServiceText(text);
}

// An access token goes into a header line: visible ASCII characters only.
bool usableToken(const QString &token) {
    // Rejects an empty token and any character outside 0x21..0x7e, including blanks, CR, LF and
    // non-ASCII, so the value cannot break the Authorization header.
    if (token.isEmpty())
        return false;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    return true;
}

// The checks go in this order because a timed-out or too-large reply also has status 0; only a
// real HTTP status gets the "refused with HTTP" text.
DriveError replyError(const char *what, const DriveClient::Reply &reply) {
    if (reply.timedOut)
        return DriveError(Kind::TimedOut, QStringLiteral("the %1 timed out").arg(QLatin1String(what)));
    if (reply.tooLarge)
        return DriveError(Kind::Refused, QStringLiteral("the answer to the %1 was too large").arg(QLatin1String(what)));
    if (reply.status == 0)
        return DriveError(Kind::Network, QStringLiteral("the %1 failed: %2").arg(QLatin1String(what), reply.error));
    QString text = QStringLiteral("the %1 was refused with HTTP %2").arg(QLatin1String(what)).arg(reply.status);
    const QString message = serviceMessage(reply.body);
    if (!message.isEmpty())
        text += QStringLiteral(" (") + message + u')';
    return DriveError(Kind::Refused, text);
}

// 16 random bytes give 32 hex digits after the prefix. A boundary found inside the metadata or the
// content would end a part early, so such a boundary is drawn again.
QByteArray boundaryFor(const QByteArray &a, const QByteArray &b) {
    for (;;) {
        quint32 random[4];
        QRandomGenerator::system()->fillRange(random);
        QByteArray boundary = "velmora_" + QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
        if (!a.contains(boundary) && !b.contains(boundary))
            return boundary;
    }
}

} // namespace

DriveClient::DriveClient() : DriveClient(Options{}) {}

DriveClient::DriveClient(Options options) : _options(std::move(options)) {}

// Made on first use from the current settings; empty addresses fall back to defaults in apiRoot()
// and accessToken().
DriveClient &DriveClient::shared() {
    auto &slot = sharedSlot();
    if (!slot) {
        const Settings &s = Settings::current();
        Options options;
        options.apiRoot = s.driveApiRoot;
        options.tokenUri = s.driveTokenUri;
        slot = std::make_unique<DriveClient>(std::move(options));
    }
    return *slot;
}

void DriveClient::setShared(std::unique_ptr<DriveClient> client) { sharedSlot() = std::move(client); }

// An injected clock lets tests move token expiry; it counts in seconds, like the system clock it
// replaces.
qint64 DriveClient::now() const { return _options.clock ? _options.clock() : QDateTime::currentSecsSinceEpoch(); }

QString DriveClient::apiRoot() const {
    QString root = _options.apiRoot.isEmpty() ? QStringLiteral("https://www.googleapis.com/") : _options.apiRoot;
    // The slash lets relative paths such as "upload/drive/v3/files" be appended directly.
    if (!root.endsWith(u'/'))
        root += u'/';
    return root;
}

QCoro::Task<DriveClient::Reply> DriveClient::post(QString address, QList<QPair<QByteArray, QByteArray>> headers,
                                                  QByteArray body, qsizetype maxReplyBytes) {
    const QUrl url(address);
    // Fails before anything is sent. The message drops user info and query so no credential in
    // them is shown.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw DriveError(Kind::NotSetUp, QStringLiteral("the address %1 is not an https address")
                                             .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    QNetworkRequest request(url);
    // This bounds a stall; the deadline timer below bounds the whole request.
    request.setTransferTimeout(_options.transferTimeoutMs);
    // A 3xx answer comes back as its status and is refused by the callers' status checks.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!_options.extraCaCertificates.isEmpty())
        tls.addCaCertificates(_options.extraCaCertificates);
    request.setSslConfiguration(tls);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // The manager owns the reply, and both are still in use when finished()
    // returns: they are deleted later, never inside it.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> manager(
        new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(manager->post(request, body),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    // The answer is read as it arrives and the transfer stopped once it passes
    // its bound, announced or not.
    QByteArray received;
    bool tooLarge = false;
    // Reads at most one byte beyond the bound, which is enough to detect an unannounced large
    // answer. Example: with bound 8192 and 8000 bytes received, up to 193 bytes are read, and 8193
    // aborts. A Content-Length over the bound aborts at the headers. The data is cleared, so none
    // of it is returned.
    auto take = [raw, &received, &tooLarge, maxReplyBytes] {
        if (tooLarge)
            return;
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray chunk = raw->read(maxReplyBytes + 1 - received.size());
        received += chunk;
        if (received.size() > maxReplyBytes || (length.isValid() && length.toLongLong() > maxReplyBytes)) {
            tooLarge = true;
            received.clear();
            raw->abort();
        }
    };
    // Connected to the header signal as well, so an announced length is checked before any body
    // arrives.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, take);
    QObject::connect(raw, &QIODevice::readyRead, raw, take);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    // Aborting ends the reply, which emits finished and so ends the wait below.
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    // Shared, so the lambda held by the reply's connection keeps the completion alive.
    auto finished = std::make_shared<Completion<bool>>();
    QObject::connect(raw, &QNetworkReply::finished, raw, [finished] { finished->complete(true); });
    if (!raw->isFinished()) {
        deadline.start(_options.requestTimeoutMs);
        co_await CompletionAwaiter<bool>(finished);
        deadline.stop();
    }

    Reply out;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Takes bytes that arrived after the last readyRead.
    if (raw->isOpen())
        take();
    if (tooLarge) {
        out.tooLarge = true;
        out.error = QStringLiteral("the answer was too large");
        co_return out;
    }
    out.body = std::move(received);
    // A transfer time-out ends as a cancelled operation too.
    out.timedOut = timedOut || raw->error() == QNetworkReply::OperationCanceledError;
    const bool http = status.isValid();
    // A 2xx status with a network error means the body was cut off. It is reported as having no
    // HTTP answer, so a partial body is never taken as success.
    const bool cut = http && status.toInt() / 100 == 2 && raw->error() != QNetworkReply::NoError;
    if (http && !out.timedOut && !cut) {
        out.status = status.toInt();
    } else {
        out.error = raw->errorString();
        if (out.error.isEmpty())
            out.error = QStringLiteral("no reply");
    }
    co_return out;
}

QCoro::Task<QString> DriveClient::accessToken(const ServiceAccount &account, const QStringList &scopes) {
    const QString tokenUri = _options.tokenUri.isEmpty() ? account.tokenUri : _options.tokenUri;
    // A change of account, token address or scopes misses the cache.
    const QString key = account.clientEmail + u'\n' + tokenUri + u'\n' + scopes.join(u' ');
    // Example: issued at 1000 with expires_in 3600, so expiresAt is 4600; the token is reused
    // while now is below 4540.
    if (_token && _token->key == key && now() < _token->expiresAt - kTokenMarginSecs)
        co_return _token->value;
    // Dropped first, so a failed sign-in leaves no stale token behind.
    _token.reset();

    // Taken before the request, so expiry counts from before the round trip.
    const qint64 issuedAt = now();
    const QByteArray assertion = signedAssertion(account, scopes, tokenUri, issuedAt);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"));
    form.addQueryItem(QStringLiteral("assertion"), QString::fromLatin1(assertion));
    const Reply reply = co_await post(tokenUri, {{"Content-Type", "application/x-www-form-urlencoded"}},
                                      form.toString(QUrl::FullyEncoded).toUtf8(), kMaxTokenReplyBytes);
    if (reply.status != 200)
        throw replyError("sign-in to the drive", reply);
    const QJsonObject o = QJsonDocument::fromJson(reply.body).object();
    const QString value = o.value(QStringLiteral("access_token")).toString();
    // Kept no longer than a day, which also keeps the sum below from overflowing.
    const qint64 expiresIn = qMin(o.value(QStringLiteral("expires_in")).toInteger(0), kMaxTokenLifeSecs);
    if (!usableToken(value) || expiresIn <= 0)
        throw DriveError(Kind::Refused, QStringLiteral("the drive's sign-in answered without a usable token"));
    _token = Token{key, value, issuedAt + expiresIn};
    co_return value;
}

QCoro::Task<QString> DriveClient::createFile(ServiceAccount account, QStringList scopes, NewFile file) {
    QJsonObject metadata{{QStringLiteral("name"), file.name}, {QStringLiteral("mimeType"), file.mimeType}};
    if (!file.parents.isEmpty())
        metadata.insert(QStringLiteral("parents"), QJsonArray::fromStringList(file.parents));
    const QByteArray meta = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    const QByteArray boundary = boundaryFor(meta, file.content);
    QByteArray body;
    // The extra 256 bytes cover the boundary lines and part headers.
    body.reserve(file.content.size() + meta.size() + 256);
    body += "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + meta + "\r\n";
    body += "--" + boundary + "\r\nContent-Type: " + file.mimeType.toLatin1() + "\r\n\r\n";
    body += file.content;
    // The closing boundary ends with "--", as multipart/related requires.
    body += "\r\n--" + boundary + "--\r\n";
    // supportsAllDrives: the folder may be in a shared drive, where a service
    // account's files are kept.
    const QString url = apiRoot() + QStringLiteral("upload/drive/v3/files?uploadType=multipart&supportsAllDrives=true"
                                                   "&fields=id");

    // The body is built once and sent again unchanged. Only the first 401 retries; a second one
    // falls through to replyError.
    for (int attempt = 0;; ++attempt) {
        const QString token = co_await accessToken(account, scopes);
        const Reply reply = co_await post(url,
                                          {{"Authorization", "Bearer " + token.toUtf8()},
                                           {"Content-Type", "multipart/related; boundary=" + boundary}},
                                          body, kMaxUploadReplyBytes);
        if (reply.status == 401 && attempt == 0) {
            qCInfo(logs::drive) << "the drive refused the access token; signing in again";
            _token.reset();
            continue;
        }
        if (reply.status < 200 || reply.status > 299)
            throw replyError("upload", reply);
        // The "fields=id" query limits the answer to the id.
        const QString id = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            throw DriveError(Kind::Refused, QStringLiteral("the drive's answer to the upload named no file id"));
        co_return id;
    }
}

} // namespace velmora::drive
