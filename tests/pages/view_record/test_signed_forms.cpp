// The signed forms against the real database: unsigned, saved, locked and
// sent; their messages; load and save failures; the one-signed-row rule; and
// each form's PDF read back with poppler.
#include "app/app.h"
#include "app/pages/view_record/record_form_screen.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/signature_pad.h"
#include "engine/infra/mail_handoff.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/signature_text.h"
#include "engine/pages/view_record/signed_form/signed_form_pdf.h"
#include "engine/utils/ui/fonts.h"
#include "tests/support/db_fixture.h"
#include "tests/support/launches.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/signatures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace velmora;
using test::padPicture;
using test::PdfReader;
using test::sign;

namespace {

// The forms by their names in the registry.
using Which = RecordForm;

// Runs every registered signed form against a real test database and checks its whole life:
// unsigned, saving, locked, sending, and the failures on load and save. caseOf gives each form its
// expectations (table, number of signatures, messages, page count, PDF anchors, typed fields, SQL
// to run first), and the data functions feed each form through the same checks. The helpers build
// a page, wait for its load, write rows straight into the tables and type into fields as staff
// would. init empties every form table before each test and records mail-program launches rather
// than running them, so a test can check the launch and its arguments. The sent PDF is read back
// with PdfReader to check page count, ordered anchor texts, font faces and margins.
struct FormCase {
    // The table the form reads and writes. storeRow, rows() and the table-altering tests put it
    // straight into their SQL.
    QString table;
    // True when the form takes a dentist signature as well as the patient's. It picks the refusal
    // text, the dentistSignature column in storeRow and whether a dentist pad must exist.
    bool two;
    // Compared with the message bar after a successful save, which unsignedSaveLock and
    // tooLongSignature wait for.
    QString saved;                         // the success message
    // When empty, tooLongSignature expects the signature-too-large text instead.
    std::optional<QString> anyFailure;     // the one text of every save failure, if the form has one
    // When nonzero, sendsThePdf requires exactly this many pages and checks each inner anchor list
    // against its own page. When zero, anchors holds one list that is looked for in the text of
    // the whole document.
    int pages;                             // 0: a flowing PDF
    // Within one list, each anchor must be found at or after the place where the previous one was
    // found, so the order on the page is checked as well as the presence.
    QList<QStringList> anchors;            // texts expected on each page, in order
    // Typed with type() before a save; storeSigned writes the same pairs with UPDATE, and the
    // tests compare stored and shown values against them.
    QList<QPair<QString, QString>> fill{}; // what the staff type into the fields before "Save"
    // Run by open() before each page is built, so the form's load sees the rows it depends on.
    QString prepare{};                     // SQL run before the form opens (rows it depends on)
};

// Finds the expectations by comparing the form name with each known name in turn. forms() takes
// its rows from the registry, so every registry form needs an entry here; an unknown name ends the
// run at the qFatal below.
FormCase caseOf(const Which &w) {
    // Three fixed pages with three anchor lists; the dated anchor expects the date that
    // storeSigned writes, not today's.
    if (w == QLatin1String("InformedConsent"))
        return {"consent",
                true,
                "Save successful!",
                QStringLiteral("An error has occurred"),
                3,
                {{"TREATMENT CONSENT FORM", "TREATMENT TO BE DONE:", "I understand and consent to have",
                  "CROWNS (CAPS) & BRIDGES:"},
                 {"ENDODONTICS (ROOT CANAL):", "DENTURES:", "I understand that dentistry is not",
                  "I hereby authorize any of the"},
                 {"Patient/Parent/Guardian Signature", "Dentist Signature", "Mar 05, 2026", "Date"}}};
    // A flowing document (pages 0), so its single anchor list is looked for in the whole text. The
    // patient name in the anchors comes from patient().
    if (w == QLatin1String("BracesRemovalForm"))
        return {"bracesRemovalForm",
                true,
                "Form saved successfully!",
                std::nullopt,
                0,
                {{"CONSENT TO BRACES REMOVAL", "I, Ana Cruz, knowingly and voluntarily request",
                  "Velmora Dental and Optical Center (the “Center”)", "I assure the Center that I",
                  "Patient/Parent/Guardian Signature", "Dentist Signature", "Mar 05, 2026"}}};
    // One signature and one fixed page; the name and date anchors check the signature block at the
    // foot.
    if (w == QLatin1String("WarrantyForm"))
        return {"opticalWarrantyForm",
                false,
                "Form saved successfully!",
                std::nullopt,
                1,
                {{"One-Year Comprehensive Lens Warranty", "Our optical center offers a one-year",
                  "Terms and Conditions:", "1. Coverage Details", "4. Claim Process",
                  "By purchasing lenses from our optical", "Ana Cruz Patient Name", "Patient's Signature",
                  "Mar 05, 2026 Date"}}};
    if (w == QLatin1String("ReplacementForm"))
        return {
            "opticalReplacementForm",
            false,
            "Form saved successfully!",
            std::nullopt,
            1,
            {{"Acknowledgment and Consent Form for Replacement Eyeglasses", "Name of Patient: Ana Cruz",
              "I, the undersigned, hereby confirm that", "I acknowledge that the replacement eyeglasses",
              "By signing this form, I release", "Ana Cruz Patient Name", "Patient's Signature", "Mar 05, 2026 Date"}}};
    // Five typed fields: unsignedSaveLock types them before saving, and storeSigned writes the
    // same texts for the PDF.
    if (w == QLatin1String("RefusalForm"))
        return {"refusalForm",
                false,
                "Form saved successfully!",
                std::nullopt,
                0,
                {{"REFUSAL OF RECOMMENDED TREATMENT", "Patient's Name: Ana Cruz", "Date: Mar 05, 2026",
                  "Dr.: ", "You possess both the right and", "has recommended the following treatment to me:",
                  "for the purpose of:", "The possible benefits of proceeding", "could include but not limited to:",
                  "These potential risks and complications could", "I have chosen to refuse this",
                  "I certify that I have read", "Ana Cruz Patient Name", "Patient's Signature", "Mar 05, 2026 Date"}},
                {{"dentistName", "Reyes"},
                 {"recommTreatment", "Root canal"},
                 {"treatmentPurpose", "Keep the tooth"},
                 {"treatmentBenefits", "No pain"},
                 {"treatmentRefuseRisks", "Loss of the tooth"}}};
    // The fee is typed as a decimal text, and unsignedSaveLock reads it back as text from the
    // column, so the stored value must keep exactly what was typed.
    if (w == QLatin1String("EndodonticsForm"))
        return {
            "endodonticsForm",
            true,
            "Form saved successfully!",
            std::nullopt,
            0,
            {{"CONSENT TO PERFORM ENDODONTICS (ROOT CANAL TREATMENT)", "Patient Name: Ana Cruz",
              "Fee: ", "This authorization and consent for treatment", "The dentist has advised me that",
              "• A certain percentage of root canals", "• Post-operative discomfort, swelling, restricted jaw opening",
              "• Breakage of root canal instrument during", "• Perforation of the root canal instruments",
              "• Premature loss of tooth due to", "• Root canal treatment heavily depends on",
              "• Successful completion of the root canal", "• In most cases, a crown and", "The endodontic fee is PHP",
              "I have read and understood all", "Patient/Parent/Guardian Signature", "Dentist Signature",
              "Mar 05, 2026"}},
            {{"fee", "2500.5"}}};
    // The "Age: 30" anchor comes from the age in patient().
    if (w == QLatin1String("SurgeryForm"))
        return {"surgeryForm",
                true,
                "Form saved successfully!",
                std::nullopt,
                0,
                {{"TOOTH EXTRACTION / SURGERY CONSENT FORM", "Patient's Name: Ana Cruz", "Age: 30",
                  "Date: Mar 05, 2026", "Dr. ", "After careful oral examination, a review",
                  "I have been informed of the", "I understand that during and following",
                  "I understand that during surgery injury", "I have provided complete and accurate",
                  "I hereby declare that I have", "In connection herewith, I waive any",
                  "Patient/Parent/Guardian Signature", "Dentist Signature", "Mar 05, 2026"}},
                {{"dentistName", "Reyes"}}};
    // Two fixed pages, and the second carries only a signature block. The typed package cost
    // reappears in the first page's anchors.
    if (w == QLatin1String("ProsthesisForm"))
        return {"prosthesisForm",
                false,
                "Form saved successfully!",
                std::nullopt,
                2,
                {{"Dental Prosthesis Consent", "Name of Patient: Ana Cruz", "Date: Mar 05, 2026",
                  "Package Cost: 12000.5", "1. This will include all cost", "2. 50% downpayment is required to",
                  "3. Prices/cost shall be kept confidential", "4. There shall be NO",
                  "5. Any corrections, alterations, change of", "6. The dentist shall not be",
                  "7. The center/dentist shall not be", "8. The dentist shall not be",
                  "9. The center/dentist reserves the right", "Patient's Signature", "Mar 05, 2026", "Date"},
                 {"Patient's Signature", "Mar 05, 2026", "Date"}},
                {{"packageCost", "12000.5"}}};
    // The typed dentist name and tooth numbers reappear in the anchors on both pages, so the PDF
    // must print the stored field values.
    if (w == QLatin1String("CosmeticForm"))
        return {"cosmeticForm",
                true,
                "Form saved successfully!",
                std::nullopt,
                2,
                {{"COSMETIC TREATMENT", "(INCLUDING BLEACHING, WHITENING, BONDING AND VENEER)", "Patient: Ana Cruz",
                  "Dentist: Dr. Reyes", "Tooth No.(s): 11, 12", "I UNDERSTAND that treatment of my",
                  "1. Reduction or roughening of tooth structure", "In making preparation of teeth for",
                  "2. Sensitivity of the teeth", "Even though, in the majority of",
                  "3. Chipping, breaking or loosening of the veneer", "No matter how well done, this",
                  "4. Sensitive or allergic reactions", "Even though this is an unusual", "5. Esthetics/Appearance",
                  "Every effort possible will be made"},
                 {"6. Longevity", "It is impossible to place any", "7.", "It is the patient’s responsibility to",
                  "INFORMED CONSENT TO TREATMENT:", "I have been given the opportunity", "authorize Dr. Reyes and/or",
                  "Patient/Parent/Guardian Signature", "Dentist Signature", "Mar 05, 2026", "Date"}},
                {{"dentistName", "Reyes"}, {"toothNumber", "11, 12"}}};
    // Five fixed pages; the four typed amounts and the duration reappear on the first page.
    if (w == QLatin1String("OrthodonticContract")) // a row of 5 March 2026: the new wording and its document
        return {
            "orthoContract",
            false,
            "Contract saved successfully!",
            std::nullopt,
            5,
            {{"ORTHODONTIC TREATMENT CONTRACT", "This document serves as a binding",
              "A. TREATMENT PLAN AND FINANCIAL TERMS", "Your orthodontic treatment plan is customized",
              "Total Package Price: 85000", "Down Payment: 15000.5", "Payment per Appointment: 2500",
              "Estimated Duration: about 2 years", "All fees shall be kept confidential",
              "Filling (pasta): Fees may vary depending", "Oral Prophylaxis (cleaning): To be done",
              "Extraction (bunot): All extractions carry certain", "The following are excluded from the",
              "Patients who wish to have their", "If a patient wishes to change"},
             {"B. PATIENT OBLIGATIONS",
              "You agree to attend all scheduled",
              "The total braces package is fixed.",
              "Patients who miss three (3) consecutive",
              "The Center will not be held",
              "Patients must continue paying monthly fee",
              "C. LOSS OR DAMAGE FEES",
              "Charges apply for damage or loss",
              "Metal Bracket (Loose): P100 | Lost: P500",
              "Ceramic (Loose): P200 | Lost: P800",
              "Self-ligating (Loose): P200 | Lost: P1,500",
              "Sapphire (Loose): P200 | Lost: P2000",
              "Damaged Wire/Bite Raiser: P200",
              "Lost Accessory: P500",
              "Lost Appliance: P1,000",
              "Consumables for off-schedule re-cementation: P200",
              "Consumables for adjustment after contract: P300",
              "D. REFUNDS AND TERMINATION",
              "No refunds shall be issued for",
              "The Center reserves the right to"},
             {"The Center further reserves the right", "The Patient has missed six (6)",
              "The treatment has reached the maximum", "The Patient refuses to pay the",
              "The Patient has sought or received", "The Center shall not be held", "E. INFORMED CONSENT",
              "Orthodontic treatment has benefits such as", "Decalcification, Decay or Gum Disease: Tooth",
              "Loose brackets can occur due to", "Root Shortening: In some patients, the",
              "Allergies: Allergic reactions to orthodontic materials",
              "Additional Treatment: Unforeseen circumstances may arise"},
             {"Good Oral Hygiene: Periodontal health (the", "Relapse Tendency: Completed orthodontic treatment does",
              "Jaw Joint Problems: Issues may occasionally", "Loss of Tooth Vitality: Sometimes a",
              "Post-Adjustment Pain: After an orthodontic adjustment,",
              "Unfavorable Growth: Atypical tooth development or", "Adjunctive Dental Care: Because of variations",
              "Perfection is Our Goal: While we", "F. ACKNOWLEDGEMENT AND CONSENT",
              "The Patient acknowledges and agrees that"},
             {"I certify that I have read", "Ana Cruz Patient Name", "Patient's Signature", "Mar 05, 2026 Date"}},
            {{"totalPackage", "85000"},
             {"downpayment", "15000.5"},
             {"monthly", "2500"},
             {"treatmentTime", "about 2 years"}}};
    // Its prepare inserts the contract row this form depends on, for patient 7 (kPx). INSERT
    // IGNORE lets a second open in the same test skip a row the table would refuse. The empty {}
    // for fill is needed because the fields are filled by position and prepare comes after fill.
    if (w == QLatin1String("OldOrthoPxConsent")) // for a patient whose contract has the old wording
        return {
            "oldOrthoPxConsent",
            false,
            "Form saved successfully!",
            std::nullopt,
            2,
            {{"INFORMED CONSENT", "Orthodontic treatment has benefits such as",
              "Decalcification, Decay or Gum Disease: Tooth", "Loose brackets can occur due to",
              "Root Shortening: In some patients, the", "Allergies: Allergic reactions to orthodontic materials",
              "Additional Treatment: Unforeseen circumstances may arise", "Good Oral Hygiene: Periodontal health (the",
              "Relapse Tendency: Completed orthodontic treatment does", "Jaw Joint Problems: Issues may occasionally"},
             {"Loss of Tooth Vitality: Sometimes a", "Post-Adjustment Pain: After an orthodontic adjustment,",
              "Unfavorable Growth: Atypical tooth development or", "Adjunctive Dental Care: Because of variations",
              "Perfection is Our Goal: While we", "ACKNOWLEDGEMENT AND CONSENT",
              "The Patient acknowledges and agrees that", "I certify that I have read", "Ana Cruz Patient Name",
              "Patient's Signature", "Mar 05, 2026 Date"}},
            {},
            QStringLiteral(
                "INSERT IGNORE INTO orthoContract (PatientID, pxSignature, signDate) VALUES (7, '[1]', '2025-11-20')")};
    // qFatal ends the process, so a form missing from this table stops the whole run instead of
    // failing one row.
    qFatal("no expectations for the form %s", qPrintable(w));
}

// A thin wrapper over makeRecordForm; the page it returns is owned by _page from then on.
SignedFormPage *makeForm(const Which &w, const FormPatient &p) { return makeRecordForm(w, p); }

} // namespace

// A QtTest class whose private slots run in declaration order, each test wrapped by init and
// cleanup.
class TestSignedForms : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> _db;
    // The form under test. Resetting it deletes the previous page.
    std::unique_ptr<SignedFormPage> _page;
    // Holds the generated documents and the missing-font path used by sendFailures. The directory
    // is removed when the test object is destroyed.
    QTemporaryDir _out;
    // Each entry is the argument list of one recorded mail-program launch: program, --attach, file
    // path, address.
    QList<QStringList> _launches;
    // What a recorded launch reports back to the form. init resets it to a start with exit code 0,
    // and sendFailures changes it before opening the form.
    mail::LaunchOutcome _launchOutcome;
    // The patient number in every stored row and in rows(). The SQL in caseOf's prepare writes 7
    // directly, so the two must agree.
    static constexpr int kPx = 7;

    // The default address is the recipient that sendsThePdf expects, and the age 30 shows up in
    // the surgery form's anchors.
    FormPatient patient(const QString &email = QStringLiteral("ana.cruz@mail.com")) const {
        return FormPatient{QStringLiteral("Ana Cruz"), email, kPx, 30};
    }

    // Runs the case's prepare SQL, then builds the page. reset evaluates makeForm first, so the
    // new page exists before the old one is deleted. It then waits up to 20 s for the load to
    // finish.
    void open(Which w, const FormPatient &p) {
        if (const QString sql = caseOf(w).prepare; !sql.isEmpty())
            _db->admin(sql);
        _page.reset(makeForm(w, p));
        // A fixed size keeps the layout, and so the pad grabs and the focus chain, the same on
        // every run.
        _page->resize(825, 750);
        _page->show();
        // QTRY spins the event loop while polling, so the database replies can arrive and end the
        // loading state.
        QTRY_VERIFY_WITH_TIMEOUT(!_page->formState().isLoading, 20000);
    }
    void open(Which w) { open(w, patient()); }

    // Finds a descendant by object name. It returns null when none exists or it is of another
    // type, so callers that dereference it rely on the widget existing.
    template <class T>
    T *child(const char *name) const {
        return _page->findChild<T *>(QString::fromLatin1(name));
    }
    // False both for a missing widget and a hidden one. isVisible also needs the page itself
    // shown, which open() does.
    bool shown(const char *name) const {
        QWidget *w = child<QWidget>(name);
        return w && w->isVisible();
    }
    // The text now in the page's message bar. sendsThePdf expects an empty string when nothing was
    // reported.
    QString bar() const { return currentMessageBarText(_page.get()); }
    // Counts only patient kPx's rows. Counts start at zero because init empties every form table.
    int rows(const QString &table) const {
        return _db->adminValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = %2").arg(table).arg(kPx))
            .toInt();
    }
    // Writes a row directly, bypassing the form. A nullopt becomes SQL NULL, and any other value
    // is wrapped in single quotes exactly as given. The date is already an SQL literal, so passing
    // "NULL" stores no date.
    void storeRow(const FormCase &c, const std::optional<QString> &patient, const std::optional<QString> &dentist,
                  const QString &date = QStringLiteral("'2026-03-05'")) {
        auto q = [](const std::optional<QString> &v) {
            return v ? QLatin1Char('\'') + *v + QLatin1Char('\'') : QStringLiteral("NULL");
        };
        // Only two-signature tables get a dentistSignature value; one-signature tables are written
        // without that column.
        if (c.two)
            _db->admin(
                QStringLiteral(
                    "INSERT INTO %1 (PatientID, pxSignature, dentistSignature, signDate) VALUES (%2, %3, %4, %5)")
                    .arg(c.table)
                    .arg(kPx)
                    .arg(q(patient), q(dentist), date));
        else
            _db->admin(QStringLiteral("INSERT INTO %1 (PatientID, pxSignature, signDate) VALUES (%2, %3, %4)")
                           .arg(c.table)
                           .arg(kPx)
                           .arg(q(patient), date));
    }
    // Stores a complete signed row: the same pad picture as both signatures, the default sign date
    // and every typed field value.
    void storeSigned(const FormCase &c) {
        const QString png = encodeSignatureText(padPicture());
        storeRow(c, png, png);
        for (const auto &[column, text] : c.fill) // the fields as a save stores them
            _db->admin(QStringLiteral("UPDATE %1 SET %2 = '%3'").arg(c.table, column, text));
    }

    // Shared data function: one row per registry entry, named by its form name, so each
    // data-driven test runs once per form.
    static void forms() { // every form of the registry
        QTest::addColumn<Which>("which");
        for (const FormRow &row : recordForms())
            QTest::addRow("%s", qPrintable(row.name)) << row.form;
    }

    // Types into a field as the staff do (a line or a box, by its name).
    void type(const QString &column, const QString &text) {
        // Fields are found by the object name "field_" plus the column; the name decides whether
        // it is a line or a box.
        const QString name = QStringLiteral("field_") + column;
        if (auto *line = _page->findChild<QLineEdit *>(name)) {
            line->setFocus();
            // Selecting all first makes the typed text replace anything already there instead of
            // adding to it.
            line->selectAll();
            QTest::keyClicks(line, text);
        } else if (auto *box = _page->findChild<QPlainTextEdit *>(name)) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
        } else {
            // QFAIL records the failure and returns from this helper.
            QFAIL(qPrintable(QStringLiteral("no field ") + column));
        }
    }
    // Types the case's fields in their listed order.
    void fill(const FormCase &c) {
        for (const auto &[column, text] : c.fill)
            type(column, text);
    }

private slots:
    // Fonts are loaded before any page or PDF is made. The shared MySQLService is pointed at the
    // test database so the forms' own queries reach it. Documents are written under the temporary
    // directory.
    void initTestCase() {
        fonts::load();
        _db = std::make_unique<test::TestDatabase>(QStringLiteral("forms"));
        MySQLService::instance().setSettings(_db->settings());
        mail::setDocumentFolder(_out.filePath(QStringLiteral("documents")));
    }
    // Runs before every test function and every data row, so each one starts with empty form
    // tables.
    void init() {
        for (const FormRow &row : recordForms())
            _db->admin(QStringLiteral("DELETE FROM %1").arg(row.describe().table));
        // A launch that started and exited with 0; sendFailures overrides it when it needs another
        // outcome.
        _launchOutcome = mail::LaunchOutcome{true, 0, false, {}};
        // Launches are appended to _launches and answered with _launchOutcome instead of starting
        // a real program.
        test::recordLaunches(&_launches, &_launchOutcome);
    }
    // Deletes the page, then delivers the pending deleteLater calls so no widget of this test
    // outlives it. It also restores the default launcher and document font path so one test's
    // overrides cannot leak into the next.
    void cleanup() {
        _page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mail::setLauncher({});
        SignedFormState::setDocumentFontPath({});
    }
    // The page goes before the database it may still be using.
    void cleanupTestCase() {
        _page.reset();
        _db.reset();
    }

    // No row: pads, today's date and "Save"; the checks in order; a save stores
    // one row, shows its message and, after the reload, locks the form.
    void unsignedSaveLock_data() { forms(); }
    // A form added by a row opens from one place and names its own files: no
    // two rows share a form, a name, a menu key or a place in a menu.
    void registryRowsStandApart() {
        // Each mark carries its kind as a prefix, so a form whose name equals another row's key is
        // not counted as a repeat.
        QSet<QString> seen;
        for (const FormRow &row : recordForms()) {
            // A menu place is the dental flag, the menu and the position within it, taken
            // together.
            const QString place = QStringLiteral("place %1/%2/%3").arg(row.dental).arg(int(row.menu)).arg(row.place);
            for (const QString &mark : {QStringLiteral("form ") + row.form, QStringLiteral("name ") + row.name,
                                        QStringLiteral("key ") + row.key, place}) {
                // On a repeat, the failure message names the row and the mark it shares.
                QVERIFY2(!seen.contains(mark), qPrintable(row.name + QStringLiteral(": ") + mark));
                seen.insert(mark);
            }
        }
    }

    // Runs once per registry form from an empty table: the refusals first, then one save and the
    // locked state after the reload.
    void unsignedSaveLock() {
        QFETCH(Which, which);
        const FormCase c = caseOf(which);
        open(which);
        // Unsigned: only Save is offered.
        QVERIFY(shown("saveButton"));
        QVERIFY(!shown("sendButton"));
        QVERIFY(_page->patientPad());
        // The dentist pad exists exactly for the two-signature forms.
        QCOMPARE(bool(_page->dentistPad()), c.two);
        // With no row, the date label shows today, formatted the way the form formats sign dates.
        QCOMPARE(child<QLabel>("signDateText")->text(), signed_form::formatSignDate(QDateTime::currentDateTime()));
        // Two-signature forms and one-signature forms refuse with different texts.
        const QString padMessage = c.two ? "Please affix all required signatures" : "Patient signature is required";
        // The fields are typed first, so each refusal below is caused by the pads alone.
        fill(c);

        // Empty, signed then cleared, and (two signatures) only one pad signed.
        child<QPushButton>("saveButton")->click();
        QCOMPARE(bar(), padMessage);
        sign(_page->patientPad());
        // Signing and then clearing must count as empty again.
        child<QToolButton>("clearPatientPad")->click();
        QVERIFY(_page->patientPad()->isEmpty());
        child<QPushButton>("saveButton")->click();
        QCOMPARE(bar(), padMessage);
        sign(_page->patientPad());
        if (c.two) {
            // The bar is overwritten first, so the comparison proves this refusal wrote its
            // message again instead of leaving the earlier one.
            showMessageBar(_page.get(), QStringLiteral("-"));
            child<QPushButton>("saveButton")->click();
            QCOMPARE(bar(), padMessage);
            QVERIFY(!_page->patientPad()->isEmpty()); // the strokes stay
            // Now both pads are signed, so the next save is complete.
            sign(_page->dentistPad(), 60);
        }
        // None of the refusals stored anything.
        QCOMPARE(rows(c.table), 0);

        // Pressed twice at once: one row.
        _page->pressSave();
        _page->pressSave();
        QTRY_COMPARE(bar(), c.saved);
        // After the save the form reloads and must come back signed and not loading.
        QTRY_VERIFY_WITH_TIMEOUT(!_page->formState().isLoading && _page->formState().isSigned, 20000);
        QCOMPARE(rows(c.table), 1);
        // The stored sign date is today, in the column's yyyy-MM-dd text form.
        QCOMPARE(_db->adminValue(QStringLiteral("SELECT signDate FROM %1").arg(c.table)),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // The signature column holds the picture as a bracketed list of byte values, which starts
        // with this fixed prefix.
        QVERIFY(_db->adminValue(QStringLiteral("SELECT pxSignature FROM %1").arg(c.table))
                    .startsWith(QStringLiteral("[137, 80, 78, 71, 13, 10, 26, 10")));
        if (c.two)
            QVERIFY(
                _db->adminValue(QStringLiteral("SELECT dentistSignature FROM %1").arg(c.table)).startsWith("[137, 80"));
        // Locked: Send replaces Save, the pads are gone and the stored picture shows in their
        // place.
        QVERIFY(shown("sendButton"));
        QVERIFY(!shown("saveButton"));
        QVERIFY(!_page->patientPad() && !_page->dentistPad());
        QVERIFY(!shown("clearPatientPad"));
        QVERIFY(shown("patientSignature"));
        // Each typed value is stored exactly as typed, and its field ignores the mouse.
        for (const auto &[column, text] : c.fill) { // stored as typed, shown locked
            QCOMPARE(_db->adminValue(QStringLiteral("SELECT %1 FROM %2").arg(column, c.table)), text);
            QWidget *field = child<QWidget>(qPrintable(QStringLiteral("field_") + column));
            QVERIFY(field && field->testAttribute(Qt::WA_TransparentForMouseEvents));
        }

        // Reopened: locked at once.
        open(which);
        QVERIFY(_page->formState().isSigned);
        QVERIFY(shown("sendButton"));
        QCOMPARE(child<QLabel>("signDateText")->text(), signed_form::formatSignDate(QDateTime::currentDateTime()));
    }

    // Every pad says, before SAVE refuses, that a signature is needed: on the
    // pad while it is empty, and to a screen reader in its name (its caption)
    // and description. A pointer draws on it, so the keyboard passes it by.
    void padsSayASignatureIsNeeded_data() { forms(); }
    // Checks both pads' names, descriptions, hint drawing and keyboard focus for every form.
    void padsSayASignatureIsNeeded() {
        QFETCH(Which, which);
        const FormCase c = caseOf(which);
        open(which);
        // The window must be active for focus and Tab navigation to work.
        _page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_page.get()));
        QList<SignaturePad *> pads{_page->patientPad()};
        if (c.two)
            pads << _page->dentistPad();
        for (SignaturePad *pad : pads) {
            QVERIFY(pad);
            // The pad's accessible name is its caption, which ends in "Signature".
            QVERIFY2(pad->accessibleName().endsWith(QStringLiteral("Signature")), qPrintable(pad->accessibleName()));
            QVERIFY(pad->accessibleDescription().startsWith(SignaturePad::neededText()));
            QCOMPARE(pad->focusPolicy(), Qt::NoFocus);
            // The words at the pad's top, gone once it is signed.
            const QRect words(0, 0, pad->width(), 24);
            const QImage empty = pad->grab(words).toImage();
            sign(pad);
            const QImage signedPad = pad->grab(words).toImage();
            QVERIFY(empty != signedPad);
            pad->clear();
            QCOMPARE(pad->grab(words).toImage(), empty);
        }
        // From the back button, Tab is pressed a fixed number of times and every widget that takes
        // focus is recorded. Save must be reached and neither pad ever.
        QSet<QWidget *> reached;
        child<QToolButton>("backButton")->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 80; ++i) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            reached.insert(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QVERIFY(reached.contains(child<QWidget>("saveButton")));
        for (SignaturePad *pad : pads)
            QVERIFY(!reached.contains(pad));
    }

    // A stored row: its pictures and date; the send button hands the PDF to the
    // mail program, addressed to the patient; poppler reads it back.
    void sendsThePdf_data() { forms(); }
    // Checks the sending of a stored row for every form: the recorded launch, then the PDF's
    // pages, ordered anchors, fonts and margins.
    void sendsThePdf() {
        QFETCH(Which, which);
        const FormCase c = caseOf(which);
        // The row is stored before the page opens, so the form loads it signed.
        storeSigned(c);
        open(which);
        // The label shows the stored date, not today's.
        QCOMPARE(child<QLabel>("signDateText")->text(), QStringLiteral("Mar 05, 2026"));
        QVERIFY(shown("patientSignature"));
        QVERIFY(shown("sendButton"));
        child<QToolButton>("sendButton")->click();
        // The launch is recorded, not run, so its arguments can be read back.
        QTRY_COMPARE(_launches.size(), 1);
        const QStringList call = _launches.first();
        // Argument order: program, --attach, file path, patient address. The file name ends in " -
        // " plus the patient name and ".pdf".
        QCOMPARE(call.value(0), QStringLiteral("xdg-email"));
        QCOMPARE(call.value(1), QStringLiteral("--attach"));
        QCOMPARE(call.value(3), QStringLiteral("ana.cruz@mail.com"));
        QVERIFY(call.value(2).endsWith(QStringLiteral(" - Ana Cruz.pdf")));

        // Reads the attached file from the path the form handed over.
        const PdfReader pdf(call.value(2));
        // A fixed document has its pages; a flow runs on as far as it needs,
        // so its anchors are looked for across all its pages.
        if (c.pages)
            QCOMPARE(pdf.pageCount(), c.pages);
        else
            QVERIFY(pdf.pageCount() >= 1);
        // For a flowing form, c.anchors holds one list, so this loop runs once against the whole
        // text.
        for (int p = 0; p < c.anchors.size(); ++p) {
            const QString text = c.pages ? pdf.pageText(p + 1) : pdf.text();
            int at = 0;
            for (const QString &anchor : c.anchors[p]) {
                const int found = text.indexOf(anchor, at);
                QVERIFY2(found >= 0, qPrintable(QStringLiteral("page %1 lacks \"%2\" (after %3): %4")
                                                    .arg(p + 1)
                                                    .arg(anchor)
                                                    .arg(at)
                                                    .arg(text)));
                // The search goes on from the start of the last match, not its end, so two anchors
                // may begin at the same place but never out of order.
                at = found;
            }
        }
        // This document has no patient value, so the patient's name must not appear anywhere in
        // it.
        if (which == QStringLiteral("InformedConsent"))
            QVERIFY(!pdf.text().contains(QStringLiteral("Ana Cruz"))); // no patient value in that document
        // The fixed documents and the prosthesis's title print bold headings;
        // the flowing ones print nothing bold.
        QStringList faces = pdf.fontNames();
        // Sorted so the order in which the faces were embedded does not matter.
        faces.sort();
        // Fixed documents use both faces; flowing ones use only the regular face.
        const QStringList expectedFaces =
            c.pages ? QStringList{"Poppins-Bold", "Poppins-Regular"} : QStringList{"Poppins-Regular"};
        QCOMPARE(faces, expectedFaces);
        // Every word's box must lie within the page less its layout's margin, with one point of
        // slack on each side.
        const double margin = c.pages ? pdf::kFixedMargin : pdf::kFlowMargin;
        for (const auto &w : pdf.words())
            QVERIFY2(w.box.left() >= margin - 1 && w.box.right() <= pdf::kPageWidth - margin + 1 &&
                         w.box.top() >= margin - 1 && w.box.bottom() <= pdf::kPageHeight - margin + 1,
                     qPrintable(w.text));
        // A successful send leaves the message bar empty.
        QCOMPARE(bar(), QString()); // nothing to report
    }

    // The send step's failures, each with its message; nothing is sent.
    void sendFailures_data() {
        // The text "null" counts as no address.
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("exitCode"); // of the mail program; -1: it is missing
        QTest::addColumn<bool>("badFont");
        QTest::addColumn<QString>("message");
        // How many launches are expected: none when the form refuses before launching (a bad
        // address or an unreadable font), one when the launch was attempted.
        QTest::addColumn<int>("launches");
        QTest::addRow("no address") << "null" << 0 << false << "Patient's e-mail is invalid." << 0;
        QTest::addRow("address with line break") << "a@b.co\n" << 0 << false << "Patient's e-mail is invalid." << 0;
        QTest::addRow("no mail program") << "a@b.co" << -1 << false
                                         << "Error. Please make sure email app is set up and logged in." << 1;
        QTest::addRow("no client (exit 3)")
            << "a@b.co" << 3 << false << "Error. Please make sure email app is set up and logged in." << 1;
        QTest::addRow("mail program failed") << "a@b.co" << 4 << false << "An error has occurred." << 1;
        QTest::addRow("font unreadable") << "a@b.co" << 0 << true << "An error has occurred." << 0;
    }
    // Each row opens a signed warranty form under one failure condition and checks the message and
    // the launch count.
    void sendFailures() {
        QFETCH(QString, email);
        QFETCH(int, exitCode);
        QFETCH(bool, badFont);
        QFETCH(QString, message);
        QFETCH(int, launches);
        storeSigned(caseOf(QStringLiteral("WarrantyForm")));
        // A negative code in the data stands for a program that never started, and so has no exit
        // code.
        _launchOutcome.started = exitCode >= 0;
        _launchOutcome.exitCode = exitCode >= 0 ? std::optional<int>(exitCode) : std::nullopt;
        if (badFont)
            SignedFormState::setDocumentFontPath(_out.filePath(QStringLiteral("missing.ttf")));
        open(QStringLiteral("WarrantyForm"), patient(email));
        _page->pressSend();
        QTRY_COMPARE(bar(), message);
        QCOMPARE(_launches.size(), launches);
        // A failed send leaves the form signed and still offering Send.
        QVERIFY(_page->formState().isSigned); // nothing else changes
        QVERIFY(shown("sendButton"));
    }

    // Two-signature forms locked by the patient's signature alone: the dentist
    // pad stays, and the document cannot be made without it.
    void patientSignatureOnly_data() {
        QTest::addColumn<Which>("which");
        QTest::addRow("informed consent") << QStringLiteral("InformedConsent");
        QTest::addRow("braces removal") << QStringLiteral("BracesRemovalForm");
    }
    // The dentist column is NULL. The form still counts as signed, but it keeps the dentist pad
    // and its clear button, and sending fails before any launch.
    void patientSignatureOnly() {
        QFETCH(Which, which);
        storeRow(caseOf(which), encodeSignatureText(padPicture()), std::nullopt);
        open(which);
        QVERIFY(_page->formState().isSigned);
        QVERIFY(shown("sendButton"));
        QVERIFY(_page->dentistPad());
        QVERIFY(shown("clearDentistPad"));
        _page->pressSend();
        QTRY_COMPARE(bar(), QStringLiteral("An error has occurred."));
        QCOMPARE(_launches.size(), 0);
    }

    // A load that fails says so and offers no "Save": a form that could not be
    // read is never signed over.
    void loadFailures_data() {
        // Four forms, each with four stored values that cannot be loaded.
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("stored"); // empty: the SELECT fails
        for (auto [w, name] : {std::pair{QStringLiteral("InformedConsent"), "informed consent"},
                               {QStringLiteral("BracesRemovalForm"), "braces removal"},
                               {QStringLiteral("WarrantyForm"), "warranty"},
                               {QStringLiteral("ReplacementForm"), "replacement"}}) {
            // An empty list, a list with a non-number and numbers that form no picture all fail to
            // decode.
            QTest::addRow("%s, empty list", name) << w << "[]";
            QTest::addRow("%s, not a number", name) << w << "[137, 80, x]";
            QTest::addRow("%s, numbers but no picture", name) << w << "[1, 2, 3]";
            // The empty stored value stands for a SELECT that errors.
            QTest::addRow("%s, failing select", name) << w << "";
        }
    }
    // Checks that a failed load offers neither Save nor Send and that a later save stores nothing.
    void loadFailures() {
        QFETCH(Which, which);
        QFETCH(QString, stored);
        const FormCase c = caseOf(which);
        // The table is renamed away so the load's SELECT fails. open() waits for the load to
        // finish before the rename back.
        if (stored.isEmpty())
            _db->admin(QStringLiteral("RENAME TABLE %1 TO %1_gone").arg(c.table));
        else
            storeRow(c, stored, encodeSignatureText(padPicture()));
        open(which);
        if (stored.isEmpty())
            _db->admin(QStringLiteral("RENAME TABLE %1_gone TO %1").arg(c.table));
        QTRY_COMPARE(bar(), QStringLiteral("An error has occurred"));
        QVERIFY(_page->formState().loadFailed);
        QVERIFY(!shown("saveButton"));
        QVERIFY(!shown("sendButton"));
        QVERIFY(!_page->formState().isSigned);
        QVERIFY(child<QLabel>("signDateText")); // the body shows, with today's date
        // Pressing Save after a failed load must store nothing: the count stays 0, or 1 for the
        // bad row stored above.
        _page->pressSave();
        QCOMPARE(rows(c.table), stored.isEmpty() ? 0 : 1);
    }

    // A signed row is preferred over a stray unsigned one, whatever their order.
    void signedRowWins() {
        // An unsigned row with an earlier date is inserted before the signed one, so the signed
        // row is picked even though it is not first.
        const FormCase c = caseOf(QStringLiteral("WarrantyForm"));
        storeRow(c, std::nullopt, std::nullopt, QStringLiteral("'2026-01-01'"));
        storeSigned(c);
        open(QStringLiteral("WarrantyForm"));
        QVERIFY(_page->formState().isSigned);
        QCOMPARE(child<QLabel>("signDateText")->text(), QStringLiteral("Mar 05, 2026"));
    }

    // An unsigned row shows as unsigned (its date kept); saving adds the signed row.
    void unsignedRowThenSave() {
        // A row with no signatures and no date loads as unsigned.
        const FormCase c = caseOf(QStringLiteral("ReplacementForm"));
        storeRow(c, std::nullopt, std::nullopt, QStringLiteral("NULL"));
        open(QStringLiteral("ReplacementForm"));
        QVERIFY(!_page->formState().isSigned);
        QVERIFY(shown("saveButton"));
        sign(_page->patientPad());
        _page->pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(_page->formState().isSigned && !_page->formState().isLoading, 20000);
        // The save inserts a new signed row and leaves the unsigned one in place, making two.
        QCOMPARE(rows(c.table), 2);
    }

    // A second signed row is refused by the database, even when another
    // station signed while this form was open; the form then shows that row.
    void secondSignedRowRefused_data() {
        // The warranty form has a specific duplicate message; the informed consent shows its
        // single failure text for every save error.
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("message");
        QTest::addRow("warranty") << QStringLiteral("WarrantyForm")
                                  << "This form has already been signed for this patient.";
        QTest::addRow("informed consent") << QStringLiteral("InformedConsent") << "An error has occurred";
    }
    // The signed row is written behind the open form. The database refuses the form's own save,
    // and the form reloads and shows the stored row.
    void secondSignedRowRefused() {
        QFETCH(Which, which);
        QFETCH(QString, message);
        const FormCase c = caseOf(which);
        open(which);
        fill(c);
        storeSigned(c);
        sign(_page->patientPad());
        if (c.two)
            sign(_page->dentistPad());
        _page->pressSave();
        QTRY_COMPARE(bar(), message);
        QTRY_VERIFY_WITH_TIMEOUT(_page->formState().isSigned && !_page->formState().isLoading, 20000);
        // Still only the row written behind the form.
        QCOMPARE(rows(c.table), 1);
        QVERIFY(shown("sendButton"));
    }

    // Too long for its column: a signature column gives the signature message
    // (or the form's one failure text); the form stays unsigned, pads empty.
    void tooLongSignature_data() { forms(); }
    // Shrinks the patient signature column to 40 characters so no pad picture fits, then restores
    // MEDIUMTEXT once the message has shown.
    void tooLongSignature() {
        QFETCH(Which, which);
        const FormCase c = caseOf(which);
        _db->admin(QStringLiteral("ALTER TABLE %1 MODIFY pxSignature VARCHAR(40) NULL").arg(c.table));
        open(which);
        fill(c);
        sign(_page->patientPad());
        if (c.two)
            sign(_page->dentistPad());
        _page->pressSave();
        QTRY_COMPARE(bar(),
                     c.anyFailure.value_or(QStringLiteral("Signature is too large. Please sign in a smaller scale.")));
        _db->admin(QStringLiteral("ALTER TABLE %1 MODIFY pxSignature MEDIUMTEXT NULL").arg(c.table));
        QCOMPARE(rows(c.table), 0);
        QVERIFY(!_page->formState().isLoading);
        QVERIFY(shown("saveButton"));
        // A failed save clears the pads, so they must be signed again.
        QVERIFY(_page->patientPad()->isEmpty());
        if (c.two)
            QVERIFY(_page->dentistPad()->isEmpty());
        // The typed fields keep their values through the failure.
        for (const auto &[column, text] : c.fill) // the fields keep what was typed
            QCOMPARE(_page->formState().fieldValue(column), text);
        // Signed again, the next press stores it.
        sign(_page->patientPad());
        if (c.two)
            sign(_page->dentistPad());
        // With the column restored, the same state saves normally.
        _page->pressSave();
        QTRY_COMPARE(bar(), c.saved);
    }

    // A field too long for its column names the field; other errors show the
    // shared text, never the server's words.
    void otherSaveFailures() {
        // Drives SignedFormState directly with no page, using a warranty description extended by a
        // "note" field in a five-character column.
        signed_form::Description d = recordForm(QStringLiteral("WarrantyForm")).describe();
        d.fields.append({QStringLiteral("note"), QStringLiteral("note"), QStringLiteral("Remarks")});
        _db->admin(QStringLiteral("ALTER TABLE opticalWarrantyForm ADD note VARCHAR(5) NULL"));
        // Every message the state sends, with its font.
        QList<QPair<QString, signed_form::MessageFont>> messages;
        {
            SignedFormState state(d, patient());
            connect(&state, &SignedFormState::message, this, [&](const QString &t, signed_form::MessageFont f) {
                messages.append({t, f});
            });
            // test::await waits for the returned operation to finish.
            test::await(state.load());
            // Twelve characters into a five-character column.
            state.setFieldValue(QStringLiteral("note"), QStringLiteral("far too long"));
            // Saved with a patient picture and no dentist picture.
            test::await(state.save(padPicture(), std::nullopt));
            QCOMPARE(messages.last().first, QStringLiteral("The text of \"Remarks\" is too long."));
            QCOMPARE(messages.last().second, signed_form::MessageFont::Default);
            // After the failure the state is unsigned, not loading and can save again.
            QVERIFY(!state.isSigned && !state.isLoading && state.canSave());

            // With the column gone the save fails for another reason. The server's warning is
            // expected in the log, but the user sees only the shared text.
            _db->admin(QStringLiteral("ALTER TABLE opticalWarrantyForm DROP COLUMN note"));
            state.setFieldValue(QStringLiteral("note"), QStringLiteral("ok"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be saved: Unknown column 'note'"));
            test::await(state.save(padPicture(), std::nullopt));
            QCOMPARE(messages.last().first, QStringLiteral("An error has occurred"));
        }
        // Neither save stored a row.
        QCOMPARE(rows(QStringLiteral("opticalWarrantyForm")), 0);
    }

    // The screen is built once: a failed save and a save with its reload
    // change the same widgets in place (the field keeps its object and what
    // was typed; the pad gives way to the stored picture).
    void changesInPlace() {
        // Keeps pointers to the content and the cost field so later comparisons can prove they are
        // the same objects.
        open(QStringLiteral("ProsthesisForm"));
        QWidget *content = child<QWidget>("formContent");
        auto *cost = child<QLineEdit>("field_packageCost");
        type(QStringLiteral("packageCost"), QStringLiteral("4500"));
        sign(_page->patientPad());
        // Renaming the column makes the save fail; it is renamed back once the message has shown.
        _db->admin(QStringLiteral("ALTER TABLE prosthesisForm RENAME COLUMN packageCost TO packageCost_gone"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be saved"));
        _page->pressSave();
        QTRY_COMPARE(bar(), QStringLiteral("An error has occurred"));
        _db->admin(QStringLiteral("ALTER TABLE prosthesisForm RENAME COLUMN packageCost_gone TO packageCost"));
        QCOMPARE(child<QWidget>("formContent"), content);
        QCOMPARE(child<QLineEdit>("field_packageCost"), cost);
        QCOMPARE(cost->text(), QStringLiteral("4500"));
        // The failed save cleared the pad but left the clear button shown.
        QVERIFY(_page->patientPad()->isEmpty()); // the strokes went with the failed save
        QVERIFY(shown("clearPatientPad"));

        // The second save succeeds and reloads, and the same widgets turn read-only in place.
        sign(_page->patientPad());
        _page->pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(_page->formState().isSigned && !_page->formState().isLoading, 20000);
        QCOMPARE(child<QWidget>("formContent"), content);
        QCOMPARE(child<QLineEdit>("field_packageCost"), cost);
        QVERIFY(cost->isReadOnly() && cost->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(shown("patientSignature") && !shown("patientPad") && !shown("clearPatientPad"));
    }

    // Escape on a signed form does what the back arrow does: the form leaves,
    // so that the next key does not send its PDF again.
    void escapeLeavesASignedForm() {
        // The row is stored first, so the form opens signed.
        storeSigned(caseOf(QStringLiteral("ProsthesisForm")));
        open(QStringLiteral("ProsthesisForm"));
        QVERIFY(_page->formState().isSigned);
        _page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_page.get()));
        QWidget *focused = QApplication::focusWidget();
        // The key goes to the focused widget, or to the page when nothing has focus.
        QTest::keyClick(focused ? focused : _page.get(), Qt::Key_Escape);
        QTRY_VERIFY(!_page->isVisible());
    }

    // Closed while its load or its save runs: nothing is shown and nothing that
    // is gone is touched; a save that reached the server stays stored.
    void closedWhileRunning() {
        // The page is destroyed right after creation while its load is still running.
        // finishStatements then waits for the outstanding statements.
        storeSigned(caseOf(QStringLiteral("BracesRemovalForm")));
        _page.reset(makeForm(QStringLiteral("BracesRemovalForm"), patient()));
        _page.reset(); // the load is still running
        test::finishStatements();

        // Makes sure the count below starts at zero.
        _db->admin(QStringLiteral("DELETE FROM opticalWarrantyForm"));
        open(QStringLiteral("WarrantyForm"));
        sign(_page->patientPad());
        _page->pressSave();
        // The save is in flight when the page is destroyed.
        QVERIFY(_page->formState().isLoading);
        _page.reset();
        // The row still arrives, so a save that reached the server is kept.
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("opticalWarrantyForm")), 1, 10000);
        test::finishStatements();
    }

    // The optical forms read and write by the optical patient's number only.
    void opticalNumberOnly() {
        // The signed row is stored for a dental form under the same number; the warranty form must
        // still open unsigned.
        storeSigned(caseOf(QStringLiteral("InformedConsent"))); // a dental patient with the same number
        open(QStringLiteral("WarrantyForm"));
        QVERIFY(!_page->formState().isSigned);
        QVERIFY(shown("saveButton"));
    }

    // A form made again paints its scroll bars with the very palette of the
    // last one (a style keeps their pictures under the palette's identity, so
    // a new palette per opening kept new pictures each time), in the page's
    // own colours.
    void reopenedScrollBarsSharePalette_data() { forms(); }
    // Collects the vertical and horizontal bars of every scroll area on the page.
    void reopenedScrollBarsSharePalette() {
        QFETCH(Which, which);
        auto bars = [this] {
            QList<QScrollBar *> found;
            for (auto *area : _page->findChildren<QAbstractScrollArea *>())
                found << area->verticalScrollBar() << area->horizontalScrollBar();
            return found;
        };
        open(which);
        QList<qint64> keys;
        for (QScrollBar *b : bars()) {
            keys << b->palette().cacheKey();
            // The bars paint a white window with the application's button colour.
            QCOMPARE(b->palette().color(QPalette::Window), QColor(Qt::white));
            QCOMPARE(b->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
        }
        // At least one bar exists, so the comparison below checks something.
        QVERIFY(!keys.isEmpty());
        open(which);
        QList<qint64> again;
        for (QScrollBar *b : bars())
            again << b->palette().cacheKey();
        // The second opening's bars carry the same palette cache keys, in the same order.
        QCOMPARE(again, keys);
    }

    // A signed form opened again paints every widget with the very palette
    // objects of the last one, under the program's own palette (its accent,
    // set by hand, otherwise gives every new widget a palette of its own, and
    // the style keeps its pictures of a pressed back arrow or a text box's
    // scroll bar under the palette's identity).
    void reopenedSharesPalettes_data() { forms(); }
    void reopenedSharesPalettes() {
        QFETCH(Which, which);
        // The application theme is applied before the forms are built.
        App::applyTheme();
        storeSigned(caseOf(which));
        auto keys = [this] {
            // The page's palette key followed by every descendant's, in findChildren order.
            QList<qint64> k{_page->palette().cacheKey()};
            for (QWidget *w : _page->findChildren<QWidget *>())
                k << w->palette().cacheKey();
            return k;
        };
        open(which);
        const QList<qint64> first = keys();
        open(which);
        // The second opening yields the same keys as the first, in the same order.
        QCOMPARE(keys(), first);
        QCOMPARE(_page->palette().color(QPalette::Window), QColor(Qt::white));
    }

    // Texts from the one source: the braces form puts the name into its first
    // paragraph exactly as handed over, an empty name included.
    void nameInText() {
        // An empty name leaves nothing between "I, " and the comma.
        open(QStringLiteral("BracesRemovalForm"), FormPatient{QString(), QStringLiteral("a@b.co"), kPx, 0});
        bool found = false;
        for (QLabel *l : _page->findChildren<QLabel *>())
            found = found || l->text().startsWith(QStringLiteral("I, , knowingly and voluntarily request"));
        QVERIFY(found);
        // A name holding a placeholder and markup must appear literally: no substitution, and
        // plain text instead of rich text.
        open(QStringLiteral("ReplacementForm"),
             FormPatient{QStringLiteral("{pxName} <b>x</b>"), QStringLiteral("a@b.co"), kPx, 0});
        found = false;
        for (QLabel *l : _page->findChildren<QLabel *>())
            found = found || (l->text() == QStringLiteral("Name of Patient: {pxName} <b>x</b>") &&
                              l->textFormat() == Qt::PlainText);
        QVERIFY(found);
    }
};

// Creates the QApplication and runs the slots. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestSignedForms)
#include "test_signed_forms.moc"
