#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The signed statement that makes a download an update of this program: the
// platform, the version text and the SHA-256 of the file, signed with the
// project's Ed25519 update key. It is served at the download's address with
// ".sig" after its path, as five lines:
//
//   velmora-update-1
//   platform=linux
//   version=1.4.2
//   sha256=<64 hex digits>
//   signature=<base64 of the 64 signature bytes over the lines above it>
//
// A release that may replace a newer version (the way back from a faulty one)
// carries the lines "downgrade=allowed" and "replaces=<that newer version>"
// before the signature, signed with the rest: it replaces that one version
// alone, so the statement cannot be replayed against any other installed
// version. The lines before the signature, each ended by "\n", are the signed
// bytes; the first line keeps a signature made for anything else from passing
// as a statement.
namespace velmora::update {

// The update key compiled into this build (the CMake cache value
// VELMORA_UPDATE_PUBLIC_KEY); empty when the build has none.
QString builtInKey();

// The file an administrator may put a replacement key in. It counts only when
// root owns it and no one else may write it: a desk account's own settings or
// environment can never choose the key its downloads are checked with.
inline const QString kSystemKeyFile = QStringLiteral("/etc/velmora/update-key");

// The key downloads are checked with: the key file's when it exists and holds
// more than blanks, else the built-in one. An empty file never switches the
// check off; a file that others could have written is refused.
struct Key {
    QByteArray bytes; // the 32 bytes of the Ed25519 public key; empty on a problem
    QString problem;  // why there is no usable key; empty when there is one
};
Key resolveKey(const QString &builtIn, const QString &keyFile = kSystemKeyFile);

// Decodes a public key written as base64 or hex of its 32 bytes; empty when it is none.
QByteArray decodePublicKey(const QString &text);

// The statement file is never larger than this.
constexpr qsizetype kMaxStatementBytes = 4096;

struct Statement {
    QString platform;
    QString version;
    QByteArray sha256;      // 32 bytes
    bool downgrade = false; // signed as allowed to replace the newer version `replaces`
    QString replaces{};     // with `downgrade`: the one newer version it may replace
};

// Why `statement` may not replace the installed version `installed`: empty
// when its version is not older, or when it is signed as a downgrade of
// exactly `installed`; else a sentence for the user (`installedName` names
// the installed program in it, "this program" or "the installed version").
QString olderRefusal(const Statement &statement, const QString &installed, const QString &installedName);

// Compares two version texts part by part at each ".", numbers as numbers
// ("1.10.0" is above "1.9.0"), a missing part as 0, a part that is not a
// number as text. Negative, zero or positive, as a is below, equal to or above b.
int compareVersions(const QString &a, const QString &b);

// The signed lines of `statement`, each ended by "\n".
QByteArray signedLines(const Statement &statement);

// Reads a statement file and checks its signature with `publicKey` (32 bytes).
// On failure gives nothing and sets `error` to a sentence for the user.
std::optional<Statement> readStatement(const QByteArray &file, const QByteArray &publicKey, QString *error);

// The whole statement file for `statement`, signed with the Ed25519 private key
// in `privateKeyPem` (as "openssl genpkey -algorithm ed25519" writes it). Gives
// an empty array with `error` set when the key cannot sign.
QByteArray signStatement(const Statement &statement, const QByteArray &privateKeyPem, QString *error);

} // namespace velmora::update
