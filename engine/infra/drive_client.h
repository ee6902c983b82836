#pragma once

#include "engine/infra/service_account.h"
#include "engine/logs/log.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::drive {

// A file to create: its metadata and its bytes.
struct NewFile {
    QString name;
    QString mimeType; // the metadata's type and the content part's own
    QStringList parents;
    QByteArray content;
};

// The cloud drive's client: signs in as a service account (an RS256 assertion
// exchanged for an access token at the token address, which is kept and reused
// until shortly before it expires) and creates files with one multipart upload
// (metadata + content). Every address must be https; certificates are verified;
// every request has a time limit and no redirect is followed.
class DriveClient {
public:
    struct Options {
        QString apiRoot;                            // "https://www.googleapis.com/" when empty
        QString tokenUri;                           // when set, used instead of the credentials' own address
        int transferTimeoutMs = 30000;              // a request that makes no progress for this long fails
        int requestTimeoutMs = 120000;              // no request takes longer than this
        QList<QSslCertificate> extraCaCertificates; // trusted beside the system's
        std::function<qint64()> clock;              // seconds since the epoch; the system clock when empty
    };
    // A token is asked for anew this many seconds before it expires.
    static constexpr qint64 kTokenMarginSecs = 60;
    // A token is kept no longer than this, whatever its answer says.
    static constexpr qint64 kMaxTokenLifeSecs = qint64{24} * 3600;
    // The largest answers read: a token answer is a few hundred bytes, an
    // upload's the new file's metadata. Reading stops past the bound.
    static constexpr qsizetype kMaxTokenReplyBytes = qsizetype{8} * 1024;
    static constexpr qsizetype kMaxUploadReplyBytes = qsizetype{256} * 1024;

    DriveClient();
    explicit DriveClient(Options options);

    // Creates `file`; returns the new file's id. Throws DriveError. An upload
    // refused for its token (401) is sent once more with a fresh token.
    QCoro::Task<QString> createFile(ServiceAccount account, QStringList scopes, NewFile file);

    // The client of the program, made from the settings at first use.
    static DriveClient &shared();
    // Replaces it (tests; null makes it anew from the settings at next use).
    static void setShared(std::unique_ptr<DriveClient> client);

    struct Reply {
        int status = 0; // 0 when no HTTP answer came
        QByteArray body;
        QString error; // empty when an HTTP answer came
        bool timedOut = false;
        bool tooLarge = false; // the answer passed its bound; `body` holds none of it
    };

private:
    QCoro::Task<QString> accessToken(const ServiceAccount &account, const QStringList &scopes);
    QCoro::Task<Reply> post(QString url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                            qsizetype maxReplyBytes);
    qint64 now() const;
    QString apiRoot() const;

    struct Token {
        QString key; // account, address and scopes it was issued for
        QString value;
        qint64 expiresAt = 0;
    };
    Options _options;
    std::optional<Token> _token;
};

} // namespace velmora::drive
