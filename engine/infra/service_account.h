#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace velmora::drive {

// A failure of the drive upload. The text names what went wrong and never
// carries the private key or a token.
class DriveError : public std::runtime_error {
public:
    enum class Kind {
        NotSetUp,    // no folder or no credentials file configured
        Credentials, // the credentials file is missing, unreadable or not a key
        Exposed,     // the credentials file can be read by other users
        Untrusted,   // the credentials file belongs to another user or others may change it
        Network,     // no connection, TLS refused, reply cut
        TimedOut,    // a request ran out of its time
        Refused,     // the service answered with an error
    };
    DriveError(Kind kind, const QString &text) : std::runtime_error(text.toStdString()), _kind(kind) {}
    Kind kind() const { return _kind; }
    QString text() const { return QString::fromStdString(what()); }

private:
    Kind _kind;
};

// The scope that limits the program to the files it creates itself.
inline const QString kDriveFileScope = QStringLiteral("https://www.googleapis.com/auth/drive.file");
// Where the token is asked for when the credentials name no address.
inline const QString kDefaultTokenUri = QStringLiteral("https://oauth2.googleapis.com/token");

// A service account's key, as the provider's standard JSON credentials file
// holds it ("type": "service_account", "client_email", "private_key", ...).
struct ServiceAccount {
    QString clientEmail;
    QString privateKeyId;     // may be empty
    QString tokenUri;         // the credentials' own token address
    QByteArray privateKeyPem; // never logged or shown

    // Parses the JSON text; throws DriveError (Credentials) when it is not a
    // service-account key with a usable RSA private key.
    static ServiceAccount fromJson(const QByteArray &json);
    // Reads `path` and parses it. The settings file's rule holds: the file
    // must belong to this user and neither group nor others may change it;
    // and as it holds a secret, nor read it.
    static ServiceAccount load(const QString &path);
};

// base64url without padding, as JSON Web Tokens use it.
QByteArray base64Url(const QByteArray &data);

// The signed assertion (an RS256 JSON Web Token) that asks `audience` for an
// access token for `scopes`, issued at `nowSecs` (seconds since the epoch) and
// valid for one hour. Throws DriveError (Credentials) when the key cannot sign.
QByteArray signedAssertion(const ServiceAccount &account, const QStringList &scopes, const QString &audience,
                           qint64 nowSecs);

} // namespace velmora::drive
