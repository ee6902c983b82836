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
//   signature=<base64 of the 64 signature bytes over the first four lines>
//
// The first four lines, each ended by "\n", are the signed bytes; the first
// line keeps a signature made for anything else from passing as a statement.
namespace velmora::update {

// The update key compiled into this build (the CMake cache value
// VELMORA_UPDATE_PUBLIC_KEY); empty when the build has none.
QString builtInKey();

// The key downloads are checked with: the settings' key when it holds more than
// blanks, else the built-in one. An empty setting never switches the check off.
struct Key {
    QByteArray bytes; // the 32 bytes of the Ed25519 public key; empty on a problem
    QString problem;  // why there is no usable key; empty when there is one
};
Key resolveKey(const QString &builtIn, const QString &setting);

// Decodes a public key written as base64 or hex of its 32 bytes; empty when it is none.
QByteArray decodePublicKey(const QString &text);

// The statement file is never larger than this.
constexpr qsizetype kMaxStatementBytes = 4096;

struct Statement {
    QString platform;
    QString version;
    QByteArray sha256; // 32 bytes
};

// The four signed lines of `statement`, each ended by "\n".
QByteArray signedLines(const Statement &statement);

// Reads a statement file and checks its signature with `publicKey` (32 bytes).
// On failure gives nothing and sets `error` to a sentence for the user.
std::optional<Statement> readStatement(const QByteArray &file, const QByteArray &publicKey, QString *error);

// The whole statement file for `statement`, signed with the Ed25519 private key
// in `privateKeyPem` (as "openssl genpkey -algorithm ed25519" writes it). Gives
// an empty array with `error` set when the key cannot sign.
QByteArray signStatement(const Statement &statement, const QByteArray &privateKeyPem, QString *error);

} // namespace velmora::update
