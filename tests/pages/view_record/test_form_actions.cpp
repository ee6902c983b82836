// The actions and the screens of the forms, the chart and the history as a
// clinic meets them: long words in a field, quick clicks on "Save", a row the
// dentist alone signed, a form that could not be read, the message bar over
// the chart, the history's signature in its place.
#include "app/pages/view_record/dental_forms/dental_chart.h"
#include "app/pages/view_record/dental_forms/medical_history.h"
#include "app/pages/view_record/record_form_screen.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/signature_pad.h"
#include "engine/infra/mail_handoff.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/signature_text.h"
#include "engine/utils/ui/fonts.h"
#include "tests/support/db_fixture.h"
#include "tests/support/launches.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/signatures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

using namespace velmora;
using test::padPicture;
using test::sign;

namespace {

// A mouse event with its own time stamp, as the window system sends them.
void mouse(QWidget *w, QEvent::Type type, quint64 at) {
    const QPointF pos = QRectF(w->rect()).center();
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(at);
    QApplication::sendEvent(w, &e);
}
void click(QWidget *w, quint64 at) {
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at + 60);
}

} // namespace

using FormFactory = std::function<SignedFormPage *(const FormPatient &)>;
Q_DECLARE_METATYPE(FormFactory)

class TestFormActions : public QObject {
    Q_OBJECT
    velmora::test::PreferencesSandbox _prefs;
    std::unique_ptr<test::TestDatabase> _db;
    std::unique_ptr<QWidget> _screen;
    QTemporaryDir _out;
    QList<QStringList> _launches;
    static constexpr int kPx = 7;

    SignedFormPage *page() const { return static_cast<SignedFormPage *>(_screen.get()); }
    template <class T>
    T *child(const char *name) const {
        for (T *w : _screen->findChildren<T *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(_screen.get()))
                return w;
        return nullptr;
    }
    SignedFormPage *openForm(SignedFormPage *form) {
        _screen.reset(form);
        _screen->resize(825, 750);
        _screen->show();
        if (!QTest::qWaitFor([this] { return !page()->formState().isLoading; }, 20000))
            qWarning("the form did not load");
        return page();
    }
    FormPatient patient(const QString &name = QStringLiteral("Ana Cruz")) const {
        return FormPatient{name, QStringLiteral("ana.cruz@mail.com"), kPx, 30};
    }
    int rows(const QString &table) const {
        return _db->adminValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = %2").arg(table).arg(kPx))
            .toInt();
    }
    QString bar() const { return currentMessageBarText(_screen.get()); }
    // `w` lies inside the scroll area's viewport from left to right.
    static bool withinWidth(QWidget *w, QScrollArea *scroll) {
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return r.left() >= 0 && r.right() < scroll->viewport()->width();
    }

private slots:
    void initTestCase() {
        fonts::load();
        _db = std::make_unique<test::TestDatabase>(QStringLiteral("formacts"));
        MySQLService::instance().setSettings(_db->settings());
        mail::setDocumentFolder(_out.filePath(QStringLiteral("documents")));
    }
    void init() {
        for (const char *t : {"consent", "surgeryForm", "opticalWarrantyForm", "orthoContract", "medicalHistory"})
            _db->admin(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        test::recordLaunches(&_launches);
    }
    void cleanup() {
        _screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mail::setLauncher({});
    }
    void cleanupTestCase() {
        _screen.reset();
        _db.reset();
    }

    // A word of 300 letters in a field, or a name as long as the column takes,
    // wraps within the form: the body never grows wider than its window, and
    // the pads and the date stay in reach.
    void longWordsWrap() {
        const QString name = QString(254, QLatin1Char('N'));
        openForm(makeRecordForm(QStringLiteral("SurgeryForm"), patient(name)));
        auto *field = child<QLineEdit>("field_dentistName");
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, QString(300, QLatin1Char('W')));
        QCOMPARE(page()->formState().fieldValue(QStringLiteral("dentistName")).size(), 300);
        QApplication::processEvents();
        auto *scroll = child<QScrollArea>("formBody");
        QVERIFY(scroll);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(scroll->widget()->width()).arg(scroll->viewport()->width())));
        for (const char *cell : {"dentistCell", "patientCell", "signDateText"})
            QVERIFY2(withinWidth(child<QWidget>(cell), scroll), cell);

        openForm(makeRecordForm(QStringLiteral("WarrantyForm"), patient(name)));
        scroll = child<QScrollArea>("formBody");
        QApplication::processEvents();
        QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        for (const char *cell : {"patientNameText", "patientCell", "signDateText"})
            QVERIFY2(withinWidth(child<QWidget>(cell), scroll), cell);
        auto *nameText = child<QLabel>("patientNameText");
        QVERIFY(nameText->height() >= nameText->heightForWidth(nameText->width())); // every line shows

        // Beside the title, a long name gives way: the title is never cut.
        openForm(makeRecordForm(QStringLiteral("OrthodonticContract"), patient(name)));
        auto *title = child<QLabel>("formTitle");
        QVERIFY(title->width() >= title->sizeHint().width());
        openForm(makeRecordForm(QStringLiteral("OrthodonticContract"),
                                patient(QStringLiteral("Dentist Signed")))); // a short name shows whole
        auto *headerName = child<QLabel>("headerName");
        QVERIFY(headerName->width() >= headerName->fontMetrics().horizontalAdvance(headerName->text()));
    }

    // The send button takes Save's place as soon as the reload after a save
    // ends: the rest of a double or triple click that began on "Save" never
    // sends; a fresh press does.
    void quickClicksOnSaveNeverSend_data() {
        QTest::addColumn<FormFactory>("make");
        QTest::addColumn<int>("extraClicks");
        QTest::addRow("contract, double click") << FormFactory([](const FormPatient &p) -> SignedFormPage * {
            return makeRecordForm(QStringLiteral("OrthodonticContract"), p);
        }) << 1;
        QTest::addRow("informed consent, triple click") << FormFactory([](const FormPatient &p) -> SignedFormPage * {
            return makeRecordForm(QStringLiteral("InformedConsent"), p);
        }) << 2;
    }
    void quickClicksOnSaveNeverSend() {
        QFETCH(FormFactory, make);
        QFETCH(int, extraClicks);
        openForm(make(patient()));
        sign(page()->patientPad());
        if (page()->dentistPad())
            sign(page()->dentistPad());
        auto *save = child<QPushButton>("saveButton");
        QVERIFY(save);
        click(save, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(child<QToolButton>("sendButton"), 20000);
        auto *send = child<QToolButton>("sendButton");
        QSignalSpy sent(send, &QToolButton::clicked);
        quint64 at = 10250;
        for (int i = 0; i < extraClicks; ++i, at += 250) { // the rest of the click run, as the window system sends it
            mouse(send, QEvent::MouseButtonPress, at);
            if (i == 0)
                mouse(send, QEvent::MouseButtonDblClick, at);
            mouse(send, QEvent::MouseButtonRelease, at + 40);
        }
        QCOMPARE(sent.count(), 0); // the button took none of them: nothing can start a send
        QCOMPARE(_launches.size(), 0);
        QCOMPARE(rows(page()->formState().form().table), 1);
        QVERIFY(!bar().contains(QStringLiteral("error"), Qt::CaseInsensitive));
        click(send, at + 2000); // a fresh press
        QCOMPARE(sent.count(), 1);
        QTRY_COMPARE(_launches.size(), 1);
    }

    // The same for the medical history, whose send button takes SAVE's place.
    void quickClicksOnHistorySaveNeverSend() {
        auto *history = new MedicalHistory(
            {kPx, QStringLiteral("Ana Cruz"), QStringLiteral("Male"), QStringLiteral("ana.cruz@mail.com"), false});
        _screen.reset(history);
        _screen->resize(825, 750);
        _screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!history->state()->isLoading, 20000);
        MedicalHistoryState &s = *history->state();
        s.setTextValue("physBranch", "Reyes / Main");
        for (const char *c :
             {"goodHealth", "medTreatment", "illness", "hospitalized", "medication", "tobacco", "drugs"})
            s.setAnswer(QLatin1String(c), medical_history::Answer::No);
        s.setTextValue("bloodType", "O+");
        s.setTextValue("bloodPressure", "120/80");
        sign(history->signaturePad());
        click(child<QPushButton>("saveButton"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(child<QToolButton>("sendButton") && !s.isLoading, 20000);
        auto *send = child<QToolButton>("sendButton");
        QSignalSpy sent(send, &QToolButton::clicked);
        mouse(send, QEvent::MouseButtonPress, 20250);
        mouse(send, QEvent::MouseButtonDblClick, 20250);
        mouse(send, QEvent::MouseButtonRelease, 20290);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(_launches.size(), 0);
        click(send, 23000);
        QCOMPARE(sent.count(), 1);
        QTRY_COMPARE(_launches.size(), 1);
    }

    // A cell that shows a stored signature has it: a row the dentist alone
    // signed is saved with the patient's pad and the stored dentist picture;
    // without a stored picture every pad must be signed.
    void storedSignatureCounts() {
        const QString dentist = encodeSignatureText(padPicture());
        _db->admin(QStringLiteral("INSERT INTO consent (PatientID, pxSignature, dentistSignature, signDate) "
                                  "VALUES (%1, NULL, '%2', '2026-03-01')")
                       .arg(kPx)
                       .arg(dentist));
        openForm(makeRecordForm(QStringLiteral("InformedConsent"), patient()));
        QVERIFY(!page()->formState().isSigned);
        QVERIFY(child<QLabel>("dentistSignature"));
        QVERIFY(!page()->dentistPad());
        page()->pressSave(); // the patient pad is empty
        QTRY_COMPARE(bar(), QStringLiteral("Please affix all required signatures"));
        sign(page()->patientPad());
        page()->pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(page()->formState().isSigned && !page()->formState().isLoading, 20000);
        QCOMPARE(rows("consent"), 2);
        QCOMPARE(_db->adminValue(QStringLiteral("SELECT COUNT(*) FROM consent WHERE pxSignature IS NOT NULL AND "
                                                "dentistSignature = '%1'")
                                     .arg(dentist))
                     .toInt(),
                 1);

        // No stored picture: the patient's pad alone is not enough; one-signature forms need the patient's.
        _db->admin(QStringLiteral("DELETE FROM consent"));
        openForm(makeRecordForm(QStringLiteral("InformedConsent"), patient()));
        sign(page()->patientPad());
        page()->pressSave();
        QTRY_COMPARE(bar(), QStringLiteral("Please affix all required signatures"));
        QCOMPARE(rows("consent"), 0);
        openForm(makeRecordForm(QStringLiteral("WarrantyForm"), patient()));
        page()->pressSave();
        QTRY_COMPARE(bar(), QStringLiteral("Patient signature is required"));
        sign(page()->patientPad());
        page()->pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(page()->formState().isSigned && !page()->formState().isLoading, 20000);
        QCOMPARE(rows("opticalWarrantyForm"), 1);
    }

    // A form whose load failed takes no input that could never be saved.
    void failedLoadTakesNoInput() {
        _db->admin(QStringLiteral("INSERT INTO surgeryForm (PatientID, pxSignature, dentistSignature, signDate) "
                                  "VALUES (%1, '[137, 80, x]', NULL, '2026-03-01')")
                       .arg(kPx));
        openForm(makeRecordForm(QStringLiteral("SurgeryForm"), patient()));
        QTRY_COMPARE(bar(), QStringLiteral("An error has occurred"));
        QVERIFY(page()->formState().loadFailed);
        auto *field = child<QLineEdit>("field_dentistName");
        QVERIFY(field);
        QVERIFY(field->isReadOnly());
        QVERIFY(field->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(field->focusPolicy(), Qt::NoFocus);
        for (SignaturePad *pad : {page()->patientPad(), page()->dentistPad()}) {
            QVERIFY(pad);
            QVERIFY(!pad->isEnabled());
        }
        QVERIFY(!child<QToolButton>("clearPatientPad"));
        QVERIFY(!child<QToolButton>("clearDentistPad"));
    }

    // The message bar never covers the chart's SAVE, which keeps its place.
    void chartSaveAboveTheBar() {
        _db->admin(
            QStringLiteral(
                "DELETE FROM patientinfo;"
                "INSERT INTO patientinfo(PatientID, name, sex, birthdate, age, chiefcomplaint, remarks, package, ortho,"
                " branch) VALUES(%1, 'Ana Cruz', 'Female', '1996-03-10', 30, 'None', 'None', 'None', 'O', 'Main');")
                .arg(kPx));
        auto *chart = new DentalChart(QStringLiteral("Ana Cruz"), kPx);
        _screen.reset(chart);
        _screen->resize(825, 750);
        _screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!chart->state()->isLoading, 20000);
        auto *save = child<QPushButton>("saveButton");
        QVERIFY(save);
        auto *scroll = child<QScrollArea>("chartScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const QPoint rest = save->mapTo(chart, QPoint(0, 0));
        showMessageBar(chart, QStringLiteral("No changes were made."));
        QApplication::processEvents();
        QPointer<QWidget> messageBar = chart->findChild<QWidget *>(QStringLiteral("messageBar"));
        QVERIFY(messageBar && messageBar->isVisible());
        QCOMPARE(save->mapTo(chart, QPoint(0, 0)), rest);
        QVERIFY(!QRect(rest, save->size()).intersects(messageBar->geometry()));
        QCOMPARE(chart->childAt(rest + QPoint(4, 4)), save);
    }

    // The history's signature stands where its pad stood once it is signed.
    void historySignatureStaysInPlace() {
        MedicalHistoryState::Patient p{kPx, QStringLiteral("Ana Cruz"), QStringLiteral("Female"),
                                       QStringLiteral("a@b.co"), false};
        auto *history = new MedicalHistory(p);
        _screen.reset(history);
        _screen->resize(825, 750);
        _screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!history->state()->isLoading, 20000);
        auto *cell = child<QWidget>("signatureCell");
        QVERIFY(cell);
        const QPoint unsignedAt = cell->mapTo(history, QPoint(0, 0));
        _db->admin(QStringLiteral("INSERT INTO medicalHistory (PatientID, signature) VALUES (%1, '%2')")
                       .arg(kPx)
                       .arg(encodeSignatureText(padPicture())));
        history = new MedicalHistory(p);
        _screen.reset(history);
        _screen->resize(825, 750);
        _screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!history->state()->isLoading && history->state()->isSigned, 20000);
        QApplication::processEvents();
        cell = child<QWidget>("signatureCell");
        QVERIFY(child<QLabel>("storedSignature"));
        QCOMPARE(cell->mapTo(history, QPoint(0, 0)).x(), unsignedAt.x());
    }
};

QTEST_MAIN(TestFormActions)
#include "test_form_actions.moc"
