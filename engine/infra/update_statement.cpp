/*
 * Reads, checks, writes and signs the update statement: the short text file that binds a platform,
 * a version and a file's SHA-256 to an Ed25519 signature. resolveKey picks the public key, first
 * from a root-owned key file and otherwise from the key compiled into the build. readStatement
 * parses the lines, finds the signed prefix and verifies it with libsodium. signStatement builds
 * the same prefix with signedLines and signs it through OpenSSL, so both sides sign and verify the
 * same bytes. olderRefusal and compareVersions then decide whether a verified statement may
 * replace the installed version.
 */
#include "engine/infra/update_statement.h"
#include "engine/infra/openssl_handles.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#ifndef VELMORA_UPDATE_PUBLIC_KEY
#define VELMORA_UPDATE_PUBLIC_KEY ""
#endif

namespace velmora::update {

namespace {

// Every statement begins with this line, and it is part of the signed bytes. Because readStatement
// compares it exactly, a signature made over any other content cannot pass as a statement.
const QByteArray kFormatLine = QByteArrayLiteral("velmora-update-1");
const QByteArray kDowngradeLine = QByteArrayLiteral("downgrade=allowed");
const QByteArray kReplacesName = QByteArrayLiteral("replaces");

// The result of sodium_init is kept in a function-local static, so the library is set up once.
// Zero or more counts as ready; if it failed, every later call throws again.
void initSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// The value of a "name=value" line, or nothing when the line is another one.
std::optional<QByteArray> valueOf(const QByteArray &line, const char *name) {
    const QByteArray prefix = QByteArray(name) + '=';
    if (!line.startsWith(prefix))
        return std::nullopt;
    return line.mid(prefix.size());
}

// An empty text counts as hex, so callers check the length before relying on this.
bool isHex(const QByteArray &text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// This is the OpenSSL passphrase callback. Returning -1 makes a passphrase-protected PEM fail to
// load instead of asking for a passphrase.
int noPassphrase(char *, int, int, void *) { return -1; }

} // namespace

QString builtInKey() { return QStringLiteral(VELMORA_UPDATE_PUBLIC_KEY).trimmed(); }

// Hex is tried only for exactly 64 hex characters. Anything else goes through strict base64, where
// 44 characters carry 32 bytes. A result that is not 32 bytes gives an empty array.
QByteArray decodePublicKey(const QString &text) {
    const QByteArray raw = text.trimmed().toLatin1();
    QByteArray key;
    if (raw.size() == qsizetype{2} * crypto_sign_PUBLICKEYBYTES && isHex(raw))
        key = QByteArray::fromHex(raw);
    if (key.size() != crypto_sign_PUBLICKEYBYTES) {
        const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
        key = decoded ? decoded.decoded : QByteArray();
    }
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

Key resolveKey(const QString &builtIn, const QString &keyFile) {
    Key out;
    QString fromFile;
    const QByteArray path = QFile::encodeName(keyFile);
    // With O_NONBLOCK, opening a FIFO returns at once instead of waiting. The fstat check below
    // then refuses anything that is not a regular file.
    const int fd = keyFile.isEmpty() ? -1 : ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A missing file (ENOENT) is no problem and falls through to the built-in key. Any other open
    // failure stops here with no fallback.
    if (fd < 0 && errno != ENOENT && !keyFile.isEmpty()) {
        out.problem = QStringLiteral("the update key file %1 cannot be read: %2")
                          .arg(keyFile, QString::fromLocal8Bit(strerror(errno)));
        return out;
    }
    if (fd >= 0) {
        // Judged on the file that was opened, not on its name a moment before.
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            out.problem = QStringLiteral("the update key file %1 is not a file").arg(keyFile);
            return out;
        }
        // The owner must be uid 0 and neither the group nor others may have write permission. For
        // example, mode 644 passes and mode 664 is refused.
        if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
            out.problem = QStringLiteral("the update key file %1 could have been written by someone other than "
                                         "root; it was not used (an administrator must make it root's, mode 644)")
                              .arg(keyFile);
            return out;
        }
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // There is a single read into 1024 bytes. A read that fills the buffer is taken as too
        // long, so a key file holds at most 1023 bytes.
        if (n < 0 || n == ssize_t(sizeof buffer)) {
            out.problem = QStringLiteral("the update key file %1 holds no Ed25519 public key").arg(keyFile);
            return out;
        }
        fromFile = QString::fromLatin1(buffer, n);
    }
    // A file holding only blanks falls back to the built-in key. A file with any other text that
    // does not decode is a problem and never falls back.
    if (!fromFile.trimmed().isEmpty()) {
        out.bytes = decodePublicKey(fromFile);
        if (out.bytes.isEmpty())
            out.problem = QStringLiteral("the update key file %1 holds no Ed25519 public key; an administrator "
                                         "must correct it")
                              .arg(keyFile);
        return out;
    }
    if (builtIn.trimmed().isEmpty()) {
        out.problem = QStringLiteral("this installation has no update key, so no update can be checked; an "
                                     "administrator must install a build made with the update key");
        return out;
    }
    out.bytes = decodePublicKey(builtIn);
    if (out.bytes.isEmpty())
        out.problem = QStringLiteral("the update key this installation was built with is not an Ed25519 public "
                                     "key; an administrator must install a build made with the right key");
    return out;
}

// For "1.10.0" against "1.9", the first parts are equal, then "10" is longer than "9", giving 1.
// "1.02" equals "1.2", and a missing part counts as "0".
int compareVersions(const QString &a, const QString &b) {
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        QString x = left.value(i, QStringLiteral("0"));
        QString y = right.value(i, QStringLiteral("0"));
        // When either part is not all digits, both are compared as text. For example, "0a" against
        // "0" gives 1.
        if (digits.match(x).hasMatch() && digits.match(y).hasMatch()) {
            // As numbers of any length: without leading zeros, the longer is the larger.
            while (x.size() > 1 && x.startsWith(u'0'))
                x.remove(0, 1);
            while (y.size() > 1 && y.startsWith(u'0'))
                y.remove(0, 1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
        }
        if (const int c = x.compare(y); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

// These must be exactly the bytes readStatement verifies. The downgrade and replaces lines appear
// only when downgrade is set.
QByteArray signedLines(const Statement &statement) {
    return kFormatLine + '\n' + "platform=" + statement.platform.toUtf8() + '\n' +
           "version=" + statement.version.toUtf8() + '\n' + "sha256=" + statement.sha256.toHex() + '\n' +
           (statement.downgrade ? kDowngradeLine + '\n' + kReplacesName + '=' + statement.replaces.toUtf8() + '\n'
                                : QByteArray());
}

// Suppose the installed version is "2.0" and the statement's version is "1.9", a downgrade that
// replaces "2.0.0". compareVersions gives 0 for "2.0.0" against "2.0", so this returns empty.
QString olderRefusal(const Statement &statement, const QString &installed, const QString &installedName) {
    if (compareVersions(statement.version, installed) >= 0 ||
        (statement.downgrade && !statement.replaces.isEmpty() && compareVersions(statement.replaces, installed) == 0))
        return QString();
    const QString older = QStringLiteral("the signed update is version \"%1\", older than %2 \"%3\", ")
                              .arg(statement.version.left(40), installedName, installed);
    if (!statement.downgrade)
        return older + QStringLiteral("and is not signed as one that may replace newer versions");
    if (statement.replaces.isEmpty())
        return older + QStringLiteral("and its downgrade line names no version it replaces; whoever signs releases "
                                      "must sign it again with sign-update --downgrade-from VERSION");
    return older + QStringLiteral("and is signed to replace version \"%1\" only").arg(statement.replaces.left(40));
}

std::optional<Statement> readStatement(const QByteArray &file, const QByteArray &publicKey, QString *error) {
    const QString notAStatement = QStringLiteral("the update's signature file is not a signed update statement");
    // The size is checked before the file is split, so an oversized file is never split.
    if (file.size() > kMaxStatementBytes) {
        *error = QStringLiteral("the update's signature file is too large");
        return std::nullopt;
    }
    QList<QByteArray> lines = file.split('\n');
    // Five lines, or seven with the downgrade line and the version it
    // replaces, each ended by "\n": the split leaves one empty piece after
    // them. A downgrade line without the version (as statements were once
    // signed) is read, and lets the update replace no version.
    const bool downgrade = (lines.size() == 7 || lines.size() == 8) && lines[4] == kDowngradeLine;
    const std::optional<QByteArray> replaces =
        lines.size() == 8 ? valueOf(lines[5], kReplacesName.constData()) : std::optional<QByteArray>();
    if ((lines.size() != 6 && !downgrade) || (lines.size() == 8 && (!replaces || replaces->isEmpty())) ||
        !lines.last().isEmpty() || lines[0] != kFormatLine) {
        *error = notAStatement;
        return std::nullopt;
    }
    const auto platform = valueOf(lines[1], "platform");
    const auto version = valueOf(lines[2], "version");
    const auto sha = valueOf(lines[3], "sha256");
    // The signature line is always the last non-empty piece, whatever the count.
    const auto signature = valueOf(lines[lines.size() - 2], "signature");
    if (!platform || !version || !sha || !signature || sha->size() != 64 || !isHex(*sha)) {
        *error = notAStatement;
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(signature->trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES) {
        *error = QStringLiteral("the update's signature file holds no Ed25519 signature");
        return std::nullopt;
    }
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        *error = QStringLiteral("this installation has no update key");
        return std::nullopt;
    }
    // The signed bytes are the file up to the signature line, exactly as sent.
    qsizetype signedLength = 0;
    for (qsizetype i = 0; i < lines.size() - 2; ++i)
        signedLength += lines[i].size() + 1;
    // libsodium is initialised before its first call here.
    initSodium();
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                                    reinterpret_cast<const unsigned char *>(file.constData()),
                                    static_cast<unsigned long long>(signedLength),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0) {
        *error = QStringLiteral("the update's signature does not match this installation's update key");
        return std::nullopt;
    }
    Statement out;
    out.platform = QString::fromUtf8(*platform);
    out.version = QString::fromUtf8(*version);
    out.sha256 = QByteArray::fromHex(*sha);
    out.downgrade = downgrade;
    out.replaces = replaces ? QString::fromUtf8(*replaces) : QString();
    return out;
}

QByteArray signStatement(const Statement &statement, const QByteArray &privateKeyPem, QString *error) {
    // This memory BIO reads privateKeyPem in place, so the array must outlive the BIO.
    openssl::Bio bio(BIO_new_mem_buf(privateKeyPem.constData(), int(privateKeyPem.size())));
    openssl::Pkey key;
    if (bio)
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    // Clearing the OpenSSL error queue means a failed load leaves no entries for later OpenSSL
    // calls on this thread.
    ERR_clear_error();
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("the key file holds no Ed25519 private key");
        return {};
    }
    // A newline inside a field would add lines and change how readStatement splits the file. A
    // 32-byte hash is what makes the 64 hex digits readStatement requires.
    if (statement.sha256.size() != 32 || statement.platform.contains(u'\n') || statement.version.contains(u'\n') ||
        statement.platform.isEmpty() || statement.version.isEmpty() ||
        (statement.downgrade && (statement.replaces.isEmpty() || statement.replaces.contains(u'\n')))) {
        *error = QStringLiteral("the platform, the version, the version a downgrade replaces or the file's hash "
                                "cannot be signed");
        return {};
    }
    const QByteArray lines = signedLines(statement);
    // Ed25519 is one-shot in OpenSSL. DigestSignInit takes no digest, and EVP_DigestSign signs the
    // whole message at once.
    openssl::MdCtx ctx(EVP_MD_CTX_new());
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    const bool ok =
        ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(lines.constData()), size_t(lines.size())) == 1 &&
        length == 64;
    ERR_clear_error();
    if (!ok) {
        *error = QStringLiteral("the statement could not be signed");
        return {};
    }
    // The bytes before "signature=" equal signedLines, so readStatement's prefix length covers
    // them exactly.
    return lines + "signature=" + signature.toBase64() + '\n';
}

} // namespace velmora::update
