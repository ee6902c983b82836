#include "utils/update_dialog.h"

#include "infra/completion.h"
#include "infra/log.h"
#include "infra/settings.h"
#include "platform/platform.h"
#include "utils/app_colors.h"
#include "utils/detached_task.h"
#include "utils/ui/fonts.h"
#include "utils/ui/notice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVBoxLayout>

#include <memory>
#include <sodium.h>
#include <stdexcept>

namespace velmora {

namespace {

int g_transferTimeoutMs = 0;

QString &openerSlot() {
    static QString program = QStringLiteral("xdg-open");
    return program;
}

std::function<void(int)> &exitSlot() {
    static std::function<void(int)> handler = [](int code) { QCoreApplication::exit(code); };
    return handler;
}

void initSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// Every spelling of the address in `text` becomes its safe form.
QString scrub(QString text, const QUrl &url) {
    if (!url.isValid())
        return text;
    const QString safe = UpdateDialogState::safeAddress(url);
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString(),
                                url.toString(QUrl::RemovePassword)}) {
        if (!form.isEmpty())
            text.replace(form, safe);
    }
    if (url.hasQuery()) {
        for (const QString &query :
             {url.query(QUrl::FullyEncoded), url.query(QUrl::PrettyDecoded), url.query(QUrl::FullyDecoded)}) {
            if (!query.isEmpty())
                text.replace(query, QString());
        }
    }
    return text;
}

// The log line of a failed download; the address in it is already safe.
void logFailure(const QString &error, const char *step) {
    qCWarning(logs::update).noquote() << QStringLiteral("Download error: ") + error + QStringLiteral("\n  at ") +
                                             QLatin1String(step);
}

// The address of the detached signature: the same address with ".sig" after
// its path (a query, as a signed address carries, stays).
QUrl signatureAddress(const QUrl &url) {
    QUrl sig = url;
    sig.setPath(url.path() + QStringLiteral(".sig"));
    return sig;
}

// Decodes the settings' update key (base64 or hex of 32 bytes); empty when it
// is no Ed25519 public key.
QByteArray decodePublicKey(const QString &text) {
    const QByteArray raw = text.trimmed().toLatin1();
    QByteArray key;
    if (raw.size() == 2 * crypto_sign_PUBLICKEYBYTES)
        key = QByteArray::fromHex(raw);
    if (key.size() != crypto_sign_PUBLICKEYBYTES) {
        const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
        key = decoded ? decoded.decoded : QByteArray();
    }
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

// A signature file holds the 64 signature bytes, raw or in base64.
QByteArray decodeSignature(const QByteArray &body) {
    if (body.size() == crypto_sign_BYTES)
        return body;
    const auto decoded = QByteArray::fromBase64Encoding(body.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == crypto_sign_BYTES ? decoded.decoded : QByteArray();
}

// Runs one GET; the body goes to `sink` as it arrives (false from the sink
// aborts). Returns the error text, empty on success.
QCoro::Task<QString> fetch(QUrl url, std::function<bool(const QByteArray &)> sink, qint64 *received, QObject *context,
                           std::function<void(qint64, qint64)> onProgress) {
    // The frame ends inside the reply's own finished() (an abort or time-out
    // included, which still use the reply afterwards): the manager, which owns
    // the reply, and the reply itself are therefore deleted later, never here.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> manager(
        new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    QNetworkRequest request(url);
    request.setTransferTimeout(g_transferTimeoutMs > 0 ? g_transferTimeoutMs : UpdateDialogState::kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(manager->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();

    qint64 written = 0;
    bool refused = false;
    QPointer<QObject> alive(context);
    auto drain = [&] {
        const QByteArray chunk = raw->readAll();
        if (chunk.isEmpty() || refused)
            return;
        if (!sink(chunk)) {
            refused = true;
            raw->abort();
            return;
        }
        written += chunk.size();
        // Counted here rather than from the reply's progress signal, which the
        // toolkit thins out: the last chunk before a pause would go unreported.
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (onProgress && alive)
            onProgress(written, length.isValid() ? length.toLongLong() : -1);
    };
    // The frame outlives both connections: they go with the reply.
    QObject::connect(raw, &QIODevice::readyRead, raw, drain);

    auto finished = std::make_shared<Completion<bool>>();
    QObject::connect(raw, &QNetworkReply::finished, raw, [finished] { finished->complete(true); });
    if (!raw->isFinished())
        co_await CompletionAwaiter<bool>(finished);
    drain();
    *received = written;

    if (refused)
        co_return QStringLiteral("refused"); // the sink keeps its own reason
    if (raw->url().scheme() != QLatin1String("https"))
        co_return QStringLiteral("the download was redirected away from https");
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        const QString reason = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        co_return QStringLiteral("the server replied %1 %2").arg(status.toInt()).arg(reason).trimmed();
    }
    if (raw->error() == QNetworkReply::OperationCanceledError)
        co_return QStringLiteral("the transfer timed out");
    if (raw->error() != QNetworkReply::NoError)
        co_return scrub(scrub(raw->errorString(), raw->url()), url);
    if (!status.isValid())
        co_return QStringLiteral("the server sent no HTTP status");
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != written)
        co_return QStringLiteral("the download was incomplete (%1 of %2 bytes)").arg(written).arg(length.toLongLong());
    co_return QString();
}

// The detached signature at `url`; the error text, empty on success.
QCoro::Task<QString> fetchSignature(QUrl url, QByteArray *signature, QObject *context) {
    QByteArray body;
    qint64 received = 0;
    const QString error = co_await fetch(url,
                                         [&body](const QByteArray &chunk) {
                                             body += chunk;
                                             return body.size() <= 4096;
                                         },
                                         &received, context, {});
    if (error == QLatin1String("refused"))
        co_return QStringLiteral("the update's signature file is too large");
    if (!error.isEmpty())
        co_return QStringLiteral("the update's signature could not be downloaded: ") + error;
    *signature = decodeSignature(body);
    if (signature->isEmpty())
        co_return QStringLiteral("the update's signature file holds no Ed25519 signature");
    co_return QString();
}

// Downloads `url` into `target`; returns the error text, empty on success.
// With a key, the whole file must match `signature` before it replaces the
// old one. Runs to its end even when `context` goes away (the file is then kept).
QCoro::Task<QString> downloadFile(QUrl url, QString target, QByteArray publicKey, QByteArray signature,
                                  QObject *context, std::function<void(qint64, qint64)> onProgress) {
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        co_return QStringLiteral("%1 could not be written: %2").arg(target, file.errorString());
    QString writeError;
    QByteArray whole; // kept only when a signature must be checked
    const bool signedDownload = !publicKey.isEmpty();
    qint64 written = 0;
    const QString error = co_await fetch(
        url,
        [&](const QByteArray &chunk) {
            if (file.write(chunk) != chunk.size()) {
                writeError = QStringLiteral("%1 could not be written: %2").arg(target, file.errorString());
                return false;
            }
            if (signedDownload)
                whole += chunk;
            return true;
        },
        &written, context, std::move(onProgress));
    if (!writeError.isEmpty())
        co_return writeError;
    if (!error.isEmpty())
        co_return error;
    if (signedDownload &&
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    reinterpret_cast<const unsigned char *>(whole.constData()),
                                    static_cast<unsigned long long>(whole.size()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0)
        co_return QStringLiteral("the update's signature does not match the downloaded file");
    if (!file.commit())
        co_return QStringLiteral("%1 could not be written: %2").arg(target, file.errorString());
    co_return QString();
}

} // namespace

// --- state -------------------------------------------------------------------------------

UpdateDialogState::UpdateDialogState(QString downloadUrl, QObject *parent)
    : QObject(parent), _downloadUrl(std::move(downloadUrl)) {}

void UpdateDialogState::setTransferTimeoutMs(int ms) { g_transferTimeoutMs = ms; }

QString UpdateDialogState::safeAddress(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QCoro::Task<void> UpdateDialogState::startDownload() {
    if (_downloading)
        co_return;
    _downloading = true;
    _progress = 0;
    _downloadedFile.clear();
    emit changed();

    QPointer<UpdateDialogState> self(this);
    const QUrl url(_downloadUrl, QUrl::StrictMode);
    QString error;
    QString target;
    const char *step = "UpdateDialogState::startDownload: checking the address";
    try {
        const QString keyText = Settings::current().updatePublicKey;
        const QByteArray publicKey = decodePublicKey(keyText);
        QByteArray signature;
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            error = QStringLiteral("the recorded download address is not an https address; an administrator must "
                                   "record the update's https address for this version");
        } else if (!keyText.trimmed().isEmpty() && publicKey.isEmpty()) {
            error = QStringLiteral("the update signing key in the settings (update_public_key) is not an Ed25519 "
                                   "public key; an administrator must correct it");
        } else if (!publicKey.isEmpty()) {
            // The signature first: without it the file is not worth fetching.
            step = "UpdateDialogState::startDownload: downloading the signature";
            initSodium();
            error = co_await fetchSignature(signatureAddress(url), &signature, this);
            if (!self)
                co_return; // nothing fetched that could be opened
        }
        if (error.isEmpty()) {
            step = "UpdateDialogState::startDownload: creating the application-support folder";
            const QString folder = platform::Registry::paths().applicationSupportDir();
            if (folder.isEmpty() || !QDir().mkpath(folder)) {
                error = QStringLiteral("the folder %1 could not be created").arg(folder);
            } else {
                step = "UpdateDialogState::startDownload: downloading into the folder";
                target = QDir(folder).filePath(platform::Registry::packageInfo().updateFileName());
                error = co_await downloadFile(url, target, publicKey, signature, this,
                                              [this](qint64 received, qint64 total) {
                                                  if (total <= 0)
                                                      return; // no total: the indicator stays where it is
                                                  _progress = qBound(0.0, double(received) / double(total), 1.0);
                                                  emit changed();
                                              });
            }
        }
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    if (!error.isEmpty()) {
        logFailure(error, step);
        if (!self)
            co_return;
        _downloading = false;
        _progress = 0;
        emit changed();
        emit failed(error);
        co_return;
    }
    if (!self)
        co_return; // the file stays; nothing opens
    _downloadedFile = target;
    _downloading = false;
    emit changed();
    emit downloaded(target);
}

// --- dialog --------------------------------------------------------------------------------

// The round indicator of the share received so far.
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("progressIndicator"));
        setFixedSize(56, 56);
    }
    void setValue(double value) {
        _value = value;
        update();
    }
    double value() const { return _value; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.setPen(QPen(QColor(255, 255, 255, 40), 5));
        p.drawEllipse(box);
        p.setPen(QPen(AppColors::mainColor(), 5, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(box, 90 * 16, -int(_value * 360 * 16));
    }

private:
    double _value = 0;
};

UpdateDialog::UpdateDialog(QString downloadUrl, QWidget *parent)
    : DarkDialog(parent, QStringLiteral("App Update Required"),
                 Options{.upperCaseTitle = false, .closeOnOutsideClick = false, .refuseClose = true}) {
    setObjectName(QStringLiteral("updateDialog"));
    _state = new UpdateDialogState(std::move(downloadUrl), this);
    if (auto *title = findChild<QLabel *>(QStringLiteral("dialogTitle")))
        title->setFont(fonts::montserrat(21));

    auto *text = new QLabel(QStringLiteral("Your app is outdated. Please update to continue."), this);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setFont(fonts::montserrat(14));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    body()->addWidget(text);

    _ring = new ProgressRing(this);
    body()->addWidget(_ring, 0, Qt::AlignHCenter);
    _percent = new QLabel(this);
    _percent->setObjectName(QStringLiteral("progressText"));
    _percent->setFont(fonts::montserrat(14));
    _percent->setAlignment(Qt::AlignCenter);
    body()->addWidget(_percent);

    _updateNow = addAction(QStringLiteral("UPDATE NOW"), [this] { startDownload(); });

    connect(_state, &UpdateDialogState::changed, this, &UpdateDialog::rebuild);
    connect(_state, &UpdateDialogState::failed, this, [this](const QString &error) {
        // Four seconds, not waited for: the button is back at once.
        showNotice(this, QStringLiteral("Download failed: ") + error, 4000);
    });
    connect(_state, &UpdateDialogState::downloaded, this, [this] { showMacUpdateDialog(); });
    setMinimumWidth(380);
    rebuild();
}

void UpdateDialog::startDownload() { runDetached(_state->startDownload(), logs::update()); }

void UpdateDialog::rebuild() {
    const bool downloading = _state->downloading();
    _ring->setVisible(downloading);
    _percent->setVisible(downloading);
    _ring->setValue(_state->progress());
    _percent->setText(QString::number(qRound(_state->progress() * 100)) + QLatin1Char('%'));
    _updateNow->setVisible(!downloading && _state->downloadedFile().isEmpty());
}

void UpdateDialog::showMacUpdateDialog() {
    if (_downloadedDialog)
        return;
    auto *dialog = new DarkDialog(this, QStringLiteral("Update Downloaded"),
                                  Options{.upperCaseTitle = false, .closeOnOutsideClick = false, .refuseClose = true});
    dialog->setObjectName(QStringLiteral("updateDownloadedDialog"));
    auto *text = new QLabel(QStringLiteral("Download successful.\n\nPlease close the app before updating."), dialog);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setFont(fonts::montserrat(14));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178);"));
    dialog->body()->addWidget(text);
    QPushButton *close = dialog->addAction(QStringLiteral("CLOSE"));
    const QString file = _state->downloadedFile();
    disconnect(close, nullptr, dialog, nullptr);
    connect(close, &QPushButton::clicked, this, [this, close, file] {
        close->setEnabled(false);
        runDetached(closeAndExit(file), logs::update()); // ends the program
    });
    _downloadedDialog = dialog;
    dialog->open();
}

QCoro::Task<void> UpdateDialog::closeAndExit(QString file) {
    if (!file.isEmpty()) {
        QProcess process;
        process.setProgram(openerProgram());
        process.setArguments({file});
        auto ended = std::make_shared<Completion<bool>>();
        QObject::connect(&process, &QProcess::finished, &process, [ended] { ended->complete(true); });
        QObject::connect(&process, &QProcess::errorOccurred, &process, [ended](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended->complete(false);
        });
        process.start();
        const bool ran = co_await CompletionAwaiter<bool>(ended);
        if (!ran)
            qCWarning(logs::update, "%s could not be started for the update", qPrintable(openerProgram()));
    }
    if (exitSlot())
        exitSlot()(0);
}

void UpdateDialog::setOpenerProgram(const QString &program) {
    openerSlot() = program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

QString UpdateDialog::openerProgram() { return openerSlot(); }

void UpdateDialog::setExitHandler(std::function<void(int)> handler) {
    exitSlot() = handler ? std::move(handler) : [](int code) { QCoreApplication::exit(code); };
}

} // namespace velmora
