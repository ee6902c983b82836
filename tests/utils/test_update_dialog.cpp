// The update download against a local https server with a certificate made
// for the run: progress, failures, retry, refusal to close, and "CLOSE".
#include "infra/settings.h"
#include "platform/linux_platform.h"
#include "platform/platform.h"
#include "utils/ui/notice.h"
#include "utils/update_dialog.h"
#include "support/db_fixture.h"
#include "support/dialogs.h"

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
#include <QtTest>

using namespace velmora;

// Freed memory is overwritten, so that a network reply used after it was
// deleted fails here at once instead of reading stale bytes.
extern "C" const char *__asan_default_options() { return "max_free_fill_size=4096:free_fill_byte=255"; }

namespace {

// Answers each request by its path: "full", "nolength" (no Content-Length,
// ends by closing), "held" (half, then the rest on release()), "short" (closes
// after half of the announced length), "missing" (404), "flaky" (404 once,
// then the file), "stall" (half, then nothing until the transfer times out),
// "tohttp" (a redirect to plain http), "tohttps" (a redirect to "missing" on
// this server, with a query of its own).
class HttpsServer : public QTcpServer {
public:
    QSslCertificate certificate;
    QSslKey key;
    QByteArray body;
    QByteArray signature; // served for any "*.sig" path; 404 when empty
    QStringList requests; // request lines as received
    int flakyCalls = 0;
    quint16 plainPort = 0; // where "tohttp" sends the client

    void release() {
        for (const QPointer<QSslSocket> &socket : std::as_const(_held))
            if (socket) {
                socket->write(body.mid(body.size() / 2));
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
    void onRead(QSslSocket *socket) {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        buffer.clear();
        requests << QString::fromLatin1(line);
        const QByteArray path = line.split(' ').value(1);
        const QByteArray name = path.mid(1, path.indexOf('.') - 1);
        auto header = [&](int status, const char *reason, std::optional<qint64> length) {
            QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
            if (length)
                h += "Content-Length: " + QByteArray::number(*length) + "\r\n";
            h += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
            socket->write(h);
        };
        if (path.split('?').first().endsWith(".sig")) {
            header(signature.isEmpty() ? 404 : 200, signature.isEmpty() ? "Not Found" : "OK", signature.size());
            socket->write(signature);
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
            socket->write(body.left(body.size() / 2));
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
        } else if (name == "held") {
            header(200, "OK", body.size());
            socket->write(body.left(body.size() / 2));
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

class FolderPaths : public platform::Paths {
public:
    QString dir;
    QString applicationSupportDir() const override { return dir; }
};

QStringList g_log;
void recordLog(QtMsgType, const QMessageLogContext &, const QString &text) { g_log << text; }

} // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    HttpsServer _server;
    QTcpServer _plain; // a plain http port: no download may ever reach it
    std::shared_ptr<FolderPaths> _paths = std::make_shared<FolderPaths>();
    std::unique_ptr<QWidget> _page;

    QString url(const QString &path) const {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(_server.serverPort()).arg(path);
    }
    QString target() const { return _paths->dir + QStringLiteral("/vl_linux_update.tar.gz"); }
    static QByteArray run(const QStringList &args, const QByteArray &input = {}) {
        QProcess p;
        p.start("openssl", args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("openssl %s failed", qPrintable(args.join(' ')));
        return p.readAllStandardOutput();
    }
    static void useUpdateKey(const QString &key) {
        Settings s = Settings::current();
        s.updatePublicKey = key;
        Settings::setCurrent(s);
    }
    QStringList folderEntries() const {
        return QDir(_paths->dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static QString percent(UpdateDialog &d) { return d.findChild<QLabel *>("progressText")->text(); }
    static QPushButton *updateNow(UpdateDialog &d) { return d.findChild<QPushButton *>("action_UPDATE NOW"); }
    static void trustServer(const QSslCertificate &certificate) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates({certificate});
        QSslConfiguration::setDefaultConfiguration(config);
    }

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

        // A support folder that does not exist yet: the download makes it.
        _paths->dir = _tmp.filePath("support/velmora");
        platform::Registry::registerPaths(_paths);
        platform::Registry::registerPackageInfo(std::make_shared<platform::LinuxPackageInfo>());
        _page = std::make_unique<QWidget>();
        _page->resize(825, 750);
        _page->show();
    }

    void cleanup() {
        QDir(_paths->dir).removeRecursively();
        _server.requests.clear();
    }
    void cleanupTestCase() { velmora::test::finishPendingWork(); }

    // Before the test's certificate is trusted, the download is refused.
    void untrustedCertificateRefused() {
        UpdateDialog dialog(url("full.AppImage"), _page.get());
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFile::exists(target()));
        QVERIFY(folderEntries().isEmpty());
        trustServer(_server.certificate);
    }

    // The dialog cannot be closed in any way; it has only "UPDATE NOW".
    void refusesToClose() {
        UpdateDialog dialog(url("full.AppImage"), _page.get());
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

    // Half of the file shows 50%; at the end the second dialog opens and the
    // file has the server's bytes.
    void halfShowsFiftyPercent() {
        UpdateDialog dialog(url("held.AppImage?token=abc"), _page.get());
        dialog.open();
        auto task = dialog.state()->startDownload();
        QVERIFY(!updateNow(dialog)->isVisible());
        QTRY_COMPARE(percent(dialog), QStringLiteral("50%"));
        QVERIFY(dialog.findChild<QWidget *>("progressIndicator")->isVisible());
        QVERIFY(!QFile::exists(target())); // nothing under the final name while it runs
        _server.release();
        velmora::test::await(std::move(task));
        QCOMPARE(dialog.state()->downloadedFile(), target());
        QFile file(target());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == _server.body);
        QVERIFY(dialog.downloadedDialog());
        QTRY_VERIFY(dialog.downloadedDialog()->isVisible());
        QVERIFY(!updateNow(dialog)->isVisible());
        QCOMPARE(folderEntries(), QStringList{"vl_linux_update.tar.gz"});
    }

    // Without a total size the indicator stays at 0% until the end.
    void noTotalStaysAtZero() {
        UpdateDialog dialog(url("nolength.AppImage"), _page.get());
        dialog.open();
        auto task = dialog.state()->startDownload();
        QTRY_VERIFY(!_server.requests.isEmpty());
        QTest::qWait(300); // the first half has arrived by now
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
                                   << "";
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
        UpdateDialog dialog(address, _page.get());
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
            QCOMPARE(_server.requests.size(), path == "tohttps.AppImage" ? 2 : 1);
            QVERIFY(_server.requests.first().startsWith("GET /" + path));
        }
        QTest::qWait(50);
        QVERIFY(!_plain.hasPendingConnections()); // a redirect to plain http is never followed
    }

    // The saved file's type is the platform's own, whatever the address ends in:
    // a script named ".desktop" or ".sh" never reaches the opener as one.
    void fileTypeIgnoresTheAddress() {
        for (const QString &path : {"full.desktop", "full.sh?x=.desktop", "full"}) {
            UpdateDialog dialog(url(path), _page.get());
            velmora::test::await(dialog.state()->startDownload());
            QCOMPARE(dialog.state()->downloadedFile(), target());
            QCOMPARE(folderEntries(), QStringList{"vl_linux_update.tar.gz"});
        }
    }

    // With a signing key in the settings, the file must carry a valid detached
    // signature (the address plus ".sig", signed with openssl as the README
    // says); anything else fails and leaves the older download untouched.
    void signedDownloads_data() {
        QTest::addColumn<QString>("signature"); // "good", "base64", "other file", "none", "garbage"
        QTest::addColumn<QString>("key");       // "right", "other", "malformed"
        QTest::addColumn<QString>("reason");    // empty: the download succeeds
        QTest::addRow("good signature") << "good"
                                        << "right"
                                        << "";
        QTest::addRow("good signature in base64") << "base64"
                                                  << "right"
                                                  << "";
        QTest::addRow("signature of another file") << "other file"
                                                   << "right"
                                                   << "does not match";
        QTest::addRow("other key") << "good"
                                   << "other"
                                   << "does not match";
        QTest::addRow("no signature") << "none"
                                      << "right"
                                      << "signature could not be downloaded";
        QTest::addRow("not a signature") << "garbage"
                                         << "right"
                                         << "no Ed25519 signature";
        QTest::addRow("malformed key") << "good"
                                       << "malformed"
                                       << "update_public_key";
    }
    void signedDownloads() {
        QFETCH(QString, signature);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        const QString pem = _tmp.filePath("update-key.pem");
        const QString otherPem = _tmp.filePath("other-key.pem");
        const QString bodyFile = _tmp.filePath("body.bin");
        if (!QFile::exists(pem)) {
            run({"genpkey", "-algorithm", "ed25519", "-out", pem});
            run({"genpkey", "-algorithm", "ed25519", "-out", otherPem});
            QFile f(bodyFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(_server.body);
        }
        auto publicKey = [&](const QString &file) {
            return QString::fromLatin1(run({"pkey", "-in", file, "-pubout", "-outform", "DER"}).right(32).toBase64());
        };
        auto sign = [&](const QString &file) {
            return run({"pkeyutl", "-sign", "-inkey", pem, "-rawin", "-in", file});
        };
        const QByteArray good = sign(bodyFile);
        QCOMPARE(good.size(), 64);
        if (signature == "good")
            _server.signature = good;
        else if (signature == "base64")
            _server.signature = good.toBase64() + "\n";
        else if (signature == "other file")
            _server.signature = sign(pem);
        else if (signature == "garbage")
            _server.signature = "not a signature";
        else
            _server.signature.clear();
        useUpdateKey(key == "right" ? publicKey(pem) : key == "other" ? publicKey(otherPem) : "abc");

        QDir().mkpath(_paths->dir);
        {
            QFile old(target());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older download");
        }
        UpdateDialog dialog(url("full.tar.gz?token=t"), _page.get());
        dialog.open();
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        useUpdateKey({});
        _server.signature.clear();
        if (reason.isEmpty()) {
            QCOMPARE(failed.count(), 0);
            QCOMPARE(QFileInfo(target()).size(), qint64(_server.body.size()));
            QVERIFY(_server.requests.first().startsWith("GET /full.tar.gz.sig?token=t "));
        } else {
            QCOMPARE(failed.count(), 1);
            const QString error = failed.first().first().toString();
            QVERIFY2(error.contains(reason), qPrintable(error));
            QCOMPARE(QFileInfo(target()).size(), qint64(17)); // never opened, never replaced
            QVERIFY(!dialog.downloadedDialog());
            QVERIFY(updateNow(dialog)->isVisible());
        }
    }

    void retryAfterFailureReplacesFile() {
        _server.flakyCalls = 0;
        QDir().mkpath(_paths->dir);
        {
            QFile old(target());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older download");
        }
        UpdateDialog dialog(url("flaky.AppImage"), _page.get());
        dialog.open();
        QSignalSpy failed(dialog.state(), &UpdateDialogState::failed);
        velmora::test::await(dialog.state()->startDownload());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(QFileInfo(target()).size(), qint64(17)); // the failure left the old file alone
        QVERIFY(updateNow(dialog)->isVisible());
        updateNow(dialog)->click();
        QTRY_VERIFY(dialog.downloadedDialog());
        QCOMPARE(QFileInfo(target()).size(), qint64(_server.body.size()));
        QCOMPARE(folderEntries().size(), 1);
    }

    // "CLOSE" gives the file to the opener, waits for it to end, then exits 0.
    void closeExitsAfterOpenerEnds() {
        const QString marker = _tmp.filePath("opened.txt");
        const QString script = _tmp.filePath("opener.sh");
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nsleep 0.4\nprintf '%s|%s' \"$#\" \"$1\" > '" + marker.toUtf8() + "'\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        UpdateDialog::setOpenerProgram(script);
        std::optional<int> exitCode;
        bool openerDone = false;
        UpdateDialog::setExitHandler([&](int code) {
            exitCode = code;
            openerDone = QFile::exists(marker);
        });

        UpdateDialog dialog(url("full.AppImage"), _page.get());
        dialog.open();
        velmora::test::await(dialog.state()->startDownload());
        QVERIFY(dialog.downloadedDialog());
        DarkDialog *second = dialog.downloadedDialog();
        QCOMPARE(second->findChild<QLabel *>("dialogText")->text(),
                 QStringLiteral("Download successful.\n\nPlease close the app before updating."));
        second->reject(); // a second dialog that refuses to close too
        QVERIFY(second->isVisible());
        second->findChild<QPushButton *>("action_CLOSE")->click();
        QVERIFY(!exitCode); // not before the opener has ended
        QTRY_VERIFY_WITH_TIMEOUT(exitCode.has_value(), 10000);
        QCOMPARE(*exitCode, 0);
        QVERIFY(openerDone);
        QFile m(marker);
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(m.readAll()), QStringLiteral("1|") + target());
        UpdateDialog::setExitHandler({});
        UpdateDialog::setOpenerProgram({});
    }
};

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
