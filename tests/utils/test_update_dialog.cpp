// The update download against a local https server with a certificate made
// for the run: the signed statement and the update key, progress, the private
// file it streams into and the statement saved beside it, failures, retry,
// refusal to close, one dialog at a time, and "CLOSE" with its install step.
#include "app/platform/linux_platform.h"
#include "app/utils/ui/notice.h"
#include "app/utils/update_dialog.h"
#include "engine/infra/settings.h"
#include "engine/infra/update_statement.h"
#include "engine/platform/platform.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

// Freed memory is overwritten, so that a network reply used after it was
// deleted fails here at once instead of reading stale bytes.
// The quarantine of freed memory is kept small, so that the memory a large
// download uses is what the download holds, not what waits to be reused.
extern "C" const char *__asan_default_options() {
    return "max_free_fill_size=4096:free_fill_byte=255:quarantine_size_mb=4";
}

namespace {

// Answers each request by its file name (the last part of the path, after a
// "/" or an encoded "%2F"): any "*.sig" gets `statement` (404 when empty);
// "full", "nolength" (no Content-Length, ends by closing), "held" (half, then
// the rest on release(); the half goes out in small pieces, one per turn of the
// event loop, so that the client gets its last piece on its own), "short" (closes
// after half of the announced length), "missing" (404), "flaky" (404 once,
// then the file), "stall" (half, then nothing until the transfer times out),
// "tohttp" (a redirect to plain http), "tohttps" (a redirect to "missing" on
// this server, with a query of its own), "big" (`bigSize` bytes of bigPiece(),
// written only as fast as the client takes them, so that the server itself
// holds little).
class HttpsServer : public QTcpServer {
public:
    QSslCertificate certificate;
    QSslKey key;
    QByteArray body;
    QByteArray statement; // served for any "*.sig" path; 404 when empty
    QStringList requests; // request lines as received
    int flakyCalls = 0;
    quint16 plainPort = 0; // where "tohttp" sends the client
    qint64 bigSize = 0;

    // The piece at `offset` of the "big" body: 64 KiB, each one different.
    static QByteArray bigPiece(qint64 offset) {
        QByteArray piece(64 * 1024, char(offset / (64 * 1024)));
        std::memcpy(piece.data(), &offset, sizeof offset);
        return piece;
    }

    void release() {
        for (const QPointer<QSslSocket> &socket : std::as_const(_held))
            if (socket) {
                // Whatever of the half is still unsent goes first.
                delete socket->findChild<QTimer *>(QStringLiteral("trickle"));
                socket->write(body.mid(socket->property("sent").toLongLong()));
                socket->flush();
                socket->disconnectFromHost();
            }
        _held.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { onRead(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    // Sends the first half of the body in pieces of 1,000 bytes, each flushed
    // on a later turn of the event loop; "sent" tells release() where it got to.
    void trickleHalf(QSslSocket *socket) {
        socket->setProperty("sent", qint64(0));
        auto *timer = new QTimer(socket);
        timer->setObjectName(QStringLiteral("trickle"));
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer] {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                delete timer; // the client went away (a refused download)
                return;
            }
            const qint64 sent = socket->property("sent").toLongLong();
            const qint64 piece = qMin<qint64>(1000, body.size() / 2 - sent);
            socket->write(body.mid(sent, piece));
            socket->flush();
            socket->setProperty("sent", sent + piece);
            if (sent + piece == body.size() / 2)
                delete timer;
        });
        timer->start(2);
    }

    void onRead(QSslSocket *socket) {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        buffer.clear();
        requests << QString::fromLatin1(line);
        const QByteArray path = line.split(' ').value(1);
        QByteArray file = path.split('?').first();
        file = file.mid(file.lastIndexOf('/') + 1);
        if (file.lastIndexOf("%2F") >= 0)
            file = file.mid(file.lastIndexOf("%2F") + 3);
        const QByteArray name = file.contains('.') ? file.left(file.indexOf('.')) : file;
        auto header = [&](int status, const char *reason, std::optional<qint64> length) {
            QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
            if (length)
                h += "Content-Length: " + QByteArray::number(*length) + "\r\n";
            h += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
            socket->write(h);
        };
        if (path.split('?').first().endsWith(".sig")) {
            header(statement.isEmpty() ? 404 : 200, statement.isEmpty() ? "Not Found" : "OK", statement.size());
            socket->write(statement);
            socket->disconnectFromHost();
        } else if (name == "missing" || (name == "flaky" && flakyCalls++ == 0)) {
            header(404, "Not Found", 9);
            socket->write("not found");
            socket->disconnectFromHost();
        } else if (name == "full" || name == "flaky") {
            header(200, "OK", body.size());
            socket->write(body);
            socket->disconnectFromHost();
        } else if (name == "nolength") {
            header(200, "OK", std::nullopt);
            trickleHalf(socket);
            _held << socket;
        } else if (name == "stall") {
            header(200, "OK", body.size());
            socket->write(body.left(body.size() / 2));
            _stalled << socket; // kept open, never finished
        } else if (name == "tohttp" || name == "tohttps") {
            const QByteArray location =
                name == "tohttp"
                    ? "http://127.0.0.1:" + QByteArray::number(plainPort) + "/full.AppImage?sig=S3CRET"
                    : "https://127.0.0.1:" + QByteArray::number(serverPort()) + "/missing.AppImage?sig=S3CRET";
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + location +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        } else if (name == "big") {
            header(200, "OK", bigSize);
            socket->setProperty("sent", qint64(0));
            auto more = [this, socket] {
                qint64 sent = socket->property("sent").toLongLong();
                while (sent < bigSize && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 256 * 1024) {
                    socket->write(bigPiece(sent).left(bigSize - sent));
                    sent = qMin(bigSize, sent + 64 * 1024);
                }
                socket->setProperty("sent", sent);
                if (sent == bigSize && socket->bytesToWrite() + socket->encryptedBytesToWrite() == 0)
                    socket->disconnectFromHost();
            };
            QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
            more();
        } else if (name == "held") {
            header(200, "OK", body.size());
            trickleHalf(socket);
            _held << socket;
        } else if (name == "short") {
            header(200, "OK", body.size());
            socket->write(body.left(body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
        }
        socket->flush();
    }

    QHash<QSslSocket *, QByteArray> _buffers;
    QList<QPointer<QSslSocket>> _held;
    QList<QPointer<QSslSocket>> _stalled;
};

// The Linux package information with the running version of the case.
class RunningVersion : public platform::LinuxPackageInfo {
public:
    QString running = QStringLiteral("1.0.0");
    QString version() const override { return running; }
};

// A memory figure of this process from /proc/self/status, in KiB (-1 when it
// cannot be read): "VmRSS:" what it holds now, "VmHWM:" the most it has held
// since resetPeakMemory().
qint64 statusKib(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}
bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

class FolderPaths : public platform::Paths {
public:
    QString dir;
    QString applicationSupportDir() const override { return dir; }
};

QStringList g_log;
void recordLog(QtMsgType, const QMessageLogContext &, const QString &text) { g_log << text; }

} // namespace

// The README's recipe for a release signed with openssl alone, run as written
// there with `f`, `v` and the key file set.
const char *const kOpensslRecipe = R"sh(set -e
printf 'velmora-update-1\nplatform=linux\nversion=%s\nsha256=%s\n' "$v" "$(sha256sum "$f" | cut -d' ' -f1)" > "$f.sig.tmp"
sig=$(openssl pkeyutl -sign -inkey update-key.pem -rawin -in "$f.sig.tmp" | base64 -w0)
printf 'signature=%s\n' "$sig" >> "$f.sig.tmp" && mv "$f.sig.tmp" "$f.sig"
)sh";

const QString kAnnounced = QStringLiteral("9.9.9");
// What a finished download leaves: the package and its statement.
const QStringList kDownloaded{QStringLiteral("vl_linux_update.deb"), QStringLiteral("vl_linux_update.deb.sig")};

class TestUpdateDialog : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    HttpsServer _server;
    QTcpServer _plain; // a plain http port: no download may ever reach it
    std::shared_ptr<FolderPaths> _paths = std::make_shared<FolderPaths>();
    std::shared_ptr<RunningVersion> _package = std::make_shared<RunningVersion>();
    std::unique_ptr<QWidget> _page;
    QString _keyPem, _otherPem; // private keys made for the run
    QString _publicKey, _otherPublicKey;
    QByteArray _goodStatement; // of the server's body, for linux and kAnnounced

    QString url(const QString &path) const {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(_server.serverPort()).arg(path);
    }
    QString target() const { return _paths->dir + QStringLiteral("/vl_linux_update.deb"); }
    static QByteArray run(const QStringList &args, const QByteArray &input = {}) {
        QProcess p;
        p.start("openssl", args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("openssl %s failed", qPrintable(args.join(' ')));
        return p.readAllStandardOutput();
    }
    static QString publicKeyOf(const QString &pem) {
        return QString::fromLatin1(run({"pkey", "-in", pem, "-pubout", "-outform", "DER"}).right(32).toBase64());
    }
    // The statement of `lines`, signed with the key in `pem` (the test's own when empty).
    QByteArray signedStatement(const update::Statement &lines, const QString &pem = {}) const {
        QFile key(pem.isEmpty() ? _keyPem : pem);
        if (!key.open(QIODevice::ReadOnly))
            qFatal("no key");
        QString error;
        const QByteArray out = update::signStatement(lines, key.readAll(), &error);
        if (out.isEmpty())
            qFatal("%s", qPrintable(error));
        return out;
    }
    // The statement of the file `body`, for `version` on `platform`.
    QByteArray statement(const QByteArray &body, const QString &version = kAnnounced,
                         const QString &platform = QStringLiteral("linux"), const QString &pem = {}) const {
        return signedStatement({platform, version, QCryptographicHash::hash(body, QCryptographicHash::Sha256)}, pem);
    }
    // A replacement key file holding `text`, of `mode`, made root's or, with
    // `owner` set, that user's. Empty when this run cannot make such a file.
    QString keyFile(const QByteArray &text, int mode, uid_t owner = 0) const {
        const QString path = _tmp.filePath(QStringLiteral("update-key"));
        QFile::remove(path);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("no key file");
        f.close();
        if (::chmod(QFile::encodeName(path).constData(), mode_t(mode)) != 0 ||
            ::chown(QFile::encodeName(path).constData(), owner, gid_t(owner)) != 0)
            return {};
        return path;
    }
    QStringList folderEntries() const {
        return QDir(_paths->dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The size of the private file a download grows in; -1 while there is none.
    qint64 partialSize() const {
        const QStringList parts = QDir(_paths->dir).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
        return parts.size() == 1 ? QFileInfo(_paths->dir + u'/' + parts.first()).size() : -1;
    }
    // The requests for the file itself, not for its statement.
    QStringList fileRequests() const {
        QStringList out;
        for (const QString &r : _server.requests)
            if (!r.split(' ').value(1).split('?').first().endsWith(".sig"))
                out << r;
        return out;
    }
    void writeOldDownload() const {
        QDir().mkpath(_paths->dir);
        QFile old(target());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older download");
    }
    static QString percent(UpdateDialog &d) { return d.findChild<QLabel *>("progressText")->text(); }
    static QPushButton *updateNow(UpdateDialog &d) { return d.findChild<QPushButton *>("action_UPDATE NOW"); }
    static void trustServer(const QSslCertificate &certificate) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates({certificate});
        QSslConfiguration::setDefaultConfiguration(config);
    }
    static QFile::Permissions ownerOnly() { return QFile::ReadOwner | QFile::WriteOwner; }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend");
        const QString key = _tmp.filePath("key.pem");
        const QString cert = _tmp.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile k(key), c(cert);
        QVERIFY(k.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
        _server.key = QSslKey(k.readAll(), QSsl::Rsa);
        _server.certificate = QSslCertificate(c.readAll());
        QVERIFY(!_server.key.isNull() && !_server.certificate.isNull());
        _server.body.resize(300000);
        for (int i = 0; i < _server.body.size(); ++i)
            _server.body[i] = char(i * 7 + i / 251);
        QVERIFY(_server.listen(QHostAddress::LocalHost));
        QVERIFY(_plain.listen(QHostAddress::LocalHost));
        _server.plainPort = _plain.serverPort();

        // The update keys, made here: no private key is kept in the sources.
        _keyPem = _tmp.filePath("update-key.pem");
        _otherPem = _tmp.filePath("other-key.pem");
        run({"genpkey", "-algorithm", "ed25519", "-out", _keyPem});
        run({"genpkey", "-algorithm", "ed25519", "-out", _otherPem});
        _publicKey = publicKeyOf(_keyPem);
        _otherPublicKey = publicKeyOf(_otherPem);
        _goodStatement = statement(_server.body);

        // A support folder that does not exist yet: the download makes it.
        _paths->dir = _tmp.filePath("support/velmora");
        platform::Registry::registerPaths(_paths);
        platform::Registry::registerPackageInfo(_package);
        _page = std::make_unique<QWidget>();
        _page->resize(825, 750);
        _page->show();
    }

    // Every case starts as an installation built with the test's key, with
    // none in the settings, and a server that holds the good statement.
    void init() {
        UpdateDialogState::setBuiltInKey(_publicKey);
        UpdateDialogState::setKeyFile(_tmp.filePath("no-update-key"));
        _server.statement = _goodStatement;
        _package->running = QStringLiteral("1.0.0");
    }
    void cleanup() {
        QDir(_paths->dir).removeRecursively();
        _server.requests.clear();
        UpdateDialogState::setBuiltInKey(std::nullopt);
        UpdateDialogState::setKeyFile(std::nullopt);
        UpdateDialogState::setMaxDownloadBytes(0);
    }
    void cleanupTestCase() { velmora::test::finishPendingWork(); }

    // Before the test's certificate is trusted, the download is refused.
    void untrustedCertificateRefused() {
        UpdateDialog dialog(url("full.AppImage"), kAnnounced, _page.get());
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFile::exists(target()));
        QVERIFY(folderEntries().isEmpty());
        trustServer(_server.certificate);
    }

    // The dialog cannot be closed in any way; it has only "UPDATE NOW".
    void refusesToClose() {
        UpdateDialog dialog(url("full.AppImage"), kAnnounced, _page.get());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.reject();
        dialog.close();
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dialog.findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("App Update Required"));
        QVERIFY(updateNow(dialog)->isVisible());
        QVERIFY(!dialog.findChild<QLabel *>("progressText")->isVisible());
    }

    // Half of the file shows 50%; meanwhile it grows in a private file beside
    // its final name, and nothing is under that name. At the end the second
    // dialog opens and the file, readable by its owner only, has the bytes.
    void halfShowsFiftyPercent() {
        writeOldDownload();
        QFile::setPermissions(target(), ownerOnly() | QFile::ReadOther | QFile::ReadGroup);
        UpdateDialog dialog(url("held.AppImage?token=abc"), kAnnounced, _page.get());
        dialog.open();
        auto task = dialog.state()->startDownload();
        QVERIFY(!updateNow(dialog)->isVisible());
        // The half arrives over loopback; on a machine busy with the other
        // tests it can take longer than the usual five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.state()->progress(), 0.5, 30000);
        QCOMPARE(percent(dialog), QStringLiteral("50%"));
        QVERIFY(dialog.findChild<QWidget *>("progressIndicator")->isVisible());
        QCOMPARE(QFileInfo(target()).size(), qint64(17)); // the old file stays until the new one is checked
        const QStringList entries = folderEntries();
        QCOMPARE(entries.size(), 2);
        const QString partial =
            _paths->dir + '/' +
            entries.filter(QRegularExpression("^\\.vl_linux_update\\.deb\\.[0-9a-f]+\\.part$")).value(0);
        QVERIFY2(QFileInfo(partial).isFile(), qPrintable(entries.join(',')));
        QCOMPARE(QFileInfo(partial).permissions() & 0x0077, QFile::Permissions());
        // Written as it arrives: by the time the progress tells of a byte, the
        // private file holds it, the last small piece of the half included.
        QCOMPARE(QFileInfo(partial).size(), qint64(_server.body.size() / 2));
        _server.release();
        velmora::test::await(std::move(task));
        QCOMPARE(dialog.state()->downloadedFile(), target());
        QFile file(target());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == _server.body);
        QCOMPARE(QFileInfo(target()).permissions() & 0x0077, QFile::Permissions());
        QVERIFY(dialog.downloadedDialog());
        QTRY_VERIFY(dialog.downloadedDialog()->isVisible());
        QVERIFY(!updateNow(dialog)->isVisible());
        QCOMPARE(folderEntries(), kDownloaded);
        // The statement lies beside the package for the install step, as served.
        QFile saved(target() + ".sig");
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), _goodStatement);
        QCOMPARE(saved.permissions() & 0x0077, QFile::Permissions());
        // The statement was asked for first, at the same address plus ".sig".
        QVERIFY2(_server.requests.first().startsWith("GET /held.AppImage.sig?token=abc "),
                 qPrintable(_server.requests.first()));
    }

    // Without a total size the indicator stays at 0% until the end.
    void noTotalStaysAtZero() {
        UpdateDialog dialog(url("nolength.AppImage"), kAnnounced, _page.get());
        dialog.open();
        auto task = dialog.state()->startDownload();
        QTRY_VERIFY(!fileRequests().isEmpty());
        // The first half has arrived (a busy machine may take its time).
        QTRY_COMPARE_WITH_TIMEOUT(partialSize(), qint64(_server.body.size() / 2), 30000);
        QCOMPARE(percent(dialog), QStringLiteral("0%"));
        QVERIFY(dialog.state()->downloading());
        _server.release();
        velmora::test::await(std::move(task));
        QVERIFY(dialog.downloadedDialog());
        QCOMPARE(QFileInfo(target()).size(), qint64(_server.body.size()));
    }

    // Failures leave no file (not even a half one) and offer "UPDATE NOW"
    // again; the retry succeeds; a second download replaces the file. Neither
    // the notice nor the log carries the address's query.
    void failureThenRetry_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason"); // a part of the notice's text
        QTest::addRow("404") << "missing.AppImage"
                             << "404";
        QTest::addRow("cut short") << "short.AppImage"
                                   << "the download was interrupted";
        QTest::addRow("plain http") << "http"
                                    << "not an https address; an administrator must record";
        QTest::addRow("stalled transfer times out") << "stall.AppImage"
                                                    << "timed out";
        QTest::addRow("redirect to plain http") << "tohttp.AppImage"
                                                << "";
        QTest::addRow("redirect to a missing file") << "tohttps.AppImage"
                                                    << "404";
    }
    void failureThenRetry() {
        QFETCH(QString, path);
        const QString secret = QStringLiteral("?sig=S3CRET&exp=1");
        const QString address =
            path == "http" ? QStringLiteral("http://127.0.0.1:%1/full.AppImage").arg(_server.serverPort()) + secret
                           : url(path) + secret;
        UpdateDialogState::setTransferTimeoutMs(path.startsWith("stall") ? 500 : 0);
        UpdateDialog dialog(address, kAnnounced, _page.get());
        dialog.open();
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        g_log.clear();
        QtMessageHandler previous = qInstallMessageHandler(recordLog);
        velmora::test::await(dialog.state()->startDownload());
        qInstallMessageHandler(previous);
        UpdateDialogState::setTransferTimeoutMs(0);
        QCoreApplication::processEvents(); // whatever the finished reply still does
        QCOMPARE(failed.count(), 1);
        const QString notice = currentNoticeText(&dialog);
        QVERIFY2(notice.startsWith("Download failed: "), qPrintable(notice));
        QFETCH(QString, reason);
        QVERIFY2(notice.contains(reason), qPrintable(notice));
        QVERIFY(!notice.contains("S3CRET"));
        QVERIFY(g_log.join('\n').contains("Download error: "));
        QVERIFY2(!g_log.join('\n').contains("S3CRET"), qPrintable(g_log.join('\n')));
        QVERIFY(folderEntries().isEmpty());
        QVERIFY(updateNow(dialog)->isVisible());
        QCOMPARE(dialog.state()->progress(), 0.0);
        QVERIFY(!dialog.state()->downloading());
        if (path == "http")
            QVERIFY(_server.requests.isEmpty()); // refused before any connection
        if (path.startsWith("tohttp")) {
            QCOMPARE(fileRequests().size(), path == "tohttps.AppImage" ? 2 : 1);
            QVERIFY(fileRequests().first().startsWith("GET /" + path));
        }
        // A redirect to plain http is never followed: a followed one would have
        // connected before the download failed.
        QVERIFY(!_plain.hasPendingConnections());
        QVERIFY(!_plain.waitForNewConnection(0));
    }

    // The saved file's type is the platform's own, whatever the address ends in:
    // a script named ".desktop" or ".sh" never reaches the opener as one.
    void fileTypeIgnoresTheAddress() {
        for (const QString &path : {"full.desktop", "full.sh?x=.desktop", "full"}) {
            UpdateDialog dialog(url(path), kAnnounced, _page.get());
            velmora::test::await(dialog.state()->startDownload());
            QCOMPARE(dialog.state()->downloadedFile(), target());
            QCOMPARE(folderEntries(), kDownloaded);
        }
    }

    // The statement's address is the address as stored plus ".sig": an encoded
    // "/" in the path stays encoded and cannot climb to another file.
    void statementAddressKeepsTheEncodedPath() {
        UpdateDialog dialog(url("a/..%2F..%2Ffull.tar.gz?t=1"), kAnnounced, _page.get());
        velmora::test::await(dialog.state()->startDownload());
        QVERIFY(!_server.requests.isEmpty());
        QVERIFY2(_server.requests.first().startsWith("GET /a/..%2F..%2Ffull.tar.gz.sig?t=1 "),
                 qPrintable(_server.requests.first()));
    }

    // Only a download named by a statement signed with the installation's key,
    // for this platform and the announced version, with the file's own
    // SHA-256, is kept; anything else fails and leaves the older download.
    void signedStatements_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason"); // empty: the download succeeds
        QTest::addRow("signed in the library") << "good"
                                               << "";
        QTest::addRow("signed by velmora-tool over the package file") << "tool"
                                                                      << "";
        QTest::addRow("signed by the README's openssl recipe") << "recipe"
                                                               << "";
        QTest::addRow("an older signed release served as the new one") << "older version"
                                                                       << "was announced";
        QTest::addRow("signed for another platform") << "mac"
                                                     << "platform";
        QTest::addRow("hash of another file") << "other file"
                                              << "SHA-256";
        QTest::addRow("signed with another key") << "other key"
                                                 << "does not match";
        QTest::addRow("a line changed after signing") << "edited"
                                                      << "does not match";
        QTest::addRow("a signature of the file's bytes alone") << "bare signature"
                                                               << "not a signed update statement";
        QTest::addRow("no statement") << "none"
                                      << "could not be downloaded";
        QTest::addRow("not a statement") << "garbage"
                                         << "not a signed update statement";
        QTest::addRow("too large") << "large"
                                   << "too large";
    }
    void signedStatements() {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        const QString bodyFile = _tmp.filePath("velmora-9.9.9.tar.gz");
        if (!QFile::exists(bodyFile)) {
            QFile f(bodyFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(_server.body);
        }
        if (statement == "good") {
            _server.statement = _goodStatement;
        } else if (statement == "tool") {
            const QString package = _tmp.filePath("velmora_9.9.9_amd64.deb");
            QFile::remove(package + ".sig");
            QVERIFY(QFile::copy(bodyFile, package) || QFile::exists(package));
            QProcess tool;
            tool.start(QStringLiteral(VELMORA_BINARY_DIR "/tools/velmora-tool"),
                       {"sign-update", _keyPem, kAnnounced, package});
            QVERIFY(tool.waitForFinished(60000));
            QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
            QFile sig(package + ".sig");
            QVERIFY(sig.open(QIODevice::ReadOnly));
            _server.statement = sig.readAll();
        } else if (statement == "recipe") {
            QFile::copy(_keyPem, _tmp.filePath("update-key.pem"));
            QProcess sh;
            sh.setWorkingDirectory(_tmp.path());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("f", "velmora-9.9.9.tar.gz");
            env.insert("v", kAnnounced);
            sh.setProcessEnvironment(env);
            sh.start("sh", {"-c", kOpensslRecipe});
            QVERIFY(sh.waitForFinished(60000));
            QVERIFY2(sh.exitCode() == 0, sh.readAllStandardError().constData());
            QFile sig(bodyFile + ".sig");
            QVERIFY(sig.open(QIODevice::ReadOnly));
            _server.statement = sig.readAll();
            QCOMPARE(_server.statement, _goodStatement); // the recipe and the tool sign the same text
        } else if (statement == "older version") {
            _server.statement = this->statement(_server.body, QStringLiteral("9.9.8"));
        } else if (statement == "mac") {
            _server.statement = this->statement(_server.body, kAnnounced, QStringLiteral("mac"));
        } else if (statement == "other file") {
            _server.statement = this->statement("another installer");
        } else if (statement == "other key") {
            _server.statement = this->statement(_server.body, kAnnounced, QStringLiteral("linux"), _otherPem);
        } else if (statement == "edited") {
            _server.statement = _goodStatement;
            _server.statement.replace("version=9.9.9", "version=9.9.7");
        } else if (statement == "bare signature") {
            _server.statement = run({"pkeyutl", "-sign", "-inkey", _keyPem, "-rawin", "-in", bodyFile});
        } else if (statement == "garbage") {
            _server.statement = "not a signature";
        } else if (statement == "large") {
            _server.statement = _goodStatement + QByteArray(5000, '#');
        } else {
            _server.statement.clear();
        }

        writeOldDownload();
        UpdateDialog dialog(url("full.deb?token=t"), kAnnounced, _page.get());
        dialog.open();
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        if (reason.isEmpty()) {
            QCOMPARE(failed.count(), 0);
            QCOMPARE(dialog.state()->downloadedFile(), target());
            QCOMPARE(folderEntries(), kDownloaded);
            QCOMPARE(QFileInfo(target()).size(), qint64(_server.body.size()));
            QVERIFY(_server.requests.first().startsWith("GET /full.deb.sig?token=t "));
        } else {
            QCOMPARE(failed.count(), 1);
            const QString error = failed.first().first().toString();
            QVERIFY2(error.contains(reason), qPrintable(error));
            QCOMPARE(QFileInfo(target()).size(), qint64(17)); // never opened, never replaced
            QCOMPARE(folderEntries(), QStringList{"vl_linux_update.deb"});
            QVERIFY(!dialog.downloadedDialog());
            QVERIFY(updateNow(dialog)->isVisible());
            // A statement that does not hold stops before the file is fetched.
            if (statement != "other file")
                QVERIFY(fileRequests().isEmpty());
        }
    }

    // An older release than the running one is taken only when its signed
    // lines say it may replace the running version, that one alone; versions
    // compare as numbers.
    void versionGate_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("replaces"); // signed with the downgrade lines of this version; "" for none
        QTest::addColumn<bool>("accepted");
        QTest::addRow("older") << "1.0.0"
                               << "0.9.0"
                               << "" << false;
        QTest::addRow("older, signed to replace the running version") << "1.0.0"
                                                                      << "0.9.0"
                                                                      << "1.0.0" << true;
        QTest::addRow("older, signed to replace another version") << "1.0.0"
                                                                  << "0.9.0"
                                                                  << "1.0.1" << false;
        QTest::addRow("equal") << "1.0.0"
                               << "1.0.0"
                               << "" << true;
        QTest::addRow("newer") << "1.0.0"
                               << "1.0.1"
                               << "" << true;
        QTest::addRow("1.10.0 over 1.9.0") << "1.9.0"
                                           << "1.10.0"
                                           << "" << true;
        QTest::addRow("1.9.0 over 1.10.0") << "1.10.0"
                                           << "1.9.0"
                                           << "" << false;
    }
    void versionGate() {
        QFETCH(QString, running);
        QFETCH(QString, announced);
        QFETCH(QString, replaces);
        QFETCH(bool, accepted);
        _package->running = running;
        const bool downgrade = !replaces.isEmpty();
        _server.statement =
            signedStatement({QStringLiteral("linux"), announced,
                             QCryptographicHash::hash(_server.body, QCryptographicHash::Sha256), downgrade, replaces});
        QCOMPARE(_server.statement.contains("\ndowngrade=allowed\nreplaces=" + replaces.toUtf8() + "\n"), downgrade);
        UpdateDialog dialog(url("full.deb"), announced, _page.get());
        dialog.open();
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        if (accepted) {
            QCOMPARE(failed.count(), 0);
            QCOMPARE(dialog.state()->downloadedFile(), target());
            return;
        }
        QCOMPARE(failed.count(), 1);
        const QString text = failed.first().first().toString();
        QVERIFY2(text.contains("older than this program's version"), qPrintable(text));
        if (downgrade)
            QVERIFY2(text.contains(QStringLiteral("signed to replace version \"%1\" only").arg(replaces)),
                     qPrintable(text));
        QVERIFY2(currentNoticeText(&dialog).startsWith("Download failed: "), qPrintable(currentNoticeText(&dialog)));
        QVERIFY(fileRequests().isEmpty());
        QVERIFY(!QFile::exists(target()));
    }

    // The key: built in, replaced (never removed) by a file that only root can
    // have written; never by the user's settings or environment.
    void updateKey_data() {
        QTest::addColumn<QString>("builtIn"); // "test", "other", "none"
        QTest::addColumn<QString>("file");    // "none", "test", "other", "blank", "malformed"; "settings": none, the
                                              // key in the user's settings and environment
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("reason"); // empty: the download succeeds
        QTest::addRow("built-in key") << "test"
                                      << "none" << 0 << 0 << "";
        QTest::addRow("a root-owned file replaces the built-in key") << "other"
                                                                     << "test" << 0644 << 0 << "";
        QTest::addRow("the file's other key is the one used") << "test"
                                                              << "other" << 0600 << 0 << "does not match";
        QTest::addRow("a blank file keeps the built-in key") << "test"
                                                             << "blank" << 0644 << 0 << "";
        QTest::addRow("a file others may write") << "other"
                                                 << "test" << 0646 << 0 << "someone other than root";
        QTest::addRow("a file the group may write") << "other"
                                                    << "test" << 0664 << 0 << "someone other than root";
        QTest::addRow("a file that is not root's") << "other"
                                                   << "test" << 0644 << 65534 << "someone other than root";
        QTest::addRow("a malformed file") << "test"
                                          << "malformed" << 0644 << 0 << "holds no Ed25519 public key";
        QTest::addRow("no key at all") << "none"
                                       << "none" << 0 << 0 << "this installation has no update key";
        QTest::addRow("a key in the user's settings and environment") << "other"
                                                                      << "settings" << 0 << 0 << "does not match";
    }
    void updateKey() {
        QFETCH(QString, builtIn);
        QFETCH(QString, file);
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(QString, reason);
        UpdateDialogState::setBuiltInKey(builtIn == "test" ? _publicKey : builtIn == "other" ? _otherPublicKey : "");
        const QByteArray text = file == "test"        ? _publicKey.toLatin1() + '\n'
                                : file == "other"     ? _otherPublicKey.toLatin1()
                                : file == "blank"     ? QByteArray(" \n")
                                : file == "malformed" ? QByteArray("abc\n")
                                                      : QByteArray();
        if (mode != 0) {
            const QString path = keyFile(text, mode, uid_t(owner));
            if (path.isEmpty())
                QSKIP("only root can make a file root's");
            UpdateDialogState::setKeyFile(path);
        }
        if (file == "settings") {
            // The statement is signed with the key the user's own settings name.
            const QString settings = _tmp.filePath("user-settings.conf");
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("update_public_key=" + _publicKey.toLatin1() + '\n');
            f.close();
            QFile::setPermissions(settings, ownerOnly());
            qputenv("VELMORA_UPDATE_PUBLIC_KEY", _publicKey.toLatin1());
            Settings::setCurrent(Settings::load(settings));
        }
        UpdateDialog dialog(url("full.deb"), kAnnounced, _page.get());
        dialog.open();
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        qunsetenv("VELMORA_UPDATE_PUBLIC_KEY");
        Settings::setCurrent(Settings());
        if (reason.isEmpty()) {
            QCOMPARE(failed.count(), 0);
            QCOMPARE(QFileInfo(target()).size(), qint64(_server.body.size()));
            return;
        }
        QCOMPARE(failed.count(), 1);
        QVERIFY2(failed.first().first().toString().contains(reason), qPrintable(failed.first().first().toString()));
        QVERIFY(fileRequests().isEmpty());
        QVERIFY(!QFile::exists(target()));
        if (reason.startsWith("this installation"))
            QVERIFY2(currentNoticeText(&dialog).contains("this installation has no update key"),
                     qPrintable(currentNoticeText(&dialog)));
    }

    // A large download goes to the file as fast as the disk takes it: the
    // process holds no more than a few MiB of it at any time.
    void largeDownloadHoldsLittleMemory() {
        constexpr qint64 kBig = qint64(256) << 20;
        _server.bigSize = kBig;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (qint64 offset = 0; offset < kBig; offset += 64 * 1024)
            hash.addData(HttpsServer::bigPiece(offset));
        {
            // What a download sets up once (TLS, the network thread) is there before the peak is taken.
            UpdateDialog warmUp(url("full.deb"), kAnnounced, _page.get());
            velmora::test::await(warmUp.state()->startDownload());
            QVERIFY(!warmUp.state()->downloadedFile().isEmpty());
        }
        _server.statement = signedStatement({QStringLiteral("linux"), kAnnounced, hash.result()});
        UpdateDialog dialog(url("big.deb"), kAnnounced, _page.get());
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        QVERIFY(resetPeakMemory());
        const qint64 before = statusKib("VmRSS:");
        velmora::test::await(dialog.state()->startDownload(), 300000);
        const qint64 peak = statusKib("VmHWM:");
        QCOMPARE(failed.count(), 0);
        QCOMPARE(QFileInfo(target()).size(), kBig);
        qInfo("peak memory rose by %lld KiB during the download of %lld MiB", peak - before, kBig >> 20);
        QVERIFY2(peak - before < 16 * 1024, qPrintable(QString::number(peak - before)));
    }

    // A download above the size limit stops as soon as it passes it, with or
    // without an announced length, and leaves nothing behind.
    void sizeLimit() {
        UpdateDialogState::setMaxDownloadBytes(100000);
        for (const QString &path : {"full.deb", "nolength.deb"}) {
            UpdateDialog dialog(url(path), kAnnounced, _page.get());
            QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
            auto task = dialog.state()->startDownload();
            velmora::test::await(std::move(task), 20000); // "nolength" is never released
            QCOMPARE(failed.count(), 1);
            QVERIFY2(failed.first().first().toString().contains("larger than"),
                     qPrintable(failed.first().first().toString()));
            QVERIFY(folderEntries().isEmpty());
        }
        _server.release();
    }

    void retryAfterFailureReplacesFile() {
        _server.flakyCalls = 0;
        writeOldDownload();
        UpdateDialog dialog(url("flaky.AppImage"), kAnnounced, _page.get());
        dialog.open();
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(QFileInfo(target()).size(), qint64(17)); // the failure left the old file alone
        QVERIFY(updateNow(dialog)->isVisible());
        updateNow(dialog)->click();
        QTRY_VERIFY(dialog.downloadedDialog());
        QCOMPARE(QFileInfo(target()).size(), qint64(_server.body.size()));
        QCOMPARE(folderEntries(), kDownloaded);
    }

    // An install step stood in for by a script: it waits a moment, writes its
    // arguments to `marker`, prints `output` and ends with `code`.
    QString installScript(const QString &marker, const QByteArray &output, int code) const {
        const QString script = _tmp.filePath("install-step.sh");
        QFile::remove(script);
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("no script");
        f.write("#!/bin/sh\nsleep 0.4\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > '" + marker.toUtf8() +
                "'\nprintf '%s\\n' '" + output + "'\nexit " + QByteArray::number(code) + "\n");
        f.close();
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    // The install step is root's, through pkexec without its text agent, and
    // is the install program alone (the one the polkit action names), not the
    // tool with a command.
    void installStepIsPkexec() {
        const QStringList command = UpdateDialog::installCommand();
        QCOMPARE(command.size(), 3);
        QCOMPARE(command.value(0), QStringLiteral("pkexec"));
        QCOMPARE(command.value(1), QStringLiteral("--disable-internal-agent"));
        QVERIFY2(command.value(2).endsWith(QStringLiteral("/velmora-install-update")) &&
                     QFileInfo(command.value(2)).isAbsolute(),
                 qPrintable(command.value(2)));
    }

    // "Update Downloaded" takes the update dialog's place: one dialog at a
    // time, centred over the page, none of the first one's edges around it.
    void oneDialogAtATime() {
        UpdateDialog dialog(url("full.deb"), kAnnounced, _page.get());
        dialog.open();
        QTRY_VERIFY(dialog.isVisible());
        velmora::test::await(dialog.state()->startDownload());
        QVERIFY(dialog.downloadedDialog());
        DarkDialog *second = dialog.downloadedDialog();
        QTRY_VERIFY(second->isVisible());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(second->parentWidget(), _page.get());
        const QPoint centre = second->frameGeometry().center();
        const QPoint pageCentre = _page->frameGeometry().center();
        QVERIFY2((centre - pageCentre).manhattanLength() <= 40, "the second dialog is not over the page's middle");
    }

    // "CLOSE" gives the file to the install step, waits for it to end, then
    // exits 0.
    void closeExitsAfterInstallStepEnds() {
        const QString marker = _tmp.filePath("installed.txt");
        QFile::remove(marker);
        UpdateDialog::setInstallCommand(
            {installScript(marker, "The update 9.9.9 is installed.", 0), QStringLiteral("install-update")});
        std::optional<int> exitCode;
        bool stepDone = false;
        UpdateDialog::setExitHandler([&](int code) {
            exitCode = code;
            stepDone = QFile::exists(marker);
        });

        UpdateDialog dialog(url("full.AppImage"), kAnnounced, _page.get());
        dialog.open();
        velmora::test::await(dialog.state()->startDownload());
        QVERIFY(dialog.downloadedDialog());
        DarkDialog *second = dialog.downloadedDialog();
        QCOMPARE(second->findChild<QLabel *>("dialogText")->text(),
                 QStringLiteral("Download successful.\n\nPlease close the app before updating."));
        second->reject(); // a second dialog that refuses to close too
        QVERIFY(second->isVisible());
        second->findChild<QPushButton *>("action_CLOSE")->click();
        QVERIFY(!exitCode); // not before the install step has ended
        // While it runs, the dialog says so, and "CLOSE" waits.
        QVERIFY2(second->findChild<QLabel *>("dialogText")->text().startsWith("Installing the update"),
                 qPrintable(second->findChild<QLabel *>("dialogText")->text()));
        QVERIFY(!second->findChild<QPushButton *>("action_CLOSE")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(exitCode.has_value(), 10000);
        QCOMPARE(*exitCode, 0);
        QVERIFY(stepDone);
        QFile m(marker);
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(m.readAll()), QStringLiteral("2|install-update|") + target());
        UpdateDialog::setExitHandler({});
        UpdateDialog::setInstallCommand({});
    }

    // An install step that refuses (here: the package was swapped after the
    // download) leaves the program running with the reason in the dialog; the
    // next "CLOSE" ends the program without running the step again.
    void refusedInstallIsShown_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        QTest::addRow("swapped package")
            << QByteArray("The update was not installed: /x/vl_linux_update.deb is not the package the update key "
                          "signed (its SHA-256 differs from the signed one): it was changed after its download.")
            << 1 << QStringLiteral("it was changed after its download");
        QTest::addRow("password prompt dismissed") << QByteArray("Error executing command as another user: Request "
                                                                 "dismissed")
                                                   << 126 << QStringLiteral("no administrator's password was given");
        // pkexec's own words of its 127: the password refused, and no prompt
        // at all (no polkit agent in the desktop, or no polkit), which is told
        // with the command an administrator installs the saved file with.
        const QString sudo = QStringLiteral("no password prompt can be shown on this desk") +
                             QStringLiteral(" (its desktop runs no polkit agent to ask for an administrator's "
                                            "password). An administrator installs it with:\n\nsudo ") +
                             QStringLiteral("/usr/lib/velmora/velmora-install-update ");
        QTest::addRow("password not accepted")
            << QByteArray("Error executing command as another user: Not authorized\n\nThis incident has been reported.")
            << 127 << QStringLiteral("the administrator's password could not be asked for or was not accepted");
        QTest::addRow("no polkit agent") << QByteArray("Error executing command as another user: No authentication "
                                                       "agent found.")
                                         << 127 << sudo;
        QTest::addRow("no polkit") << QByteArray("Error getting authority: Error initializing authority: Could not "
                                                 "connect: No such file or directory")
                                   << 127 << sudo;
    }
    void refusedInstallIsShown() {
        QFETCH(QByteArray, output);
        QFETCH(int, code);
        QFETCH(QString, shown);
        const QString marker = _tmp.filePath("installed.txt");
        QFile::remove(marker);
        UpdateDialog::setInstallCommand({installScript(marker, output, code)});
        std::optional<int> exitCode;
        UpdateDialog::setExitHandler([&](int c) { exitCode = c; });
        UpdateDialog dialog(url("full.deb"), kAnnounced, _page.get());
        dialog.open();
        velmora::test::await(dialog.state()->startDownload());
        QVERIFY(dialog.downloadedDialog());
        DarkDialog *second = dialog.downloadedDialog();
        QPushButton *close = second->findChild<QPushButton *>("action_CLOSE");
        close->click();
        auto *text = second->findChild<QLabel *>("dialogText");
        QTRY_VERIFY_WITH_TIMEOUT(text->text().startsWith("The update was not installed: "), 10000);
        QVERIFY2(text->text().contains(shown), qPrintable(text->text()));
        if (shown.endsWith(QLatin1String("velmora-install-update ")))
            QVERIFY2(text->text().contains(shown + target() + QStringLiteral("\n")), qPrintable(text->text()));
        // The dialog grew to the whole reason: none of it is clipped.
        QTRY_VERIFY2(
            text->height() >= text->heightForWidth(text->width()),
            qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        QVERIFY(!exitCode);
        QVERIFY(second->isVisible());
        QVERIFY(close->isEnabled());
        QFile::remove(marker);
        close->click();
        QTRY_VERIFY(exitCode.has_value());
        QCOMPARE(*exitCode, 0);
        QVERIFY(!QFile::exists(marker)); // not run again
        UpdateDialog::setExitHandler({});
        UpdateDialog::setInstallCommand({});
    }
};

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
