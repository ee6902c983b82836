// The treatment-plan pad on offscreen widgets, uploading to an https stand-in
// for the drive: success closes it with true, a failure keeps the drawing,
// SAVE and the back arrow do nothing while uploading, and SAVE refuses to start
// what cannot finish.
#include "app/pages/view_record/image_paint/image_paint.h"
#include "app/utils/drawing/image_painter.h"
#include "app/utils/drawing/paint_canvas.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/message_bar.h"
#include "engine/infra/drive_client.h"
#include "engine/infra/settings.h"
#include "engine/pages/view_record/image_paint/image_paint_state.h"
#include "engine/utils/ui/fonts.h"
#include "tests/support/fake_drive.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace velmora;
using velmora::test::FakeDrive;

namespace {

// Collects every message text for the whole run. It is never cleared between tests, so
// keyNeverLogged sees everything logged before it.
QStringList g_log;
// The handler that was installed before keepLog; messages are passed on to it so they still print.
QtMessageHandler g_previous = nullptr;
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    g_log << text;
    if (g_previous)
        g_previous(type, context, text);
}

// Called without co_await; QCoro tasks start eagerly, so the pad is already on the navigator when
// open() looks. The shared_ptr keeps the result alive until the pad closes, which is when *result
// is set. 4711 is the patient number the upload log line must name.
QCoro::Task<void> runPad(QWidget *base, QString pxName, std::shared_ptr<std::optional<bool>> result) {
    *result = co_await openImagePaint(base, std::move(pxName), 4711);
}

// The move to the midpoint gives the canvas a move event between press and release.
void drag(QWidget *w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

// Drives the pad on offscreen widgets against a FakeDrive. _drive is started once in initTestCase;
// the navigator, base page and drive client are rebuilt in init for every test.
class TestImagePaint : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    FakeDrive _drive;
    Settings _settings;
    std::unique_ptr<Navigator> _nav;
    QWidget *_base = nullptr;
    // Replaced by each open(), so it stays empty until the pad that call opened closes.
    std::shared_ptr<std::optional<bool>> _result;

    // Null when the top page is not an ImagePaint, for example once the pad has closed back to
    // _base.
    ImagePaint *pad() const { return qobject_cast<ImagePaint *>(_nav->top()); }
    QPushButton *saveButton() const { return pad()->findChild<QPushButton *>("saveButton"); }
    QToolButton *backButton() const { return pad()->findChild<QToolButton *>("backButton"); }

    // Opens the pad over the base page, as the record does, and waits for the picture.
    ImagePaint *open(const QString &pxName, bool waitForPicture = true) {
        // A second open in one test starts from an empty result instead of seeing the first pad's
        // close.
        _result = std::make_shared<std::optional<bool>>();
        runPad(_base, pxName, _result);
        ImagePaint *p = pad();
        if (p && waitForPicture) {
            // Waits up to 5 s for the picture to decode; on timeout it returns null, so the
            // caller's QVERIFY(p) fails.
            if (!QTest::qWaitFor([p] { return p->state()->paintController->hasImage(); }, 5000))
                return nullptr;
        }
        return p;
    }
    // A line across the middle of the picture.
    void drawLine(ImagePaint *p) {
        p->state()->paintController->setMode(PaintMode::Line);
        PaintCanvas *canvas = p->painter()->canvas();
        const QPoint c = canvas->rect().center();
        // A 300-pixel stroke through the canvas centre.
        drag(canvas, c - QPoint(150, 0), c + QPoint(150, 0));
    }
    // Takes the index-th upload request in request order. The boundary is read after the '=' in
    // content-type; part 1 holds the image bytes. An index past the end gives a default request,
    // so the result is empty.
    QByteArray uploadedBytes(int index) const {
        QList<test::FakeRequest> uploads;
        for (const auto &r : _drive.requests)
            if (r.path == "/upload/drive/v3/files")
                uploads << r;
        const test::FakeRequest &r = uploads.value(index);
        const QByteArray type = r.headers.value("content-type");
        return FakeDrive::parts(r.body, type.mid(type.indexOf('=') + 1)).value(1).body;
    }
    // Same request selection as uploadedBytes, but part 0, parsed as the JSON metadata.
    QJsonObject uploadedMetadata(int index) const {
        QList<test::FakeRequest> uploads;
        for (const auto &r : _drive.requests)
            if (r.path == "/upload/drive/v3/files")
                uploads << r;
        const test::FakeRequest &r = uploads.value(index);
        const QByteArray type = r.headers.value("content-type");
        return QJsonDocument::fromJson(FakeDrive::parts(r.body, type.mid(type.indexOf('=') + 1)).value(0).body)
            .object();
    }

private slots:
    void initTestCase() {
        // Installed first, so messages from loading fonts and starting the drive are logged too.
        g_previous = qInstallMessageHandler(keepLog);
        fonts::load();
        QVERIFY(_tmp.isValid());
        QString error;
        QVERIFY2(_drive.start(_tmp.path(), &error), qPrintable(error));
        _settings.driveFolder = QStringLiteral("folder-tx");
        _settings.credentialsFile = _drive.credentialsFile;
        _settings.driveApiRoot = _drive.rootUrl();
    }

    void init() {
        _drive.reset();
        Settings::setCurrent(_settings);
        // Undoes the permission changes made by refusedBeforeStart's exposed and writable rows
        // before the next test.
        QFile::setPermissions(_drive.credentialsFile, QFile::ReadOwner | QFile::WriteOwner);
        drive::DriveClient::Options o;
        o.apiRoot = _settings.driveApiRoot;
        o.extraCaCertificates = {_drive.caCertificate};
        o.transferTimeoutMs = 4000;
        // A new shared client for each test, pointed at the fake drive and trusting its CA
        // certificate.
        drive::DriveClient::setShared(std::make_unique<drive::DriveClient>(o));
        _nav = std::make_unique<Navigator>();
        _base = new QWidget;
        _base->setObjectName("base");
        _nav->push(_base);
        _nav->resize(825, 750);
        _nav->show();
        QVERIFY(QTest::qWaitForWindowExposed(_nav.get()));
    }

    void cleanup() {
        _nav.reset();
        drive::DriveClient::setShared(nullptr);
    }

    // SAVE renders at the picture's size, uploads once, and the pad closes with true;
    // while the upload runs, SAVE and the back arrow do nothing.
    void uploadsAndCloses() {
        // The double space stays in the title, while the uploaded name below has no spaces.
        ImagePaint *p = open(QStringLiteral("Ana Maria  Cruz"));
        QVERIFY(p);
        QCOMPARE(p->findChild<QLabel *>("imagePaintTitle")->text(), QStringLiteral("Ana Maria  Cruz"));
        drawLine(p);
        QCOMPARE(p->state()->paintController->items().size(), 1);
        // Keeps the upload request pending, so the clicks below land while isUploading is true.
        _drive.holdUpload = true;
        QSignalSpy closed(p->state(), &ImagePaintState::closed);
        saveButton()->click();
        QVERIFY(p->state()->isUploading);
        QVERIFY(!p->painter()->isVisible());
        // The extra clicks wait until the held request has actually reached the drive.
        QTRY_COMPARE(_drive.count("/upload/drive/v3/files"), 1);
        saveButton()->click();
        backButton()->click();
        QCOMPARE(closed.count(), 0); // the way back is shut while the upload runs
        QCOMPARE(pad(), p);
        QVERIFY(!_result->has_value());
        _drive.releaseHeld();
        QTRY_VERIFY(_result->has_value());
        QCOMPARE(**_result, true);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(_nav->top(), _base);
        QCOMPARE(_drive.count("/upload/drive/v3/files"), 1);
        // One upload needs exactly one token request.
        QCOMPARE(_drive.count("/token"), 1);

        const QJsonObject meta = uploadedMetadata(0);
        QCOMPARE(meta.value("name").toString(), QStringLiteral("AnaMariaCruz"));
        QCOMPARE(meta.value("mimeType").toString(), QStringLiteral("image/png"));
        QCOMPARE(meta.value("parents").toArray(), QJsonArray{QStringLiteral("folder-tx")});
        const QImage sent = QImage::fromData(uploadedBytes(0), "PNG");
        // The window is 825x750, so a 1600x1200 image shows the render used the picture's own
        // size.
        QCOMPARE(sent.size(), QSize(1600, 1200));
        const QColor middle = sent.pixelColor(800, 600);
        // The centre pixel lies on the drawn line, so it must carry the stroke's reddish colour
        // and not the background.
        QVERIFY2(middle.red() > 200 && middle.green() < 120, qPrintable(middle.name()));

        // The log says which file and which patient by number; never the name.
        const QStringList uploaded = g_log.filter(QStringLiteral("treatment plan"));
        // file-held is the id the fake drive gives the upload it held.
        QVERIFY2(uploaded.contains(QStringLiteral("treatment plan of patient 4711 uploaded as file file-held")),
                 qPrintable(uploaded.join('\n')));
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(QStringLiteral("AnaMariaCruz")) && !line.contains(QStringLiteral("Ana Maria")),
                     qPrintable(line));
    }

    // A failed upload leaves the drawing and its history; the next SAVE uploads the same picture.
    void failureKeepsTheDrawing() {
        ImagePaint *p = open(QStringLiteral("Ana Cruz"));
        QVERIFY(p);
        drawLine(p);
        // A second item, so there is undo history to check after the failure.
        p->state()->paintController->setMode(PaintMode::Rectangle);
        drag(p->painter()->canvas(), QPoint(100, 100), QPoint(200, 200));
        QCOMPARE(p->state()->paintController->items().size(), 2);
        // The first upload is answered with 500; the second SAVE in this test succeeds.
        _drive.uploadStatuses = {500};
        saveButton()->click();
        QTRY_COMPARE(currentMessageBarText(p), QStringLiteral("An error has occurred"));
        QVERIFY(!p->state()->isUploading);
        QVERIFY(p->painter()->isVisible());
        QCOMPARE(pad(), p);
        QCOMPARE(p->state()->paintController->items().size(), 2);
        // An enabled undo shows the history outlived the failed upload.
        QVERIFY(p->painter()->findChild<QToolButton *>("paintUndo")->isEnabled());

        saveButton()->click();
        QTRY_VERIFY(_result->has_value());
        QCOMPARE(**_result, true);
        QCOMPARE(_drive.count("/upload/drive/v3/files"), 2);
        // The retry sends byte-for-byte the picture the failed attempt sent.
        QCOMPARE(uploadedBytes(1), uploadedBytes(0));
        QCOMPARE(uploadedMetadata(1).value("name").toString(), QStringLiteral("AnaCruz"));
    }

    // The back arrow closes with false and sends nothing; a bare picture is still uploaded.
    // A name too long for the title bar is shortened there, never run under SAVE.
    void backAndBarePicture() {
        // 17 characters repeated 8 times, minus the trailing space: 135 characters.
        const QString longName = QStringLiteral("Maria Concepcion ").repeated(8).trimmed();
        ImagePaint *p = open(longName);
        QVERIFY(p);
        auto *title = p->findChild<QLabel *>("imagePaintTitle");
        // QTRY is used because the elision (U+2026) appears only after the label is laid out.
        QTRY_VERIFY(title->text().endsWith(QChar(0x2026)));
        QCOMPARE(title->toolTip(), longName);
        QVERIFY(title->geometry().right() < saveButton()->geometry().left());
        drawLine(p);
        backButton()->click();
        QTRY_VERIFY(_result->has_value());
        QCOMPARE(**_result, false);
        QCOMPARE(_nav->top(), _base);
        // Going back sends no request at all, not even a token request.
        QVERIFY(_drive.requests.isEmpty());

        // Nothing is drawn this time; SAVE still uploads the bare picture.
        QVERIFY(open(QStringLiteral("Ana")));
        saveButton()->click();
        QTRY_VERIFY(_result->has_value());
        QCOMPARE(**_result, true);
        QCOMPARE(uploadedMetadata(0).value("name").toString(), QStringLiteral("Ana"));
    }

    // What SAVE cannot finish: it says why, uploads nothing, and the pad stays usable.
    void refusedBeforeStart_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("says");
        QTest::newRow("no folder") << "nofolder"
                                   << "Google Drive is not set up";
        QTest::newRow("no credentials file") << "nocredentials"
                                             << "Google Drive is not set up";
        QTest::newRow("picture not decoded yet") << "early"
                                                 << "The picture is still loading";
        QTest::newRow("credentials readable by others") << "exposed"
                                                        << "The drive credentials file can be read by other users";
        QTest::newRow("credentials changeable by others") << "writable"
                                                          << "The drive credentials file is not private to this user";
        QTest::newRow("credentials file gone") << "missing"
                                               << "An error has occurred";
    }
    void refusedBeforeStart() {
        QFETCH(QString, setup);
        QFETCH(QString, says);
        Settings s = _settings;
        // A folder of only spaces counts as not set up, the same as an empty credentials path.
        if (setup == "nofolder")
            s.driveFolder = QStringLiteral("  ");
        else if (setup == "nocredentials")
            s.credentialsFile.clear();
        else if (setup == "missing")
            s.credentialsFile = _tmp.filePath("nothing_here.json");
        else if (setup == "exposed")
            QVERIFY(QFile::setPermissions(_drive.credentialsFile,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        else if (setup == "writable")
            QVERIFY(QFile::setPermissions(_drive.credentialsFile,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther));
        Settings::setCurrent(s);
        // For early, SAVE is clicked before the picture decodes; the check below confirms it
        // really is not loaded yet.
        ImagePaint *p = open(QStringLiteral("Ana Cruz"), setup != "early");
        QVERIFY(p);
        if (setup == "early")
            QVERIFY(!p->state()->paintController->hasImage());
        saveButton()->click();
        QTRY_COMPARE(currentMessageBarText(p), says);
        QVERIFY(!p->state()->isUploading);
        QCOMPARE(pad(), p);
        QVERIFY(_drive.requests.isEmpty());
        QTRY_VERIFY(p->painter()->canvas()->isVisible()); // the picture is there to draw on
        backButton()->click();
        // value_or(true) stays true while the result is empty, so the wait lasts until the pad
        // closes with false.
        QTRY_COMPARE(_result->value_or(true), false);
    }

    // Nothing this run logged carries the private key.
    void keyNeverLogged() {
        // A non-empty log keeps the loop below from passing vacuously.
        QVERIFY(!g_log.isEmpty());
        // A 64-character slice from inside the PEM text, checked beside the header words on the
        // next lines.
        const QByteArray keyBody = _drive.privateKeyPem.mid(40, 64);
        for (const QString &line : std::as_const(g_log)) {
            QVERIFY2(!line.contains("PRIVATE KEY"), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromLatin1(keyBody)), qPrintable(line));
        }
    }
};

QTEST_MAIN(TestImagePaint)
#include "test_image_paint.moc"
