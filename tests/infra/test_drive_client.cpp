// The drive client against an https stand-in on loopback with a certificate
// authority of its own: the signed assertion, the token exchange and its reuse,
// the multipart upload, and the failures the service and the network produce.
#include "engine/infra/drive_client.h"
#include "tests/support/fake_drive.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::drive;
using velmora::test::FakeDrive;

namespace {

// Gathers an upload's result so a test can check it without catching anything: id is filled only
// on success, while error and text are filled only when createFile threw a DriveError.
struct Outcome {
    QString id;
    std::optional<DriveError::Kind> error;
    QString text;
};

// Turns a DriveError from createFile into fields of Outcome, so QCoro::waitFor always returns a
// value for these failures. Any other exception still propagates. Account and file are taken by
// value and moved into the call.
QCoro::Task<Outcome> upload(DriveClient &client, ServiceAccount account, NewFile file) {
    Outcome out;
    try {
        out.id = co_await client.createFile(std::move(account), {kDriveFileScope}, std::move(file));
    } catch (const DriveError &e) {
        out.error = e.kind();
        out.text = e.text();
    }
    co_return out;
}

// The test key's public half verifies `input`'s RS256 signature.
bool verifies(const QByteArray &publicPem, const QByteArray &input, const QByteArray &signature) {
    // The BIO is only needed to parse the PEM, so it is freed at once. A null key means the PEM
    // did not parse, and the check then reports false instead of using a null pointer.
    BIO *bio = BIO_new_mem_buf(publicPem.constData(), int(publicPem.size()));
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Both calls must return exactly 1. EVP_DigestVerify gives 0 on a mismatch and a negative
    // value on error, and both count as false. The && skips verification when init fails.
    const bool ok =
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                         reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size())) == 1;
    // Context and key are freed on every path once the key was loaded, whatever the verification
    // result.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

// Decodes one dot-separated JWT segment, first as base64url and then as JSON. A malformed segment
// yields an empty object, so the later field comparisons fail instead of throwing.
QJsonObject jsonPart(const QByteArray &b64) {
    return QJsonDocument::fromJson(QByteArray::fromBase64(b64, QByteArray::Base64UrlEncoding)).object();
}

// Bytes that look like the multipart framing inside the content.
QByteArray awkwardBytes() {
    // The content opens with the PNG signature. It then adds CRLF runs, dashes and a header line
    // shaped like multipart framing. A body that splits on such text, or picks a boundary that
    // occurs in the content, would no longer round-trip.
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    b += "\r\n--\r\n--velmora_\r\n\r\nContent-Type: text/plain\r\n";
    // Each byte is the low 8 bits of i*31 + i/257. For example, i=257 gives 7967+1=7968, whose low
    // byte is 32. Every byte value turns up, including CR, LF and NUL.
    for (int i = 0; i < 70000; ++i)
        b += char(i * 31 + i / 257);
    // The trailing NULs check that the content is carried by its length and not cut at the first
    // zero byte.
    b += QByteArray(5, '\0');
    return b;
}

} // namespace

// One FakeDrive is started in initTestCase and reset before each test. Each test builds its own
// DriveClient, whose clock reads _now, so token expiry is driven by adding to _now instead of
// waiting.
class TestDriveClient : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    FakeDrive _drive;
    ServiceAccount _account;
    // The fake clock in seconds. init() does not reset it, so later tests start from wherever
    // earlier ones moved it.
    qint64 _now = 1'800'000'000;

    std::unique_ptr<DriveClient> client(int transferTimeoutMs = 5000, bool trusted = true) {
        DriveClient::Options o;
        o.apiRoot = _drive.rootUrl();
        o.transferTimeoutMs = transferTimeoutMs;
        o.requestTimeoutMs = transferTimeoutMs * 2;
        if (trusted)
            o.extraCaCertificates = {_drive.caCertificate};
        o.clock = [this] { return _now; };
        return std::make_unique<DriveClient>(o);
    }
    NewFile file(const QByteArray &content = "png bytes") const {
        return {QStringLiteral("AnaCruz"), QStringLiteral("image/png"), {QStringLiteral("folder-123")}, content};
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QString error;
        QVERIFY2(_drive.start(_tmp.path(), &error), qPrintable(error));
        _account = ServiceAccount::load(_drive.credentialsFile);
    }
    void init() { _drive.reset(); }

    // One upload: the assertion, the token exchange and the multipart body, checked as the service would.
    void uploadsOneFile() {
        auto c = client();
        const QByteArray content = awkwardBytes();
        const Outcome out = QCoro::waitFor(upload(*c, _account, file(content)));
        QVERIFY2(!out.error, qPrintable(out.text));
        QCOMPARE(out.id, QStringLiteral("file-1"));
        // Exactly two requests: one token exchange, then one upload, with no extra round trip.
        QCOMPARE(_drive.requests.size(), 2);

        const test::FakeRequest &token = _drive.requests[0];
        QCOMPARE(token.method, QByteArray("POST"));
        QCOMPARE(token.path, QByteArray("/token"));
        QCOMPARE(token.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // The token body is parsed as a form; FullyDecoded undoes the percent-encoding the client
        // applied.
        const QUrlQuery form(QString::fromUtf8(token.body));
        QCOMPARE(form.queryItemValue("grant_type", QUrl::FullyDecoded),
                 QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"));
        const QByteArray assertion = form.queryItemValue("assertion", QUrl::FullyDecoded).toLatin1();
        // A JWT has exactly three base64url segments: header, claims and signature.
        const QList<QByteArray> jwt = assertion.split('.');
        QCOMPARE(jwt.size(), 3);
        const QJsonObject header = jsonPart(jwt[0]);
        QCOMPARE(header.value("alg").toString(), QStringLiteral("RS256"));
        QCOMPARE(header.value("typ").toString(), QStringLiteral("JWT"));
        QCOMPARE(header.value("kid").toString(), _drive.privateKeyId);
        const QJsonObject claims = jsonPart(jwt[1]);
        QCOMPARE(claims.value("iss").toString(), _drive.clientEmail);
        QCOMPARE(claims.value("scope").toString(), QStringLiteral("https://www.googleapis.com/auth/drive.file"));
        QCOMPARE(claims.value("aud").toString(), _drive.tokenUrl());
        // iat equals the fake clock and exp is 3600 later, so both come from the injected clock
        // and not from wall time.
        QCOMPARE(claims.value("iat").toInteger(), _now);
        QCOMPARE(claims.value("exp").toInteger(), _now + 3600);
        // The signature covers "header.claims". Appending one byte to that input must make
        // verification fail, which shows the check does not accept anything.
        QVERIFY(verifies(_drive.publicKeyPem, jwt[0] + '.' + jwt[1],
                         QByteArray::fromBase64(jwt[2], QByteArray::Base64UrlEncoding)));
        QVERIFY(!verifies(_drive.publicKeyPem, jwt[0] + '.' + jwt[1] + 'x',
                          QByteArray::fromBase64(jwt[2], QByteArray::Base64UrlEncoding)));

        const test::FakeRequest &up = _drive.requests[1];
        QCOMPARE(up.path, QByteArray("/upload/drive/v3/files"));
        QCOMPARE(QUrlQuery(QString::fromLatin1(up.query)).queryItemValue("uploadType"), QStringLiteral("multipart"));
        QCOMPARE(up.headers.value("authorization"), "Bearer " + _drive.tokensIssued.value(0).toLatin1());
        const QByteArray type = up.headers.value("content-type");
        QVERIFY2(type.startsWith("multipart/related; boundary="), type.constData());
        // The boundary is whatever follows the first '=' in the content type, and the body is
        // split on it into its parts.
        const auto parts = FakeDrive::parts(up.body, type.mid(type.indexOf('=') + 1));
        QCOMPARE(parts.size(), 2);
        QVERIFY(parts[0].headers.value("content-type").startsWith("application/json"));
        const QJsonObject meta = QJsonDocument::fromJson(parts[0].body).object();
        QCOMPARE(meta.value("name").toString(), QStringLiteral("AnaCruz"));
        QCOMPARE(meta.value("mimeType").toString(), QStringLiteral("image/png"));
        QCOMPARE(meta.value("parents").toArray(), QJsonArray{QStringLiteral("folder-123")});
        QCOMPARE(parts[1].headers.value("content-type"), QByteArray("image/png"));
        // The second part must match the awkward content byte for byte, so no framing look-alike
        // cut or altered it.
        QCOMPARE(parts[1].body, content);
    }

    // The token is kept until shortly before it expires; a token the drive refuses is replaced once.
    void tokenReuseAndRenewal() {
        auto c = client();
        // Two uploads with the same client share one token exchange.
        QVERIFY(!QCoro::waitFor(upload(*c, _account, file())).error);
        QVERIFY(!QCoro::waitFor(upload(*c, _account, file())).error);
        QCOMPARE(_drive.count("/token"), 1);
        QCOMPARE(_drive.count("/upload/drive/v3/files"), 2);

        // The token was issued with a 3600-second life. Moving to one second before 3600 minus the
        // margin keeps the cached token. Adding 2 more puts the clock one second inside the
        // margin, so the next upload fetches a new token.
        _now += 3600 - DriveClient::kTokenMarginSecs - 1; // still in time
        QVERIFY(!QCoro::waitFor(upload(*c, _account, file())).error);
        QCOMPARE(_drive.count("/token"), 1);
        _now += 2; // inside the margin: a new one
        QVERIFY(!QCoro::waitFor(upload(*c, _account, file())).error);
        QCOMPARE(_drive.count("/token"), 2);
        QCOMPARE(_drive.requests.last().headers.value("authorization"), "Bearer " + _drive.tokensIssued[1].toLatin1());

        // Expired at the drive before its time: signed in again, sent again, once.
        _drive.uploadStatuses = {401};
        Outcome out = QCoro::waitFor(upload(*c, _account, file()));
        QVERIFY2(!out.error, qPrintable(out.text));
        QCOMPARE(_drive.count("/token"), 3);
        QCOMPARE(_drive.requests.last().headers.value("authorization"), "Bearer " + _drive.tokensIssued[2].toLatin1());
        // With two 401s, the resend is refused too. The result is Refused with only one extra
        // token (4 in all), so the client does not keep retrying.
        _drive.uploadStatuses = {401, 401};
        out = QCoro::waitFor(upload(*c, _account, file()));
        QCOMPARE(out.error, std::optional(DriveError::Kind::Refused));
        QCOMPARE(_drive.count("/token"), 4);
    }

    void failures_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::addColumn<int>("uploads"); // upload requests that reached the drive
        using K = DriveError::Kind;
        QTest::newRow("sign-in refused") << "token400" << int(K::Refused) << "invalid_grant" << 0;
        QTest::newRow("token reply without a token") << "tokenjunk" << int(K::Refused) << "token" << 0;
        QTest::newRow("token reply lasts no time") << "tokenzero" << int(K::Refused) << "token" << 0;
        QTest::newRow("upload forbidden") << "upload403" << int(K::Refused) << "HTTP 403" << 1;
        QTest::newRow("server error") << "upload500" << int(K::Refused) << "Request failed in the test" << 1;
        QTest::newRow("token never answered") << "stalltoken" << int(K::TimedOut) << "timed out" << 0;
        QTest::newRow("upload never answered") << "stallupload" << int(K::TimedOut) << "timed out" << 1;
        QTest::newRow("certificate not trusted") << "untrusted" << int(K::Network) << "failed" << 0;
        QTest::newRow("nobody listening") << "closed" << int(K::Network) << "failed" << 0;
        QTest::newRow("plain http address") << "http" << int(K::NotSetUp) << "https" << 0;
        // Answers are bounded, announced or not, and read no further than that.
        QTest::newRow("token answer too large") << "tokenhuge" << int(K::Refused) << "too large" << 0;
        QTest::newRow("token answer too large, no length")
            << "tokenhuge nolength" << int(K::Refused) << "too large" << 0;
        QTest::newRow("upload answer too large") << "uploadhuge" << int(K::Refused) << "too large" << 1;
        QTest::newRow("upload answer too large, no length")
            << "uploadhuge nolength" << int(K::Refused) << "too large" << 1;
        QTest::newRow("upload answer without a file id") << "uploadnoid" << int(K::Refused) << "no file id" << 1;
        QTest::newRow("upload answer not JSON") << "uploadjunk" << int(K::Refused) << "no file id" << 1;
        // A token goes into a header line: nothing but visible ASCII.
        QTest::newRow("token with a line break") << "tokencrlf" << int(K::Refused) << "usable token" << 0;
        QTest::newRow("token with a blank") << "tokenblank" << int(K::Refused) << "usable token" << 0;
        // The service's own words reach the log and the message as one short line.
        QTest::newRow("sign-in refused at length, over lines")
            << "token400long" << int(K::Refused) << "invalid_grant" << 0;
    }
    void failures() {
        QFETCH(QString, scenario);
        QFETCH(int, kind);
        QFETCH(QString, says);
        QFETCH(int, uploads);
        std::unique_ptr<DriveClient> c = client(scenario.startsWith("stall") ? 400 : 5000, scenario != "untrusted");
        ServiceAccount account = _account;
        // Listening on loopback picks a free port; closing the server right after leaves that port
        // with nobody listening for the "closed" case.
        QTcpServer closed;
        _drive.noLength = scenario.endsWith(" nolength");
        // A 4 MiB body; the huge scenarios expect "too large" with or without an announced length.
        const QByteArray huge(4 * 1024 * 1024, 'x');
        if (scenario == "token400")
            _drive.tokenStatus = 400;
        else if (scenario.startsWith("tokenhuge"))
            _drive.tokenBody = "{\"access_token\":\"ya29.t\",\"expires_in\":3600,\"pad\":\"" + huge + "\"}";
        else if (scenario.startsWith("uploadhuge"))
            _drive.uploadBody = huge;
        else if (scenario == "uploadnoid")
            _drive.uploadBody = "{\"name\":\"AnaCruz\"}";
        else if (scenario == "uploadjunk")
            _drive.uploadBody = "<html>not json</html>";
        else if (scenario == "tokencrlf")
            _drive.tokenBody = "{\"access_token\":\"ya29.t\\r\\nX-Injected: 1\",\"expires_in\":3600}";
        else if (scenario == "tokenblank")
            _drive.tokenBody = "{\"access_token\":\"ya29 t\",\"expires_in\":3600}";
        else if (scenario == "token400long") {
            _drive.tokenStatus = 400;
            _drive.tokenBody =
                "{\"error\":\"invalid_grant\",\"error_description\":\"first\\nvelmora.drive: forged line\\r\\n" +
                QByteArray(300, 'z') + "\"}";
        } else if (scenario == "tokenjunk")
            _drive.tokenBody = "{\"token_type\":\"Bearer\"}";
        else if (scenario == "tokenzero")
            _drive.expiresIn = 0;
        else if (scenario == "upload403")
            _drive.uploadStatuses = {403};
        else if (scenario == "upload500")
            _drive.uploadStatuses = {500};
        else if (scenario == "stalltoken")
            _drive.stallToken = true;
        else if (scenario == "stallupload")
            _drive.stallUpload = true;
        else if (scenario == "closed") {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            account.tokenUri = QStringLiteral("https://127.0.0.1:%1/token").arg(closed.serverPort());
            closed.close();
        } else if (scenario == "http")
            account.tokenUri = QStringLiteral("http://127.0.0.1:%1/token").arg(_drive.serverPort());

        const Outcome out = QCoro::waitFor(upload(*c, account, file()));
        QVERIFY(out.error);
        QCOMPARE(int(*out.error), kind);
        QVERIFY2(out.text.contains(says), qPrintable(out.text));
        QVERIFY(!out.text.contains("PRIVATE KEY"));
        QVERIFY2(!out.text.contains(u'\n') && !out.text.contains(u'\r') && out.text.size() < 300, qPrintable(out.text));
        QCOMPARE(_drive.count("/upload/drive/v3/files"), uploads);
        if (scenario == "http")
            QCOMPARE(_drive.requests.size(), 0);
    }

    // An expiry too far ahead to add to the clock is held to a day.
    void expiryClamped() {
        auto c = client();
        // Adding this to _now passes the largest qint64, so the client has to hold the lifetime to
        // kMaxTokenLifeSecs. The renewal point below is then kMaxTokenLifeSecs minus the margin.
        _drive.expiresIn = 9223372036854774784;
        QVERIFY(!QCoro::waitFor(upload(*c, _account, file())).error);
        _now += DriveClient::kMaxTokenLifeSecs - DriveClient::kTokenMarginSecs - 1;
        QVERIFY(!QCoro::waitFor(upload(*c, _account, file())).error);
        QCOMPARE(_drive.count("/token"), 1);
        _now += 2;
        QVERIFY(!QCoro::waitFor(upload(*c, _account, file())).error);
        QCOMPARE(_drive.count("/token"), 2);
    }

    // The credentials file: the key must be there, usable, this user's own and
    // neither readable nor changeable by anyone else (the settings file's rule).
    void credentials_data() {
        // mode holds octal permission bits. -1 means a file owned by another user, and 0 means no
        // file is written.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");
        using K = DriveError::Kind;
        QFile f(_drive.credentialsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        QJsonObject o = QJsonDocument::fromJson(good).object();
        // Returns the good JSON with one key replaced; passing QJsonValue::Undefined removes the
        // key.
        const auto with = [&](const char *key, const QJsonValue &v) {
            QJsonObject c = o;
            if (v.isUndefined())
                c.remove(key);
            else
                c.insert(key, v);
            return QJsonDocument(c).toJson();
        };
        // Any group or other read bit gives Exposed, and write bits without read bits give
        // Untrusted, for a file that is otherwise valid.
        QTest::newRow("readable by others") << good << 0644 << int(K::Exposed);
        QTest::newRow("readable by the group") << good << 0640 << int(K::Exposed);
        QTest::newRow("changeable by others") << good << 0602 << int(K::Untrusted);
        QTest::newRow("changeable by the group and others") << good << 0622 << int(K::Untrusted);
        QTest::newRow("another user's") << good << -1 << int(K::Untrusted);
        QTest::newRow("not JSON") << QByteArray("{\"type\": ") << 0600 << int(K::Credentials);
        QTest::newRow("not a service account") << with("type", "authorized_user") << 0600 << int(K::Credentials);
        QTest::newRow("no client e-mail") << with("client_email", QJsonValue::Undefined) << 0600 << int(K::Credentials);
        // Replaces 40 characters at offset 100 of the PEM text with "A". The JSON stays valid but
        // the key no longer parses.
        QTest::newRow("key damaged") << with("private_key", o.value("private_key").toString().replace(100, 40, "A"))
                                     << 0600 << int(K::Credentials);
        QTest::newRow("no file") << QByteArray() << 0 << int(K::Credentials);
    }
    void credentials() {
        QFETCH(QByteArray, json);
        QFETCH(int, mode);
        QFETCH(int, kind);
        QString path = _tmp.filePath("credentials_case.json");
        // Removes the previous case's file, so "no file" really finds nothing and each case starts
        // from a fresh file.
        QFile::remove(path);
        if (mode < 0) {
            // Root can give a copy away; anyone else finds another user's file at hand.
            if (::getuid() == 0) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(json);
                f.close();
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
                // chown must succeed, or the case would not test ownership at all.
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            } else {
                path = QStringLiteral("/etc/hostname");
            }
        } else if (mode) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(json);
            f.close();
            // Maps each octal bit to its Qt flag; for example, 0640 gives ReadOwner, WriteOwner
            // and ReadGroup. setPermissions sets exactly these and clears the rest.
            QVERIFY(QFile::setPermissions(
                path, QFile::Permissions(((mode & 0400) ? QFile::ReadOwner : QFile::Permissions()) |
                                         ((mode & 0200) ? QFile::WriteOwner : QFile::Permissions()) |
                                         ((mode & 0040) ? QFile::ReadGroup : QFile::Permissions()) |
                                         ((mode & 0020) ? QFile::WriteGroup : QFile::Permissions()) |
                                         ((mode & 0004) ? QFile::ReadOther : QFile::Permissions()) |
                                         ((mode & 0002) ? QFile::WriteOther : QFile::Permissions()))));
        }
        try {
            // load must throw; reaching QFAIL means the file was accepted. The error text must not
            // repeat any fragment of the key.
            ServiceAccount::load(path);
            QFAIL("the file was accepted");
        } catch (const DriveError &e) {
            QCOMPARE(int(e.kind()), kind);
            QVERIFY(!e.text().contains("PRIVATE KEY") && !e.text().contains("MII"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDriveClient)
#include "test_drive_client.moc"
