#include "tests/support/fake_drive.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>

namespace velmora::test {

// Output and errors are merged so the message carries whatever openssl printed; a run longer than
// 60 s, a crash or a nonzero exit all count as failure.
bool runOpenssl(const QStringList &arguments, QString *error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1 failed: %2").arg(arguments.value(0), QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

namespace {

// An unreadable file comes back empty, which the null and empty checks after loading then report.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool FakeDrive::start(const QString &dir, QString *error) {
    const QDir d(dir);
    const QString caKey = d.filePath("ca.key"), caCert = d.filePath("ca.crt");
    const QString key = d.filePath("server.key"), csr = d.filePath("server.csr"), cert = d.filePath("server.crt");
    const QString ext = d.filePath("server.ext"), saKey = d.filePath("account.key"), saPub = d.filePath("account.pub");
    {
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The extension gives the server certificate the loopback IP and name and marks it as a
        // non-CA server certificate, so a client that trusts the test CA accepts the connection to
        // 127.0.0.1.
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n");
    }
    // The chain stops at the first failing command: CA, then server key and signing request, then
    // the CA-signed server certificate, then a separate RSA key pair for the service account. Both
    // certificates are valid for two days.
    if (!runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", caCert, "-days", "2",
                     "-subj", "/CN=Velmora Test Drive CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                     "keyUsage=critical,keyCertSign,cRLSign"},
                    error) ||
        !runOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1"},
                    error) ||
        !runOpenssl({"x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial", "-out", cert,
                     "-days", "2", "-extfile", ext},
                    error) ||
        !runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", saKey}, error) ||
        !runOpenssl({"pkey", "-in", saKey, "-pubout", "-out", saPub}, error))
        return false;
    caCertificate = QSslCertificate(readAll(caCert));
    _certificate = QSslCertificate(readAll(cert));
    _key = QSslKey(readAll(key), QSsl::Rsa);
    privateKeyPem = readAll(saKey);
    publicKeyPem = readAll(saPub);
    // The loaded values are checked before listening, so a key or certificate that does not load
    // fails start rather than each handshake.
    if (caCertificate.isNull() || _certificate.isNull() || _key.isNull() || privateKeyPem.isEmpty()) {
        if (error)
            *error = QStringLiteral("the made certificates do not load");
        return false;
    }
    // With no port given the system picks a free one, which rootUrl reads back through serverPort.
    if (!listen(QHostAddress::LocalHost)) {
        if (error)
            *error = errorString();
        return false;
    }
    credentialsFile = d.filePath("service_account.json");
    const QJsonObject credentials{
        {"type", "service_account"},
        {"project_id", "clinic-test"},
        {"private_key_id", privateKeyId},
        {"private_key", QString::fromUtf8(privateKeyPem)},
        {"client_email", clientEmail},
        {"client_id", "1234567890"},
        {"auth_uri", "https://accounts.example.invalid/o/oauth2/auth"},
        {"token_uri", tokenUrl()},
    };
    QFile f(credentialsFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(credentials).toJson()) <= 0) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(credentialsFile);
        return false;
    }
    f.close();
    // Owner-only permissions on the file that holds the private key.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString FakeDrive::rootUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(serverPort()); }

// Counts recorded requests to exactly this path; the query string is already split off, so
// /token?x counts as /token.
int FakeDrive::count(const QByteArray &path) const {
    int n = 0;
    for (const FakeRequest &r : requests)
        n += r.path == path;
    return n;
}

// Puts every switch back to its default and clears the log; stalled sockets are aborted without a
// reply, while held uploads get a success reply through releaseHeld.
void FakeDrive::reset() {
    tokenStatus = 200;
    tokenBody.clear();
    expiresIn = 3600;
    uploadStatuses.clear();
    uploadBody.clear();
    noLength = false;
    stallToken = stallUpload = holdUpload = false;
    requests.clear();
    tokensIssued.clear();
    for (const QPointer<QSslSocket> &s : std::as_const(_stalled))
        if (s)
            s->abort();
    _stalled.clear();
    releaseHeld();
}

void FakeDrive::releaseHeld() {
    // Swapped out first, so _held is already empty when the replies go out.
    const auto held = std::exchange(_held, {});
    for (const QPointer<QSslSocket> &s : held)
        if (s)
            send(s, 200, R"({"id":"file-held"})");
}

void FakeDrive::incomingConnection(qintptr descriptor) {
    // The socket is a child of the server and goes with it; a disconnect removes its buffer and
    // schedules its deletion.
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(_certificate);
    socket->setPrivateKey(_key);
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { onRead(socket); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, [this, socket] {
        _buffers.remove(socket);
        socket->deleteLater();
    });
    // Encryption starts after the certificate and key are set; readyRead then delivers decrypted
    // bytes.
    socket->startServerEncryption();
}

void FakeDrive::onRead(QSslSocket *socket) {
    // Bytes collect per socket until a whole request is there; one read may hold several requests,
    // which the loop handles in turn.
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        FakeRequest request;
        // Header lines are split on LF only and trimmed, which removes the CR. "POST
        // /upload/drive/v3/files?uploadType=multipart HTTP/1.1" gives method POST, that path and
        // query uploadType=multipart.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QByteArray target = first.value(1);
        const qsizetype q = target.indexOf('?');
        request.path = q < 0 ? target : target.left(q);
        request.query = q < 0 ? QByteArray() : target.mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without Content-Length the body counts as empty.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // end + 4 skips the blank line; e.g. headers ending at 120 with a length of 50 need 174
        // buffered bytes.
        if (buffer.size() < end + 4 + length)
            return; // the body is still coming
        request.body = buffer.mid(end + 4, length);
        // The request is removed from the buffer before answering, so the next pass starts at the
        // following request.
        buffer.remove(0, end + 4 + length);
        requests << request;
        answer(socket, request);
    }
}

void FakeDrive::send(QSslSocket *socket, int status, const QByteArray &body) {
    // With noLength the reply has no Content-Length, so the client finds the end of the body only
    // when the connection closes; any status other than 200 is labelled "Error".
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                       "\r\nContent-Type: application/json; charset=UTF-8\r\n" +
                       (noLength ? QByteArray() : "Content-Length: " + QByteArray::number(body.size()) + "\r\n") +
                       "Connection: close\r\n\r\n" + body;
    socket->write(reply);
    socket->flush();
    // Each reply closes the connection, so one connection serves one request.
    socket->disconnectFromHost();
}

void FakeDrive::answer(QSslSocket *socket, const FakeRequest &request) {
    if (request.path == "/token") {
        // A stalled request is kept with no reply until reset aborts it.
        if (stallToken) {
            _stalled << socket;
            return;
        }
        // A set body or status replaces the normal token; a non-200 status with no body gets a
        // default invalid_grant error.
        if (!tokenBody.isEmpty() || tokenStatus != 200) {
            send(socket, tokenStatus,
                 tokenBody.isEmpty() ? QByteArray(R"({"error":"invalid_grant","error_description":"Invalid JWT"})")
                                     : tokenBody);
            return;
        }
        // Tokens are numbered from 1 in issue order, so a test can tell the first token from a
        // later one.
        const QString token = QStringLiteral("ya29.test-token-%1").arg(tokensIssued.size() + 1);
        tokensIssued << token;
        send(socket, 200,
             QJsonDocument(QJsonObject{{"access_token", token}, {"expires_in", expiresIn}, {"token_type", "Bearer"}})
                 .toJson(QJsonDocument::Compact));
        return;
    }
    if (request.path == "/upload/drive/v3/files") {
        if (stallUpload) {
            _stalled << socket;
            return;
        }
        // Stalling wins over holding; a held upload waits for releaseHeld and then succeeds.
        if (holdUpload) {
            _held << socket;
            return;
        }
        // Queued statuses are used one per upload, oldest first, and 200 once the queue is empty;
        // e.g. {503, 200} fails the first upload and lets the second through.
        const int status = uploadStatuses.isEmpty() ? 200 : uploadStatuses.takeFirst();
        if (status == 200 && !uploadBody.isEmpty())
            send(socket, 200, uploadBody);
        else if (status == 200)
            send(socket, 200, QByteArray(R"({"id":"file-)") + QByteArray::number(count(request.path)) + "\"}");
        else
            send(socket, status,
                 R"({"error":{"code":)" + QByteArray::number(status) + R"(,"message":"Request failed in the test"}})");
        return;
    }
    send(socket, 404, R"({"error":{"code":404,"message":"Not Found"}})");
}

// Each part runs from the line after a delimiter to the CRLF before the next delimiter; the loop
// stops at the closing delimiter ("--" right after the boundary) or at a part with no blank line
// or no following delimiter.
QList<FakeDrive::Part> FakeDrive::parts(const QByteArray &body, const QByteArray &boundary) {
    QList<Part> out;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            break; // the closing delimiter
        at += 2;   // CRLF
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd);
        if (headersEnd < 0 || next < 0)
            break;
        Part part;
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        part.body = body.mid(headersEnd + 4, next - headersEnd - 4);
        out << part;
        // next + 2 steps past the CRLF, so the loop's next pass starts at the delimiter itself.
        at = next + 2;
    }
    return out;
}

} // namespace velmora::test
