// The medical history's answers, record and document against the real database.
#include "app/app.h"
#include "app/pages/view_record/dental_forms/medical_history.h"
#include "app/utils/app_colors.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/signature_pad.h"
#include "app/utils/ui/spinner.h"
#include "engine/infra/mail_handoff.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/signature_text.h"
#include "engine/pages/view_record/dental_forms/medical_history_answers.h"
#include "engine/pages/view_record/dental_forms/medical_history_pdf.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/focus_contrast.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace velmora;
using velmora::test::PdfReader;
using velmora::test::TestDatabase;
namespace mh = velmora::medical_history;
using Answer = mh::Answer;

namespace {

// The exact insert statement the answer table must produce. The test compares it text for text, so
// any column added, renamed or moved in the table has to be changed here too. PatientID is bound
// as :pxID and the signature as :image.
const QString kInsert = QStringLiteral(
    "INSERT INTO medicalHistory (PatientID, signature, goodHealth, medTreatment, illness, hospitalized, "
    "medication, tobacco, drugs, alrgAnesth, alrgPenAnt, alrgSulfa, alrgAsp, alrgLatex, alrgOthers, "
    "pregnant, nursing, pills, highBlood, lowBlood, epilepsy, aidsHiv, stdisease, ulcers, seizure, rwl, "
    "radTher, implant, heartSur, heartAtt, thyroidProb, heartDis, heartMur, liverDis, rheumaticFev, "
    "allergies, respProb, jaundice, tuberculosis, swollenAnk, kidDis, diabetes, chestPain, stroke, "
    "cancer, anemia, angina, asthma, emphysema, bleedProb, bloodDis, headInj, arthritis, other, "
    "physBranch, treatmentText, illnessText, hospitalizedText, medicationText, alrgOthersText, "
    "bleedingTime, bloodType, bloodPressure) VALUES (:pxID, :image, :goodHealth, :medTreatment, :illness,"
    " :hospitalized, :medication, :tobacco, :drugs, :alrgAnesth, :alrgPenAnt, :alrgSulfa, :alrgAsp, "
    ":alrgLatex, :alrgOthers, :pregnant, :nursing, :pills, :highBlood, :lowBlood, :epilepsy, :aidsHiv, "
    ":stdisease, :ulcers, :seizure, :rwl, :radTher, :implant, :heartSur, :heartAtt, :thyroidProb, "
    ":heartDis, :heartMur, :liverDis, :rheumaticFev, :allergies, :respProb, :jaundice, :tuberculosis, "
    ":swollenAnk, :kidDis, :diabetes, :chestPain, :stroke, :cancer, :anemia, :angina, :asthma, "
    ":emphysema, :bleedProb, :bloodDis, :headInj, :arthritis, :other, :physBranch, :treatmentText, "
    ":illnessText, :hospitalizedText, :medicationText, :alrgOthersText, :bleedingTime, :bloodType, "
    ":bloodPressure);");
// The update counterpart uses the same answer and text columns in the same order, but it has no
// signature column and chooses the row by PatientID. adminUpdate relies on that missing column to
// show that a correction keeps the stored signature byte for byte.
const QString kUpdate = QStringLiteral(
    "UPDATE medicalHistory SET goodHealth = :goodHealth, medTreatment = :medTreatment, illness = "
    ":illness, hospitalized = :hospitalized, medication = :medication, tobacco = :tobacco, drugs = "
    ":drugs, alrgAnesth = :alrgAnesth, alrgPenAnt = :alrgPenAnt, alrgSulfa = :alrgSulfa, alrgAsp = "
    ":alrgAsp, alrgLatex = :alrgLatex, alrgOthers = :alrgOthers, pregnant = :pregnant, nursing = "
    ":nursing, pills = :pills, highBlood = :highBlood, lowBlood = :lowBlood, epilepsy = :epilepsy, "
    "aidsHiv = :aidsHiv, stdisease = :stdisease, ulcers = :ulcers, seizure = :seizure, rwl = :rwl, "
    "radTher = :radTher, implant = :implant, heartSur = :heartSur, heartAtt = :heartAtt, thyroidProb = "
    ":thyroidProb, heartDis = :heartDis, heartMur = :heartMur, liverDis = :liverDis, rheumaticFev = "
    ":rheumaticFev, allergies = :allergies, respProb = :respProb, jaundice = :jaundice, tuberculosis = "
    ":tuberculosis, swollenAnk = :swollenAnk, kidDis = :kidDis, diabetes = :diabetes, chestPain = "
    ":chestPain, stroke = :stroke, cancer = :cancer, anemia = :anemia, angina = :angina, asthma = "
    ":asthma, emphysema = :emphysema, bleedProb = :bleedProb, bloodDis = :bloodDis, headInj = :headInj, "
    "arthritis = :arthritis, other = :other, physBranch = :physBranch, treatmentText = :treatmentText, "
    "illnessText = :illnessText, hospitalizedText = :hospitalizedText, medicationText = :medicationText, "
    "alrgOthersText = :alrgOthersText, bleedingTime = :bleedingTime, bloodType = :bloodType, "
    "bloodPressure = :bloodPressure WHERE PatientID = :pxID;");

// This exact spelling asks the three women's questions. The validation rows try "female" and
// "null" to show that no other spelling does.
const QString kFemale = QStringLiteral("Female");

// A history that passes every check, for a woman, the pad left to the caller.
void fillValid(MedicalHistoryState &s) {
    // Sets only the physician field, the ten yes/no questions, blood type and blood pressure.
    // Every check and other text stays unanswered or empty, which validation accepts, and the pad
    // is signed or not by each test.
    s.setTextValue("physBranch", "Reyes / Main");
    // All ten questions are answered No, including pregnant, nursing and pills. No needs no
    // follow-up text, so the result passes whatever the patient's sex.
    for (const char *c : {"goodHealth", "medTreatment", "illness", "hospitalized", "medication", "tobacco", "drugs",
                          "pregnant", "nursing", "pills"})
        s.setAnswer(QLatin1String(c), Answer::No);
    s.setTextValue("bloodType", "O+");
    s.setTextValue("bloodPressure", "120/80");
}

// Four points in one stroke. That is enough to make the pad report that it is not empty, so the
// "Form is not signed" check passes.
void sign(SignaturePad &pad) { pad.addStroke({{10, 50}, {60, 20}, {120, 80}, {200, 40}}); }

// Builds a 40 by 20 picture of one colour, saved as PNG bytes in memory. Tests use a different
// colour for each source, so a signature stored by the test and one written by the screen never
// compare equal by chance.
QByteArray png(const QColor &color) {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The one widget named `name` that is shown in `root`.
template <typename T>
T *shown(QWidget *root, const QString &name) {
    // Several widgets may carry the same name. The first one visible within root wins, and nullptr
    // comes back when none is visible; the tests use that nullptr to assert that a row or button
    // is hidden.
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

} // namespace

// Runs against a real test database. Each slot opens its own screen through open(), and init()
// resets both tables, so counts and rows start from the same two patients every time.
class TestMedicalHistory : public QObject {
    Q_OBJECT

    velmora::test::PreferencesSandbox _prefs;
    // Folder given to the mail code for the documents it writes before a send. It is deleted with
    // the test object, taking the attachments with it.
    QTemporaryDir _docs;
    std::unique_ptr<TestDatabase> _db;
    std::unique_ptr<MedicalHistory> _screen;
    // One entry per launch request, the program first and then its arguments, as recorded by the
    // replacement launcher from initTestCase.
    QList<QStringList> _mailCalls;
    int _mailAnswered = 0; // sends that have read the mail program's answer
    // What the replacement launcher reports back. init() resets it to a launch that started, and
    // sendButton turns started off to reach the mail-program error text.
    mail::LaunchOutcome _mailOutcome;

    MedicalHistoryState::Patient patient(int id, const QString &sex, bool isAdmin,
                                         const QString &email = "maria@example.com") {
        // Id 1 gets the first name and any other id the second, matching the two rows init()
        // inserts. The default address passes the address check; sendButton passes its own.
        return {id, id == 1 ? QStringLiteral("Maria Clara Dela Cruz") : QStringLiteral("Juan Luna"), sex, email,
                isAdmin};
    }
    MedicalHistory *open(const MedicalHistoryState::Patient &p) {
        // Replacing the pointer destroys any screen already open in this slot. Tests use this to
        // reopen a history and see it exactly as a fresh load leaves it.
        _screen = std::make_unique<MedicalHistory>(p);
        _screen->resize(825, 750);
        _screen->show();
        // Waits up to 20 seconds for the first load. On timeout it only warns, and the slot's own
        // checks then fail against the half-loaded screen.
        if (!QTest::qWaitFor([this] { return !_screen->state()->isLoading; }, 20000))
            qWarning("the history did not load");
        return _screen.get();
    }
    // Watches a state from before an action: ended() waits for the load or
    // save the action began to end, and is false when it began none.
    class Busy {
    public:
        explicit Busy(MedicalHistoryState *s) : _s(s) {
            // _watch is the connection's context object, so the connection is dropped when the
            // Busy is destroyed and the lambda never touches a dead object. _began latches: a
            // single changed() seen while isLoading is true is enough.
            QObject::connect(s, &MedicalHistoryState::changed, &_watch, [this] { _began = _began || _s->isLoading; });
        }
        bool ended() const {
            // If nothing began, this returns false at once instead of waiting. A begun load or
            // save gets 20 seconds to end.
            return _began && QTest::qWaitFor([this] { return !_s->isLoading; }, 20000);
        }

    private:
        MedicalHistoryState *_s;
        QObject _watch;
        bool _began = false;
    };
    // Runs `action` and waits for the load or save it begins to end.
    template <typename Action>
    bool ran(MedicalHistoryState *s, Action action) {
        // The watcher must exist before the action runs, because a save or load may set isLoading
        // and emit changed() inside the action itself.
        Busy busy(s);
        action();
        return busy.ended();
    }
    std::optional<QString> column(const QString &name, int id = 1) {
        // The column name and id are pasted straight into the statement, so callers pass only
        // column names of this table.
        const auto rows =
            _db->admin(QStringLiteral("SELECT %1 FROM medicalHistory WHERE PatientID = %2;").arg(name).arg(id));
        // QList::value returns a default value for a missing index. A missing row therefore gives
        // an empty optional, just as a NULL column does (see column("stroke") in insertThenLock).
        return rows.value(0).value(0);
    }
    int rowCount() { return _db->adminValue("SELECT COUNT(*) FROM medicalHistory;").toInt(); }
    void click(const QString &name, bool onMark = true) {
        QWidget *w = shown<QWidget>(_screen.get(), name);
        QVERIFY2(w, qPrintable(name));
        // An x of 10 lands on the mark itself, and width minus 8 lands at the far end of its text.
        // Handlers treat those two spots differently once a choice is already made.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(onMark ? 10 : w->width() - 8, w->height() / 2));
    }
    QString bar() { return currentMessageBarText(_screen.get()); }
    // The screen's window takes the keyboard, as a shown screen does.
    bool active() {
        // Key tests need a real active window; without one, setFocus and key clicks have no
        // effect.
        _screen->activateWindow();
        return QTest::qWaitForWindowActive(_screen.get());
    }
    QString focused() const {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }
    // Presses Tab (or Shift+Tab) until `name` has the focus; false after
    // `limit` presses.
    bool tabTo(const QString &name, Qt::Key key = Qt::Key_Tab, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            // Focus is checked before each press, so a name that already has focus costs no key.
            // The limit stops a name that is never reached from looping forever.
            if (focused() == name)
                return true;
            QWidget *f = QApplication::focusWidget();
            // With nothing focused, the key goes to the screen, which moves focus to its first
            // stop.
            QTest::keyClick(f ? f : _screen.get(), key);
        }
        return focused() == name;
    }
    // Sends to whatever has focus at that moment. Callers make sure something does, through
    // active() or setFocus.
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

private slots:
    void initTestCase() {
        QVERIFY(_docs.isValid());
        // One database for the whole run. init() empties its two tables before each slot instead
        // of creating a new one.
        _db = velmora::test::useTestDatabase(QStringLiteral("history"));
        // Documents built for sending are written into the temporary folder, so no file outlives
        // the run.
        mail::setDocumentFolder(_docs.path());
        // The launcher is replaced for the whole run, so no real mail program starts. It records
        // the call and returns the outcome the slot prepared.
        mail::setLauncher([this](QString program, QStringList arguments) -> QCoro::Task<mail::LaunchOutcome> {
            _mailCalls.append(QStringList{program} + arguments);
            // Nothing of the send is left to wait for once this answer is read:
            // the next turn of the event loop comes after its end.
            QTimer::singleShot(0, this, [this] { ++_mailAnswered; });
            co_return _mailOutcome;
        });
    }
    void cleanupTestCase() {
        // Torn down in the reverse order of setup, screen first, so nothing built on the launcher
        // or the database outlives them.
        _screen.reset();
        mail::setLauncher({});
        mail::setDocumentFolder({});
        _db.reset();
    }
    void init() {
        // Empties both tables and inserts the two patients again: a woman with an address, and a
        // man whose address is NULL.
        _db->admin(QStringLiteral(
            "TRUNCATE TABLE patientinfo; TRUNCATE TABLE medicalHistory;"
            "INSERT INTO patientinfo(name, sex, birthdate, age, emailaddress, chiefcomplaint, remarks, package, ortho,"
            " branch) VALUES('Maria Clara Dela Cruz', 'Female', '1990-05-02', 36, 'maria@example.com', 'None', 'None',"
            " 'None', 'O', 'Main'), ('Juan Luna', 'Male', '1980-01-01', 46, NULL, 'None', 'None', 'None', 'O', 'Main');"));
        _mailCalls.clear();
        _mailAnswered = 0;
        // Each slot starts with no launches recorded and a launcher that reports the program as
        // started.
        _mailOutcome = mail::LaunchOutcome{true, 0, false, {}};
    }
    void cleanup() {
        _screen.reset();
        // Objects the destroyed screen scheduled with deleteLater are deleted now, instead of
        // during the next slot.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The statements are made from the answer table and come out exactly as
    // the table's columns stand; every column is in the table once.
    void statementsFromTheTable() {
        QCOMPARE(mh::insertStatement(), kInsert);
        QCOMPARE(mh::updateStatement(), kUpdate);
        // 52 answer columns and 9 text columns. Their union has 61 distinct names, so no name
        // appears twice across the two lists.
        QCOMPARE(mh::answerColumns().size(), 52);
        QCOMPARE(mh::textColumns().size(), 9);
        const QStringList all = mh::answerColumns() + mh::textColumns();
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 61);
        // Numbers reach entries through byNumber. "Other" (13.36, a condition) and "Others" (8.6,
        // an allergy) are separate entries with their own labels.
        QCOMPARE(mh::byNumber("13.13").column, QStringLiteral("thyroidProb"));
        QCOMPARE(mh::byNumber("13.36").label, QStringLiteral("Other"));
        QCOMPARE(mh::byNumber("8.6").label, QStringLiteral("Others"));
        // A follow-up's printed label comes from its own entry, not from the question it follows.
        QCOMPARE(mh::byColumn("medicationText").printedLabel(), QStringLiteral("If so, please specify:"));
    }

    // The checks run in their order and the first that fails speaks.
    void validationOrder_data() {
        QTest::addColumn<QString>("sex");
        // For example, "physBranch:" sets the text to empty, "physBranch: " sets it to one space,
        // and "tobacco=U" makes the question unanswered.
        QTest::addColumn<QStringList>("edits"); // "column=Y|N|U" or "column:text"
        QTest::addColumn<QString>("pad");       // signed, empty, cleared
        QTest::addColumn<bool>("isUpdate");
        QTest::addColumn<QString>("message");
        const QString filled = "Make sure all fields are filled up";
        // An empty message means the form must validate and emit nothing.
        QTest::newRow("valid") << kFemale << QStringList{} << "signed" << false << "";
        QTest::newRow("no physician") << kFemale << QStringList{"physBranch:"} << "signed" << false
                                      << "No doctor name and/or branch";
        // Three failures at once, with the pad empty as well, still give only the first check's
        // message.
        QTest::newRow("no physician comes first") << kFemale << QStringList{"physBranch:", "goodHealth=U", "bloodType:"}
                                                  << "empty" << false << "No doctor name and/or branch";
        // A single space counts as filled; the check only rejects an empty text.
        QTest::newRow("a blank is filled") << kFemale << QStringList{"physBranch: "} << "signed" << false << "";
        QTest::newRow("question 6 unanswered") << kFemale << QStringList{"tobacco=U"} << "signed" << false << filled;
        QTest::newRow("no blood pressure") << kFemale << QStringList{"bloodPressure:"} << "signed" << false << filled;
        QTest::newRow("woman, pills unanswered") << kFemale << QStringList{"pills=U"} << "signed" << false << filled;
        // For a man the three women's questions may stay unanswered. The next two rows show the
        // same for "female" in small letters and for "null".
        QTest::newRow("man, women's unanswered")
            << "Male" << QStringList{"pregnant=U", "nursing=U", "pills=U"} << "signed" << false << "";
        QTest::newRow("female in small letters") << "female" << QStringList{"pills=U"} << "signed" << false << "";
        QTest::newRow("sex unknown") << "null" << QStringList{"pills=U"} << "signed" << false << "";
        // Yes on hospitalized without its follow-up text counts as unfilled. The next row shows
        // that a follow-up of one space passes.
        QTest::newRow("yes without follow-up")
            << kFemale << QStringList{"hospitalized=Y"} << "signed" << false << filled;
        QTest::newRow("follow-up of one blank")
            << kFemale << QStringList{"medication=Y", "medicationText: "} << "signed" << false << "";
        // An unnamed "Others" allergy has its own message. It is checked only after the general
        // fields, so with illness=Y and no text the general message wins instead.
        QTest::newRow("other allergy unnamed")
            << kFemale << QStringList{"alrgOthers=Y"} << "signed" << false << "'Other' allergy not specified";
        QTest::newRow("other allergy after the fields")
            << kFemale << QStringList{"alrgOthers=Y", "illness=Y"} << "signed" << false << filled;
        QTest::newRow("allergy unticked needs no name")
            << kFemale << QStringList{"alrgOthers=N"} << "signed" << false << "";
        // A pad that was stroked and then cleared counts as unsigned, just like one never touched.
        QTest::newRow("not signed") << kFemale << QStringList{} << "empty" << false << "Form is not signed";
        QTest::newRow("signed and cleared") << kFemale << QStringList{} << "cleared" << false << "Form is not signed";
        // An update skips the pad check entirely, so an empty pad still validates.
        QTest::newRow("update needs no pad") << kFemale << QStringList{} << "empty" << true << "";
    }
    void validationOrder() {
        QFETCH(QString, sex);
        QFETCH(QStringList, edits);
        QFETCH(QString, pad);
        QFETCH(bool, isUpdate);
        QFETCH(QString, message);
        // A bare state with no screen. The pad check reaches a free-standing SignaturePad through
        // the isEmpty callback set on the next line.
        MedicalHistoryState state(patient(1, sex, false), nullptr, false);
        SignaturePad signature;
        state.pad.isEmpty = [&signature] { return signature.isEmpty(); };
        fillValid(state);
        for (const QString &edit : edits) {
            // An edit with a colon after index 0 sets a text. Otherwise it is split at '=':
            // "medication=Y" gives the column "medication" and the value "Y". Any value other than
            // Y or N, such as U, leaves the question unanswered.
            const qsizetype colon = edit.indexOf(':');
            if (colon > 0) {
                state.setTextValue(edit.left(colon), edit.mid(colon + 1));
                continue;
            }
            const QString value = edit.section('=', 1);
            state.setAnswer(edit.section('=', 0, 0), value == "Y"   ? Answer::Yes
                                                     : value == "N" ? Answer::No
                                                                    : Answer::Unanswered);
        }
        // "signed" and "cleared" both stroke the pad, and "cleared" then wipes it, so an empty pad
        // is reached in two ways.
        if (pad != "empty")
            sign(signature);
        if (pad == "cleared")
            signature.clear();
        QSignalSpy messages(&state, &MedicalHistoryState::message);
        // validateForm returns true exactly when no message is expected, and it emits at most one
        // message even when several checks fail.
        QCOMPARE(state.validateForm(isUpdate), message.isEmpty());
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages.at(0).at(0).toString(), message);
    }

    // The answer handlers on the screen: a choice and its follow-up, the
    // check cycle, the marks and the texts as tap targets.
    void answerHandlers() {
        // Patient 2 is a man with no stored row and no admin rights, so the form opens empty and
        // editable, with SAVE.
        open(patient(2, "Male", false));
        auto *s = _screen->state();
        // The women's questions are shown for a man too; only validation treats them differently.
        QVERIFY(shown<QWidget>(_screen.get(), "row_pregnant")); // shown for a man too
        // A follow-up row is hidden until its question is answered Yes.
        QVERIFY(!shown<QWidget>(_screen.get(), "row_illnessText"));
        // The "Others" allergy field is always shown, unlike the follow-ups.
        QVERIFY(shown<QLineEdit>(_screen.get(), "text_alrgOthersText"));
        // There is no send button until the history is signed.
        QVERIFY(!shown<QWidget>(_screen.get(), "sendButton"));
        QCOMPARE(shown<QPushButton>(_screen.get(), "saveButton")->text(), QStringLiteral("SAVE"));
        QVERIFY(shown<QWidget>(_screen.get(), "clearButton"));

        // A click at the end of the Yes text chooses Yes, as a click on the mark does.
        click("yes_illness", false); // on the text
        QCOMPARE(s->answer("illness"), Answer::Yes);
        QLineEdit *followUp = shown<QLineEdit>(_screen.get(), "text_illnessText");
        QVERIFY(followUp);
        QTest::keyClicks(followUp, "Appendix");
        QCOMPARE(s->text("illnessText"), QStringLiteral("Appendix"));
        // No hides the follow-up row and empties its text in the state as well.
        click("no_illness");
        QCOMPARE(s->answer("illness"), Answer::No);
        QVERIFY(!shown<QWidget>(_screen.get(), "row_illnessText"));
        QCOMPARE(s->text("illnessText"), QString());
        // Choosing Yes again shows the follow-up empty; "Appendix" did not survive the No.
        click("yes_illness");
        QCOMPARE(shown<QLineEdit>(_screen.get(), "text_illnessText")->text(), QString());
        // Yes never empties; a tap on the mark of the choice made does nothing,
        // one on its text makes it again.
        shown<QLineEdit>(_screen.get(), "text_illnessText")->setText("x");
        s->setText("illnessText", "x");
        // A tap on the text of the Yes already chosen keeps the follow-up text.
        click("yes_illness", false);
        QCOMPARE(s->text("illnessText"), QStringLiteral("x"));
        // The text is set after chooseNo, so the state holds No with a follow-up text. That lets
        // the next two taps show which tap empties it.
        s->chooseNo("medication");
        s->setText("medicationText", "kept");
        // A tap on the mark of the No already chosen changes nothing, text included.
        click("no_medication");
        QCOMPARE(s->text("medicationText"), QStringLiteral("kept"));
        // A tap on the No text makes the choice again, and making No empties the follow-up.
        click("no_medication", false);
        QCOMPARE(s->text("medicationText"), QString());
        // goodHealth has no follow-up, so Yes adds no field to its row.
        click("yes_goodHealth");
        QVERIFY(!shown<QWidget>(_screen.get(), "row_goodHealth")->findChild<QLineEdit *>());

        // Checks: unanswered, then yes, no, yes; "Other" and "Others" apart.
        QCOMPARE(s->answer("other"), Answer::Unanswered);
        // A check cycles: unanswered becomes Yes on the first tap, then alternates No and Yes. It
        // never returns to unanswered.
        click("check_other", false);
        QCOMPARE(s->answer("other"), Answer::Yes);
        // The "selected" property mirrors the answer, so the mark is drawn from the state.
        QCOMPARE(shown<QWidget>(_screen.get(), "check_other")->property("selected").toBool(), true);
        click("check_other");
        QCOMPARE(s->answer("other"), Answer::No);
        QCOMPARE(shown<QWidget>(_screen.get(), "check_other")->property("selected").toBool(), false);
        click("check_other");
        QCOMPARE(s->answer("other"), Answer::Yes);
        QCOMPARE(s->answer("alrgOthers"), Answer::Unanswered);
        // Ticking the allergy "Others" leaves the condition "Other" untouched, because they are
        // separate columns.
        click("check_alrgOthers");
        QCOMPARE(s->answer("alrgOthers"), Answer::Yes);
        QCOMPARE(s->answer("other"), Answer::Yes);

        // The back arrow closes at once, edits or not.
        QTest::mouseClick(shown<QToolButton>(_screen.get(), "backButton"), Qt::LeftButton);
        // Closing completes later, so the check polls until the screen is hidden.
        QTRY_VERIFY(!_screen->isVisible());
    }

    // The form is made once: a change of the answers leaves the field being
    // typed in with its text, its cursor and the focus; a tap on a mark keeps
    // every typed text; "No" empties the follow-up on screen too, and every
    // field stays one widget.
    void changesKeepTheFieldBeingTyped() {
        open(patient(2, "Male", false));
        auto *s = _screen->state();
        // Focus and cursor checks below need an active window.
        _screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_screen.get()));
        QLineEdit *phys = shown<QLineEdit>(_screen.get(), "text_physBranch");
        phys->setFocus();
        QTest::keyClicks(phys, "Dr Ana Cruz");
        // Puts the cursor after "Dr Ana" (index 6). A typed "M" then lands there, giving "Dr Ana"
        // + "M" + " Cruz" = "Dr AnaM Cruz".
        phys->setCursorPosition(6);
        // Changed through the state rather than a click, so focus stays in the physician field
        // while the form reacts.
        s->chooseYes("illness");
        QLineEdit *followUp = shown<QLineEdit>(_screen.get(), "text_illnessText");
        QVERIFY(followUp);
        // The same pointer is returned, so the change did not rebuild the field.
        QCOMPARE(shown<QLineEdit>(_screen.get(), "text_physBranch"), phys);
        QCOMPARE(phys->text(), QStringLiteral("Dr Ana Cruz"));
        QVERIFY(phys->hasFocus());
        QCOMPARE(phys->cursorPosition(), 6);
        QTest::keyClicks(phys, "M");
        QCOMPARE(s->text("physBranch"), QStringLiteral("Dr AnaM Cruz"));

        followUp->setFocus();
        QTest::keyClicks(followUp, "Appendix");
        // Taps on other marks must leave text already typed in either field untouched.
        click("check_asthma");
        click("yes_medication");
        QCOMPARE(followUp->text(), QStringLiteral("Appendix"));
        QCOMPARE(phys->text(), QStringLiteral("Dr AnaM Cruz"));
        QVERIFY(shown<QLineEdit>(_screen.get(), "text_medicationText"));
        // No hides the follow-up, but the same widget comes back on Yes, now empty.
        click("no_illness");
        QVERIFY(!followUp->isVisibleTo(_screen.get()));
        click("yes_illness");
        QCOMPARE(shown<QLineEdit>(_screen.get(), "text_illnessText"), followUp);
        QCOMPARE(followUp->text(), QString());
        // Exactly one widget per name, so none of the changes left a duplicate behind.
        for (const QString &name : {"text_physBranch", "text_illnessText", "yes_illness", "check_asthma"})
            QCOMPARE(_screen->findChildren<QWidget *>(name).size(), 1);
    }

    // A load that failed, then a load that reads the row: the form shows the
    // stored answers and nothing of the failure stays.
    void failedLoadThenLoad() {
        // The stored signature is not a valid signature text, so this row makes the first load
        // fail.
        _db->admin("INSERT INTO medicalHistory (PatientID, goodHealth, bloodType, signature)"
                   " VALUES (1, 1, 'B+', '[137, 80, x]');");
        open(patient(1, "Male", true));
        auto *s = _screen->state();
        // A failed load shows the error label in place of the form.
        QVERIFY(s->loadFailed);
        QVERIFY(shown<QLabel>(_screen.get(), "historyError"));
        QVERIFY(!shown<QWidget>(_screen.get(), "historyForm"));
        // With the signature NULL, the same row loads as an unsigned history.
        _db->admin("UPDATE medicalHistory SET signature = NULL;");
        // ran() demands that startLoad really begins a load and ends it within 20 seconds.
        QVERIFY(ran(s, [&] { s->startLoad(); }));
        QVERIFY(!s->loadFailed);
        QVERIFY(!shown<QLabel>(_screen.get(), "historyError"));
        QVERIFY(shown<QWidget>(_screen.get(), "historyForm"));
        // goodHealth stored as 1 shows as Yes, and No is not selected.
        QCOMPARE(shown<QWidget>(_screen.get(), "yes_goodHealth")->property("selected").toBool(), true);
        QCOMPARE(shown<QWidget>(_screen.get(), "no_goodHealth")->property("selected").toBool(), false);
        QCOMPARE(shown<QLineEdit>(_screen.get(), "text_bloodType")->text(), QStringLiteral("B+"));
        // The button still reads SAVE and the pad is shown, because a row without a signature is
        // not signed.
        QCOMPARE(shown<QPushButton>(_screen.get(), "saveButton")->text(), QStringLiteral("SAVE"));
        QVERIFY(shown<QWidget>(_screen.get(), "signaturePad"));
        QVERIFY(!shown<QWidget>(_screen.get(), "storedSignature"));
    }

    // The first save with the signature, then the lock for everyone but
    // administrators; what is stored for each kind of answer.
    void insertThenLock_data() {
        QTest::addColumn<bool>("isAdmin");
        QTest::newRow("receptionist") << false;
        QTest::newRow("administrator") << true;
    }
    void insertThenLock() {
        QFETCH(bool, isAdmin);
        open(patient(1, kFemale, isAdmin));
        auto *s = _screen->state();
        // Starts valid, then leaves pills unanswered so the first SAVE fails on the fields.
        // pregnant and nursing get opposite answers so both stored values can be checked.
        fillValid(*s);
        s->setAnswer("medTreatment", Answer::Yes);
        s->setTextValue("treatmentText", "Asthma");
        s->setAnswer("pills", Answer::Unanswered);
        s->setAnswer("pregnant", Answer::Yes);
        s->setAnswer("nursing", Answer::No);
        _screen->signaturePad()->show();
        // One tap leaves highBlood Yes, two taps leave diabetes No. stroke is never tapped, so it
        // stays unanswered and is stored as NULL.
        s->tapCheck("highBlood"); // yes
        s->tapCheck("diabetes");
        s->tapCheck("diabetes"); // no
        QTest::mouseClick(shown<QPushButton>(_screen.get(), "saveButton"), Qt::LeftButton);
        // The bar shows the first failed check: pills, a women's question, is unanswered for a
        // female patient.
        QCOMPARE(bar(), QStringLiteral("Make sure all fields are filled up")); // pills
        s->setAnswer("pills", Answer::No);
        QTest::mouseClick(shown<QPushButton>(_screen.get(), "saveButton"), Qt::LeftButton);
        // The fields now pass, so the empty pad is the first failure.
        QCOMPARE(bar(), QStringLiteral("Form is not signed"));
        sign(*_screen->signaturePad());
        QSignalSpy messages(s, &MedicalHistoryState::message);
        // Busy watches from before the click, so the save's start is seen.
        Busy busy(s);
        QTest::mouseClick(shown<QPushButton>(_screen.get(), "saveButton"), Qt::LeftButton);
        // A second save while the first runs. The one "Save successful!" message and the single
        // row below show that it began nothing of its own.
        s->save(); // a second press while the first runs
        QVERIFY(s->isLoading);
        // Spinners in both header slots and in place of the body.
        QVERIFY(!shown<QPushButton>(_screen.get(), "saveButton"));
        QVERIFY(!shown<QWidget>(_screen.get(), "historyForm"));
        int spinners = 0;
        for (Spinner *w : _screen->findChildren<Spinner *>())
            spinners += w->isVisibleTo(_screen.get());
        QCOMPARE(spinners, 3);
        QVERIFY(busy.ended());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Save successful!"));
        QVERIFY(s->isSigned);
        // One row, not two, despite the double save.
        QCOMPARE(rowCount(), 1);
        QVERIFY(column("signature")->startsWith("[137, 80, 78, 71"));
        // The stored text decodes to exactly the bytes the state now holds as its stored signature
        // after the reload.
        QCOMPARE(decodeSignatureText(*column("signature")), *s->storedSignature);
        // Yes is stored as "1" and No as "0". Unanswered is NULL, and an untouched text is an
        // empty string rather than NULL.
        QCOMPARE(column("medTreatment"), std::optional<QString>("1"));
        QCOMPARE(column("goodHealth"), std::optional<QString>("0"));
        QCOMPARE(column("pregnant"), std::optional<QString>("1"));
        QCOMPARE(column("highBlood"), std::optional<QString>("1"));
        QCOMPARE(column("diabetes"), std::optional<QString>("0"));
        QCOMPARE(column("stroke"), std::optional<QString>());
        QCOMPARE(column("treatmentText"), std::optional<QString>("Asthma"));
        QCOMPARE(column("alrgOthersText"), std::optional<QString>(""));

        // The screen after the reload, as each role sees it.
        QVERIFY(shown<QLabel>(_screen.get(), "storedSignature"));
        QVERIFY(!shown<QWidget>(_screen.get(), "signaturePad"));
        QVERIFY(!shown<QWidget>(_screen.get(), "clearButton"));
        QVERIFY(shown<QWidget>(_screen.get(), "sendButton"));
        auto *save = shown<QPushButton>(_screen.get(), "saveButton");
        // Only an administrator keeps the button, which now reads UPDATE.
        QCOMPARE(bool(save), isAdmin);
        if (save)
            QCOMPARE(save->text(), QStringLiteral("UPDATE"));
        // Taps and typing on a signed history change nothing for a receptionist. For an
        // administrator they go through: goodHealth becomes Yes, stroke Yes, and blood type "O+X"
        // instead of "O+".
        click("yes_goodHealth");
        click("check_stroke");
        QLineEdit *blood = shown<QLineEdit>(_screen.get(), "text_bloodType");
        QCOMPARE(blood->isReadOnly(), !isAdmin);
        QTest::keyClicks(blood, "X");
        QCOMPARE(s->answer("goodHealth"), isAdmin ? Answer::Yes : Answer::No);
        QCOMPARE(s->answer("stroke"), isAdmin ? Answer::Yes : Answer::Unanswered);
        QCOMPARE(s->text("bloodType"), isAdmin ? QStringLiteral("O+X") : QStringLiteral("O+"));
    }

    // An administrator's correction writes the answers and texts, never the
    // signature; one that finds no row says so.
    void adminUpdate() {
        const QString signature = encodeSignatureText(png(Qt::blue));
        // A signed row as an earlier save would leave it. TRUE in medTreatment reads back as Yes,
        // and stroke, missing from the insert, reads back as unanswered.
        _db->admin(
            QStringLiteral("INSERT INTO medicalHistory (PatientID, signature, medTreatment, treatmentText,"
                           " physBranch, goodHealth, illness, hospitalized, medication, tobacco, drugs, bloodType,"
                           " bloodPressure) VALUES (1, '%1', TRUE, 'Asthma', 'Dr', 0, 0, 0, 0, 0, 0, 'A', '1');")
                .arg(signature));
        open(patient(1, "Male", true));
        auto *s = _screen->state();
        QVERIFY(s->isSigned);
        QCOMPARE(s->answer("medTreatment"), Answer::Yes);
        QCOMPARE(s->answer("goodHealth"), Answer::No);
        QCOMPARE(s->answer("stroke"), Answer::Unanswered);
        // No empties the treatment text in the state before the update.
        click("no_medTreatment");
        QCOMPARE(s->text("treatmentText"), QString());
        // SAVE on a signed history runs the update statement, which has no signature column.
        QVERIFY(ran(s, [&] { QTest::mouseClick(shown<QPushButton>(_screen.get(), "saveButton"), Qt::LeftButton); }));
        QCOMPARE(bar(), QStringLiteral("Update successful!"));
        QCOMPARE(column("medTreatment"), std::optional<QString>("0"));
        QCOMPARE(column("treatmentText"), std::optional<QString>(""));
        // The signature text is unchanged, byte for byte.
        QCOMPARE(column("signature"), std::optional<QString>(signature));
        // Unchanged values are still a success.
        QVERIFY(ran(s, [&] { QTest::mouseClick(shown<QPushButton>(_screen.get(), "saveButton"), Qt::LeftButton); }));
        QCOMPARE(bar(), QStringLiteral("Update successful!"));

        // The row is removed behind the screen's back. The update matches no row, says so, and
        // inserts nothing, so the count stays 0.
        _db->admin("DELETE FROM medicalHistory;");
        QVERIFY(ran(s, [&] { QTest::mouseClick(shown<QPushButton>(_screen.get(), "saveButton"), Qt::LeftButton); }));
        QCOMPARE(bar(), QStringLiteral("This medical history no longer exists; nothing was updated."));
        QCOMPARE(rowCount(), 0);
    }

    // Rows written by other means: one without a signature loads its answers,
    // stays unsigned and is signed by the first save (no second row); a
    // signature that is not a signature text shows an error and no SAVE.
    void storedRows() {
        // A row with no signature: its answers load, it stays unsigned and the load does not fail.
        _db->admin("INSERT INTO medicalHistory (PatientID, goodHealth, tobacco, physBranch) VALUES (1, 1, 0, 'Dr');");
        open(patient(1, "Male", false));
        auto *s = _screen->state();
        QVERIFY(!s->isSigned && !s->loadFailed);
        QCOMPARE(s->answer("goodHealth"), Answer::Yes);
        QCOMPARE(s->answer("tobacco"), Answer::No);
        // A column missing from the row reads as an empty text in the state.
        QCOMPARE(s->text("bloodType"), QString());
        fillValid(*s);
        sign(*_screen->signaturePad());
        // The first save signs the existing row. The count stays 1, and the row now holds the
        // blood type from the form.
        QVERIFY(ran(s, [&] { s->save(); }));
        QCOMPARE(bar(), QStringLiteral("Save successful!"));
        QVERIFY(s->isSigned);
        QCOMPARE(rowCount(), 1);
        QCOMPARE(column("bloodType"), std::optional<QString>("O+"));

        // A signature that is not a signature text: told apart from a failed
        // statement, in words staff can pass on; nothing stored is changed.
        _db->admin("UPDATE medicalHistory SET signature = '[137, 80, x]';");
        // Reopening as an administrator still fails the load, because of the garbled signature.
        open(patient(1, "Male", true));
        QVERIFY(_screen->state()->loadFailed);
        const QString unreadable = QStringLiteral(
            "This patient's stored medical history cannot be read. Nothing was changed. Please contact your "
            "administrator.");
        QCOMPARE(bar(), unreadable);
        QCOMPARE(shown<QLabel>(_screen.get(), "historyError")->text(), unreadable);
        // The failed load leaves the stored text exactly as it was.
        QCOMPARE(column("signature"), std::optional<QString>("[137, 80, x]"));
        // No SAVE even for an administrator, so the unreadable row cannot be written over from
        // this screen.
        QVERIFY(!shown<QWidget>(_screen.get(), "saveButton"));
        QVERIFY(!shown<QWidget>(_screen.get(), "historyForm"));
    }

    // Two desks: the later first save finds the history signed and says so;
    // a failed insert keeps everything for another try.
    void saveFailures() {
        open(patient(1, kFemale, false));
        auto *s = _screen->state();
        fillValid(*s);
        // 70000 characters, far beyond the 10 the column is narrowed to below.
        s->setTextValue("bloodType", QString(70000, 'A')); // more than the column takes
        sign(*_screen->signaturePad());
        // The column is narrowed so the insert fails. It is widened back right after the save and
        // before any check, so a failing check cannot leave the table changed for later slots.
        _db->admin("ALTER TABLE medicalHistory MODIFY bloodType VARCHAR(10) NULL;");
        QVERIFY(ran(s, [&] { s->save(); }));
        _db->admin("ALTER TABLE medicalHistory MODIFY bloodType TEXT NULL;");
        QCOMPARE(bar(), QStringLiteral("An error has occurred"));
        // After the failed insert nothing is signed or stored, the pad keeps its strokes, and SAVE
        // stays, so the same entry can be tried again.
        QVERIFY(!s->isSigned);
        QCOMPARE(rowCount(), 0);
        QVERIFY(!_screen->signaturePad()->isEmpty());
        QVERIFY(shown<QPushButton>(_screen.get(), "saveButton"));

        s->setTextValue("bloodType", "B");
        const QString theirs = encodeSignatureText(png(Qt::red));
        // Another desk's signed row appears between the two tries.
        _db->admin(
            QStringLiteral("INSERT INTO medicalHistory (PatientID, signature, bloodType) VALUES (1, '%1', 'AB');")
                .arg(theirs));
        // This save meets an existing signed row for the same patient.
        QVERIFY(ran(s, [&] { s->save(); }));
        QCOMPARE(bar(),
                 QStringLiteral("This medical history was signed at another desk meanwhile; yours was not saved."));
        QCOMPARE(rowCount(), 1);
        // Their signature stays. The state takes their row, so it shows signed with their blood
        // type "AB" instead of the "B" typed here.
        QCOMPARE(column("signature"), std::optional<QString>(theirs));
        QVERIFY(s->isSigned);
        QCOMPARE(s->text("bloodType"), QStringLiteral("AB"));
    }

    // The document, read back: its texts and marks, the signature after the
    // conditions at the right margin, and no font but Poppins.
    void document() {
        // The document is built straight from a state, with no screen and no database.
        MedicalHistoryState s(patient(1, "Male", false), nullptr, false);
        fillValid(s);
        s.setTextValue("physBranch", "Reyes / Main");
        s.setAnswer("goodHealth", Answer::Yes);
        s.setAnswer("tobacco", Answer::Unanswered);
        s.setAnswer("medication", Answer::Yes);
        s.setTextValue("medicationText", "Salbutamol");
        s.setAnswer("alrgLatex", Answer::Yes);
        s.setAnswer("alrgAsp", Answer::No);
        s.setAnswer("alrgOthers", Answer::Yes);
        s.setTextValue("alrgOthersText", "Shellfish");
        s.setAnswer("other", Answer::Yes);
        // Set by hand; the document draws this picture as the signature.
        s.storedSignature = png(Qt::black);
        PdfReader pdf(mh::buildDocument(s));
        QVERIFY(pdf.pageCount() >= 2);
        // One font name in the whole document.
        QCOMPARE(pdf.fontNames(), QStringList{"Poppins-Regular"});
        const QString text = pdf.text();
        // U+2022 marks a chosen answer, as "(•)" for a choice and "[•]" for a tick. "( )" and "[
        // ]" mark the rest.
        const QString dot = QString(QChar(0x2022));
        for (const QString &anchor : {
                 // tobacco was set unanswered, so both of its choices are empty. alrgAsp set to No
                 // prints as "[ ]", just like an unticked check.
                 QStringLiteral("Medical History Name of Patient: Maria Clara Dela Cruz"),
                 QStringLiteral("Name of Physician & Branch: Dr. Reyes / Main"),
                 QStringLiteral("1. Are you in good health? (%1) Yes ( ) No").arg(dot),
                 QStringLiteral("6. Do you use tobacco products? ( ) Yes ( ) No"),
                 QStringLiteral("If so, please specify: Salbutamol"),
                 QStringLiteral("If so, when and why?"),
                 QStringLiteral("[%1] Latex").arg(dot),
                 QStringLiteral("[ ] Aspirin"),
                 QStringLiteral("[%1] Others Shellfish").arg(dot),
                 QStringLiteral("9. Bleeding Time:"),
                 QStringLiteral("Are you pregnant? ( ) Yes (%1) No").arg(dot),
                 QStringLiteral("11. Blood Type: O+"),
                 QStringLiteral("12. Blood Pressure: 120/80"),
                 QStringLiteral("[ ] Arthritis / Rheumatism [%1] Other").arg(dot),
             })
            QVERIFY2(text.contains(anchor), qPrintable(anchor));
        // stroke was never answered, so it must not print as ticked.
        QVERIFY(!text.contains(QStringLiteral("[%1] Stroke").arg(dot)));
        // The signature block: its caption after the last condition, right of the middle.
        const auto words = pdf.words();
        // Searching from the end finds the last "Other", which is the last condition, and the last
        // "Signature", which is the caption.
        const auto last = std::find_if(words.rbegin(), words.rend(), [](const auto &w) { return w.text == "Other"; });
        const auto caption =
            std::find_if(words.rbegin(), words.rend(), [](const auto &w) { return w.text == "Signature"; });
        QVERIFY(last != words.rend() && caption != words.rend());
        // The caption lies after the last condition: on a later page, or lower on the same page,
        // with its top below that word's bottom.
        QVERIFY(caption->page > last->page || (caption->page == last->page && caption->box.top() > last->box.bottom()));
        // With 595.28 points of page width, the caption must start right of 297.64 and end by
        // 536.28, that is 60 points from the right edge plus 1 of slack.
        QVERIFY(caption->box.left() > 595.28 / 2);
        QVERIFY(caption->box.right() < 595.28 - 60 + 1);
        QProcess images;
        // pdfimages -list prints one line per image. Exactly one line containing " image " means
        // the signature is the only picture.
        images.start("pdfimages", {"-list", pdf.path()});
        QVERIFY(images.waitForFinished());
        const QString listed = QString::fromUtf8(images.readAllStandardOutput());
        QCOMPARE(listed.split('\n').filter(QStringLiteral(" image ")).size(), 1);
        // Only blanks beside "Others" print nothing there.
        s.setTextValue("alrgOthersText", "   ");
        s.setAnswer("alrgOthers", Answer::No);
        QVERIFY(PdfReader(mh::buildDocument(s)).text().contains("[ ] Others 9. Bleeding Time"));
    }

    // The send button: the address first, then the document to the mail
    // program, and each failure's text.
    void sendButton_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("goodSignature");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("launched"); // times the mail program was started
        QTest::newRow("sent") << "maria@example.com" << true << true << "" << 1;
        // The address is the literal text "null", as a record can pass it.
        QTest::newRow("null address") << "null" << true << true << "Patient's e-mail is invalid." << 0;
        QTest::newRow("no domain") << "maria@example" << true << true << "Patient's e-mail is invalid." << 0;
        // The program is launched once and reports that it did not start; the message follows from
        // that.
        QTest::newRow("no mail program") << "maria@example.com" << false << true
                                         << "Error. Please make sure email app is set up and logged in." << 1;
        // A stored signature whose bytes are not a picture fails before any launch.
        QTest::newRow("signature not a picture")
            << "maria@example.com" << true << false << "An error has occurred." << 0;
    }
    void sendButton() {
        QFETCH(QString, email);
        QFETCH(bool, started);
        QFETCH(bool, goodSignature);
        QFETCH(QString, message);
        QFETCH(int, launched);
        // The row is signed so the send button is shown. With goodSignature false, it stores a
        // signature text of bytes that are no picture.
        _db->admin(QStringLiteral("INSERT INTO medicalHistory (PatientID, signature) VALUES (1, '%1');")
                       .arg(encodeSignatureText(goodSignature ? png(Qt::black) : QByteArray("not a png"))));
        _mailOutcome.started = started;
        open(patient(1, kFemale, false, email));
        QSignalSpy messages(_screen->state(), &MedicalHistoryState::message);
        QTest::mouseClick(shown<QToolButton>(_screen.get(), "sendButton"), Qt::LeftButton);
        if (message.isEmpty()) {
            QTRY_COMPARE(_mailCalls.size(), launched);
            // Each launch is the program, "--attach" and the document path, with the address last.
            // The attached file is then read back as a document.
            QCOMPARE(_mailCalls[0].mid(0, 2), (QStringList{"xdg-email", "--attach"}));
            QCOMPARE(_mailCalls[0].last(), email);
            QCOMPARE(PdfReader(_mailCalls[0].at(2)).fontNames(), QStringList{"Poppins-Regular"});
            // Waits until the launcher's answer has been read, so the whole send is over before
            // the no-message check.
            QTRY_COMPARE(_mailAnswered, launched);
            QCOMPARE(messages.size(), 0);
        } else {
            // A failure ends in exactly one message, and the launch count shows whether the
            // program was reached first.
            QTRY_COMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), message);
            QCOMPARE(_mailCalls.size(), launched);
        }
    }

    // A history opened again paints with the very palette objects of the last
    // one, in the same colours, under the program's own palette: its accent,
    // set by hand, otherwise gives every new widget a palette of its own, and
    // the style keeps its pictures of hovered and pressed buttons and of
    // scroll bars under the palette's identity, new ones at every opening.
    void reopenedSharesPalettes() {
        // Applies the program's palette and accent first, so both openings paint under it.
        App::applyTheme();
        // A signed row, so both openings show the same locked layout.
        _db->admin(QStringLiteral("INSERT INTO medicalHistory (PatientID, signature) VALUES (1, '%1');")
                       .arg(encodeSignatureText(png(Qt::black))));
        // A palette's cacheKey names the data it shares. Equal keys mean the same palette objects,
        // not just equal colours.
        auto keys = [this] {
            QList<qint64> k{_screen->palette().cacheKey()};
            for (QWidget *w : _screen->findChildren<QWidget *>())
                k << w->palette().cacheKey();
            return k;
        };
        open(patient(1, kFemale, false));
        const QList<qint64> first = keys();
        // The second opening replaces the first. Equal lists mean every widget, in the same order,
        // paints with the same palette as before.
        open(patient(1, kFemale, false));
        QCOMPARE(keys(), first);
        // The title text and the back button's highlight use the main colour.
        QCOMPARE(shown<QLabel>(_screen.get(), "historyTitle")->palette().color(QPalette::WindowText),
                 AppColors::mainColor());
        QCOMPARE(shown<QToolButton>(_screen.get(), "backButton")->palette().color(QPalette::Highlight),
                 AppColors::mainColor());
    }

    // Every mark is a Tab stop in reading order, between the fields: the
    // questions' Yes and No, the allergies (the "Others" field after its
    // check), the women's questions and the 36 conditions, column by column;
    // a follow-up is a stop while it is shown. Space and Enter press a mark as
    // a tap on it does, assistive tools read each with its question and its
    // state, and a locked history's marks take no key.
    void marksFromTheKeyboard() {
        open(patient(1, kFemale, false));
        QVERIFY(active());
        auto *s = _screen->state();
        QStringList expected;
        // The expected order is built from the answer table itself: two marks per yes/no question,
        // one per check, and each text field that is not a follow-up. Headings have no stop, and
        // follow-ups are hidden at first.
        for (const mh::Entry &e : mh::answerTable()) {
            switch (e.kind) {
            case mh::Kind::YesNo: expected << "yes_" + e.column << "no_" + e.column; break;
            case mh::Kind::Check: expected << "check_" + e.column; break;
            case mh::Kind::Text:
                if (!e.followUp)
                    expected << "text_" + e.column;
                break;
            case mh::Kind::Heading: break;
            }
        }
        expected << "clearButton";
        // 10 yes/no questions give 20 marks. Add 6 allergy checks, 36 conditions, the 5 fields
        // always shown and Clear: 68 stops.
        QCOMPARE(expected.size(), 2 * 10 + 6 + 36 + 5 + 1); // marks, the five fields always shown, Clear
        // The walk starts at the physician field, the first expected stop, with a tab reason as a
        // real Tab would give.
        shown<QLineEdit>(_screen.get(), "text_physBranch")->setFocus(Qt::TabFocusReason);
        QStringList walked{focused()};
        // Stops at Clear or after 73 entries, five past the expected count, so a loop in the order
        // still ends and shows up in the comparison.
        while (walked.size() < expected.size() + 5 && focused() != "clearButton") {
            key(Qt::Key_Tab);
            walked << focused();
        }
        QCOMPARE(walked, expected);
        // And back by Shift+Tab.
        QVERIFY(tabTo("check_alrgAnesth", Qt::Key_Backtab));
        key(Qt::Key_Backtab);
        QCOMPARE(focused(), QStringLiteral("no_drugs"));

        // Space and Enter press the mark; the follow-up shown comes next.
        QVERIFY(tabTo("yes_medTreatment", Qt::Key_Backtab));
        key(Qt::Key_Space);
        QCOMPARE(s->answer("medTreatment"), Answer::Yes);
        // Once Yes is chosen, the shown follow-up comes right after the question's No.
        key(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("no_medTreatment"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("text_treatmentText"));
        QTest::keyClicks(QApplication::focusWidget(), "Asthma");
        QCOMPARE(s->text("treatmentText"), QStringLiteral("Asthma"));
        key(Qt::Key_Backtab);
        // Back on No, Return presses it, which empties and hides the follow-up.
        key(Qt::Key_Return);
        QCOMPARE(s->answer("medTreatment"), Answer::No);
        QCOMPARE(s->text("treatmentText"), QString());
        QVERIFY(!shown<QWidget>(_screen.get(), "row_treatmentText"));
        QVERIFY(tabTo("check_stroke"));
        // Space and Enter both cycle the check: Yes, then No, then Yes.
        key(Qt::Key_Space);
        QCOMPARE(s->answer("stroke"), Answer::Yes);
        key(Qt::Key_Enter);
        QCOMPARE(s->answer("stroke"), Answer::No);
        key(Qt::Key_Space);
        QCOMPARE(s->answer("stroke"), Answer::Yes);
        // A key held down presses once.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(s->answer("stroke"), Answer::No);

        // What assistive tools read.
        struct Read {
            const char *name;
            QAccessible::Role role;
            QString text;
            bool checked;
        };
        // Each mark is read as its question followed by the choice, or as the check's label alone.
        // checked follows the state: medTreatment is No here, and stroke is No after the held key.
        const Read reads[] = {
            {"no_medTreatment", QAccessible::RadioButton, "2. Are you under medical treatment now? No", true},
            {"yes_medTreatment", QAccessible::RadioButton, "2. Are you under medical treatment now? Yes", false},
            {"yes_pregnant", QAccessible::RadioButton, "Are you pregnant? Yes", false},
            {"check_stroke", QAccessible::CheckBox, "Stroke", false},
            {"check_alrgSulfa", QAccessible::CheckBox, "Sulfa Drugs", false},
        };
        for (const Read &r : reads) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(shown<QWidget>(_screen.get(), r.name));
            QVERIFY2(a, r.name);
            QCOMPARE(a->role(), r.role);
            QCOMPARE(a->text(QAccessible::Name), r.text);
            QVERIFY(a->state().checkable);
            QCOMPARE(bool(a->state().checked), r.checked);
            QVERIFY(a->state().focusable);
        }
        QAccessibleInterface *stroke =
            QAccessible::queryAccessibleInterface(shown<QWidget>(_screen.get(), "check_stroke"));
        QVERIFY(stroke->actionInterface());
        // The toggle action acts like a tap: No becomes Yes, and the read state follows.
        stroke->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(s->answer("stroke"), Answer::Yes);
        QVERIFY(stroke->state().checked);

        // Locked: the marks still read out, but no key changes them.
        _db->admin(QStringLiteral("INSERT INTO medicalHistory (PatientID, signature, goodHealth) VALUES (1, '%1', 0);")
                       .arg(encodeSignatureText(png(Qt::black))));
        open(patient(1, kFemale, false));
        QVERIFY(active());
        QVERIFY(_screen->state()->isLocked());
        shown<QWidget>(_screen.get(), "yes_goodHealth")->setFocus(Qt::TabFocusReason);
        // Neither key changes the stored No, and the focused mark reports that it is read only.
        key(Qt::Key_Space);
        key(Qt::Key_Return);
        QCOMPARE(_screen->state()->answer("goodHealth"), Answer::No);
        QVERIFY(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->state().readOnly);
    }

    // The mark with the focus is framed, the frame 3:1 or more against the
    // white it stands on, selected or not; nothing else of it changes.
    void focusIsDrawn() {
        open(patient(1, kFemale, false));
        QVERIFY(active());
        // Sets No on goodHealth and ticks highBlood, so the four marks cover a chosen and an
        // unchosen choice, and a ticked and an unticked check.
        _screen->state()->chooseNo("goodHealth");
        _screen->state()->tapCheck("highBlood");
        QWidget *form = shown<QWidget>(_screen.get(), "historyForm");
        for (const char *name : {"yes_goodHealth", "no_goodHealth", "check_highBlood", "check_lowBlood"}) {
            QWidget *mark = shown<QWidget>(_screen.get(), name);
            // As the form shows it, on its white.
            const QRect place(mark->mapTo(form, QPoint()), mark->size());
            // Focus moves away first, so the plain picture has no frame.
            shown<QLineEdit>(_screen.get(), "text_physBranch")->setFocus();
            const QImage plain = form->grab(place).toImage();
            mark->setFocus(Qt::TabFocusReason);
            QVERIFY(mark->hasFocus());
            const QImage framed = form->grab(place).toImage();
            // Round the whole mark: at least its two long sides.
            QVERIFY2(velmora::test::focusPixels(plain, framed) >= 2 * (mark->width() - 4), name);
            // The count at contrast 1.0 equals the count at 3.0, so every changed pixel reaches at
            // least 3:1.
            QCOMPARE(velmora::test::focusPixels(plain, framed, 1.0), velmora::test::focusPixels(plain, framed, 3.0));
            // Inside the frame the mark is as it was: its ring, dot and text.
            const QRect inside = plain.rect().adjusted(4, 4, -4, -4);
            QVERIFY2(framed.copy(inside) == plain.copy(inside), name);
        }
        // The focus colour itself reaches 3:1 against white.
        QVERIFY(velmora::test::contrastRatio(AppColors::focusOnLight(), Qt::white) >= 3.0);
    }

    // A history filled in and saved from the keyboard alone, the patient's
    // signature drawn on the pad: Tab to each field and mark, type, Space,
    // and Space on SAVE; the row stored is what was answered.
    void savedFromTheKeyboard() {
        open(patient(1, kFemale, false));
        QVERIFY(active());
        // The pad takes no focus and describes itself as needed to save. It is drawn here the way
        // a patient would draw it, not from the keyboard.
        auto *pad = _screen->signaturePad();
        QVERIFY(!pad->accessibleName().isEmpty());
        QVERIFY(pad->accessibleDescription().contains("needed to save"));
        QVERIFY(pad->focusPolicy() == Qt::NoFocus);
        sign(*pad);
        // Focus goes to the screen, so tabTo starts from its first stop.
        _screen->setFocus();
        QVERIFY(tabTo("text_physBranch"));
        QTest::keyClicks(QApplication::focusWidget(), "Dr. Reyes / Main");
        for (const char *name : {"no_goodHealth", "yes_medTreatment"}) {
            QVERIFY2(tabTo(name), name);
            key(Qt::Key_Space);
        }
        QVERIFY(tabTo("text_treatmentText"));
        QTest::keyClicks(QApplication::focusWidget(), "Asthma");
        for (const char *name :
             {"no_illness", "no_hospitalized", "no_medication", "yes_tobacco", "no_drugs", "check_alrgLatex"}) {
            QVERIFY2(tabTo(name), name);
            key(Qt::Key_Space);
        }
        QVERIFY(tabTo("text_bleedingTime"));
        QTest::keyClicks(QApplication::focusWidget(), "2 min");
        // Return presses a mark just as Space does.
        for (const char *name : {"no_pregnant", "no_nursing", "yes_pills"}) {
            QVERIFY2(tabTo(name), name);
            key(Qt::Key_Return);
        }
        QVERIFY(tabTo("text_bloodType"));
        QTest::keyClicks(QApplication::focusWidget(), "O+");
        QVERIFY(tabTo("text_bloodPressure"));
        QTest::keyClicks(QApplication::focusWidget(), "120/80");
        // Two Spaces: Yes, then No, stored as "0".
        QVERIFY(tabTo("check_diabetes"));
        key(Qt::Key_Space);
        key(Qt::Key_Space); // no
        QVERIFY(tabTo("check_other"));
        key(Qt::Key_Space);
        QVERIFY(tabTo("saveButton"));
        // Space on the focused SAVE runs the save, and ran() waits for it to end.
        QVERIFY(ran(_screen->state(), [&] { key(Qt::Key_Space); }));
        QCOMPARE(bar(), QStringLiteral("Save successful!"));
        QCOMPARE(rowCount(), 1);
        const auto row = _db->admin(
            "SELECT physBranch, goodHealth, medTreatment, treatmentText, illness, tobacco, alrgLatex, alrgAsp,"
            " bleedingTime, pregnant, pills, bloodType, bloodPressure, diabetes, other, stroke FROM medicalHistory"
            " WHERE PatientID = 1;");
        QCOMPARE(row.size(), 1);
        // Values in SELECT order. alrgAsp and stroke were never answered, so they are NULL, while
        // tobacco, pills, alrgLatex and other were answered Yes and hold "1".
        const QList<std::optional<QString>> want{
            "Dr. Reyes / Main", "0", "1", "Asthma",    "0", "1", "1", std::nullopt, "2 min", "0", "1", "O+",
            "120/80",           "0", "1", std::nullopt};
        QCOMPARE(row.at(0), want);
        QVERIFY(column("signature")->startsWith("[137, 80, 78, 71"));
    }

    // Escape on the history does what the back arrow does: the screen leaves,
    // wherever the focus is on it.
    void escapeLeaves() {
        open(patient(1, "Female", false));
        _screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_screen.get()));
        // The first line edit found; any field works for the Escape check.
        auto *field = _screen->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setFocus(); // a field takes no Escape: it goes on to the screen
        QWidget *focused = QApplication::focusWidget();
        // Escape is sent to the focused field and passes on to the screen.
        QTest::keyClick(focused ? focused : _screen.get(), Qt::Key_Escape);
        QTRY_VERIFY(!_screen->isVisible());
    }

    // Made as the record makes it: the patient's screen, loaded.
    void madeForTheRecord() {
        // Held as a plain QWidget, as the record holds it. qobject_cast confirms the type behind
        // the pointer.
        std::unique_ptr<QWidget> w(
            new MedicalHistory(MedicalHistoryState::Patient{2, "Juan Luna", "Male", "null", true}));
        auto *screen = qobject_cast<MedicalHistory *>(w.get());
        QVERIFY(screen);
        QCOMPARE(screen->state()->patient().pxID, 2);
        QVERIFY(screen->state()->patient().isAdmin);
        // The screen began its own load when it was made, and that load must end.
        QTRY_VERIFY(!screen->state()->isLoading);
    }
};

// QTEST_MAIN runs the slots with a QApplication. The moc include supplies the meta-object code for
// the Q_OBJECT class defined in this file.
QTEST_MAIN(TestMedicalHistory)
#include "test_medical_history.moc"
