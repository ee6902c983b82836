#pragma once

// A stand-in for the cloud drive on loopback: an https server whose
// certificate is signed by a certificate authority made for the run, with a
// token address and the multipart upload address, and a service-account key
// (its credentials file and its public half) for the client to sign with.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

class QSslSocket;

namespace velmora::test {

struct FakeRequest {
    QByteArray method;
    QByteArray path;                       // without the query
    QByteArray query;                      // without "?"
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class FakeDrive : public QTcpServer {
public:
    // Makes the certificates and the key in `dir` with openssl and listens on
    // 127.0.0.1. False with `error` set when that fails.
    bool start(const QString &dir, QString *error);

    QSslCertificate caCertificate; // trust this to reach the server
    QString credentialsFile;       // mode 0600; its token_uri is tokenUrl()
    QByteArray publicKeyPem;       // the key's public half
    QByteArray privateKeyPem;      // to check that it never leaks
    QString clientEmail = QStringLiteral("velmora-uploader@clinic-test.iam.gserviceaccount.com");
    QString privateKeyId = QStringLiteral("4f1c2a9e7b");

    QString rootUrl() const; // "https://127.0.0.1:<port>/"
    QString tokenUrl() const { return rootUrl() + QStringLiteral("token"); }

    // What it answers.
    int tokenStatus = 200;
    QByteArray tokenBody; // when set, sent instead of a fresh token
    qint64 expiresIn = 3600;
    QList<int> uploadStatuses; // taken one per upload; 200 when empty
    QByteArray uploadBody;     // when set, the body of a successful upload's answer
    bool noLength = false;     // answers carry no Content-Length and end by closing
    bool stallToken = false;   // the token request gets no answer
    bool stallUpload = false;  // the upload gets no answer
    bool holdUpload = false;   // the upload's answer waits for releaseHeld()
    void releaseHeld();

    QList<FakeRequest> requests;
    QStringList tokensIssued;
    int count(const QByteArray &path) const;
    void reset(); // answers and records as after start()

    // The parts of a multipart body, each as its headers and its bytes.
    struct Part {
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    static QList<Part> parts(const QByteArray &body, const QByteArray &boundary);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onRead(QSslSocket *socket);
    void answer(QSslSocket *socket, const FakeRequest &request);
    void send(QSslSocket *socket, int status, const QByteArray &body);

    QSslKey _key;
    QSslCertificate _certificate;
    QHash<QSslSocket *, QByteArray> _buffers;
    QList<QPointer<QSslSocket>> _held;
    QList<QPointer<QSslSocket>> _stalled;
};

// Runs openssl with `arguments`; false with `error` set when it fails.
bool runOpenssl(const QStringList &arguments, QString *error);

} // namespace velmora::test
