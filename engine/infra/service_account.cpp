/*
 * Loads a service-account key file and signs the JWT assertion that requests an access token with
 * it. load() judges the opened file's type, owner, permissions and size before fromJson() parses
 * it. fromJson() requires a client_email and a readable RSA private key, and fills in a default
 * token URI when none is given. signedAssertion() builds the compact header and claims,
 * base64url-encodes them and signs them RS256 with the stored PEM key, which is parsed again on
 * each call. Every parse goes through readRsaKey, which empties OpenSSL's error queue so that no
 * error text leaves it.
 */
#include "engine/infra/service_account.h"
#include "engine/infra/openssl_handles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace velmora::drive {

namespace {

using Kind = DriveError::Kind;

using openssl::Pkey;

// An encrypted key would otherwise make OpenSSL ask for a passphrase on the terminal.
int noPassphrase(char *, int, int, void *) { return -1; }

// The RSA key of `pem`, or null. OpenSSL's error queue is emptied either way:
// its texts may quote the key's bytes, so none of them is ever passed on.
Pkey readRsaKey(const QByteArray &pem) {
    // The memory BIO reads pem's bytes in place, and both of them end within this function.
    openssl::Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Pkey key;
    if (bio)
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    ERR_clear_error();
    // Any other key type, such as EC, is dropped, since the assertion is signed with RS256 only.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        key.reset();
    return key;
}

// A missing key or a non-string value gives an empty string.
QString field(const QJsonObject &o, const char *name) { return o.value(QLatin1String(name)).toString(); }

} // namespace

// JWT segments use the URL alphabet without '=' padding: "ab" encodes as YWI rather than YWI=.
QByteArray base64Url(const QByteArray &data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

ServiceAccount ServiceAccount::fromJson(const QByteArray &json) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Malformed JSON and a top-level array or scalar are refused alike.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials file is not valid JSON"));
    const QJsonObject o = doc.object();
    if (field(o, "type") != QLatin1String("service_account"))
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials file is not a service-account key"));
    ServiceAccount account;
    account.clientEmail = field(o, "client_email");
    account.privateKeyId = field(o, "private_key_id");
    account.tokenUri = field(o, "token_uri");
    account.privateKeyPem = field(o, "private_key").toUtf8();
    if (account.clientEmail.isEmpty())
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials file names no client_email"));
    // The key is parsed here only to prove that it reads; the PEM text, not the parsed key, is
    // what gets kept.
    if (account.privateKeyPem.isEmpty() || !readRsaKey(account.privateKeyPem))
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials file holds no readable RSA private key"));
    if (account.tokenUri.isEmpty())
        account.tokenUri = kDefaultTokenUri;
    return account;
}

ServiceAccount ServiceAccount::load(const QString &path) {
    QFile file(path);
    // Checked before opening, so a missing file gets its own message.
    if (!file.exists())
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials file %1 does not exist").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw DriveError(Kind::Credentials,
                         QStringLiteral("the credentials file %1 cannot be read: %2").arg(path, file.errorString()));
    // Judged on the file that was opened, not on whatever the name leads to later.
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0 || !S_ISREG(info.st_mode))
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials file %1 is not a plain file").arg(path));
    // Ownership is compared with the real user id of the running process.
    if (info.st_uid != ::getuid())
        throw DriveError(Kind::Untrusted,
                         QStringLiteral("the credentials file %1 belongs to another user; it was not used").arg(path));
    // Write access is checked before read access, so a file open to both reports Untrusted, not
    // Exposed.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        throw DriveError(Kind::Untrusted,
                         QStringLiteral("the credentials file %1 can be changed by other users; it was "
                                        "not used (chmod 600 it)")
                             .arg(path));
    if (info.st_mode & (S_IRGRP | S_IROTH))
        throw DriveError(Kind::Exposed,
                         QStringLiteral("the credentials file %1 can be read by other users; make it readable by its "
                                        "owner only (chmod 600)")
                             .arg(path));
    // A key file is a few kB; nothing larger is read.
    constexpr qint64 kMaxCredentialsBytes = qint64{64} * 1024;
    // Reading one byte past the limit tells a file of exactly 64 KiB, which is accepted, from a
    // larger one, without reading the larger one whole.
    const QByteArray json = file.read(kMaxCredentialsBytes + 1);
    if (json.size() > kMaxCredentialsBytes)
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials file %1 is too large").arg(path));
    return fromJson(json);
}

QByteArray signedAssertion(const ServiceAccount &account, const QStringList &scopes, const QString &audience,
                           qint64 nowSecs) {
    QJsonObject header{{QStringLiteral("alg"), QStringLiteral("RS256")},
                       {QStringLiteral("typ"), QStringLiteral("JWT")}};
    if (!account.privateKeyId.isEmpty())
        header.insert(QStringLiteral("kid"), account.privateKeyId);
    // exp is one hour after iat: nowSecs 1000 gives exp 4600.
    const QJsonObject claims{
        {QStringLiteral("iss"), account.clientEmail},
        {QStringLiteral("scope"), scopes.join(u' ')},
        {QStringLiteral("aud"), audience},
        {QStringLiteral("iat"), nowSecs},
        {QStringLiteral("exp"), nowSecs + 3600},
    };
    // The signing input is the header and the claims, each base64url-encoded, joined by a dot.
    const QByteArray input = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                             base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));

    const Pkey key = readRsaKey(account.privateKeyPem);
    if (!key)
        throw DriveError(Kind::Credentials, QStringLiteral("the credentials' private key cannot be read"));
    openssl::MdCtx ctx(EVP_MD_CTX_new());
    size_t length = 0;
    // The first EVP_DigestSign, with a null buffer, only reports the largest signature length; the
    // second writes the signature and may report fewer bytes, hence the resize after it.
    bool ok = ctx && EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
              EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(input.constData()),
                             size_t(input.size())) == 1;
    QByteArray signature;
    if (ok) {
        signature.resize(qsizetype(length));
        ok = EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                            reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size())) == 1;
        signature.resize(qsizetype(length));
    }
    // Emptied whether signing worked or not, as in readRsaKey.
    ERR_clear_error();
    if (!ok)
        throw DriveError(Kind::Credentials, QStringLiteral("the token request could not be signed"));
    // The result is three dot-joined segments: header, claims and signature.
    return input + '.' + base64Url(signature);
}

} // namespace velmora::drive
