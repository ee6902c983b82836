// What each of the dental consents and the orthodontic contract does beyond the
// common signed form: its own checks and their order, its fields and filters,
// the texts that follow the typing, stored values that win over handed ones,
// and the documents read back with poppler.
#include "app/pages/view_record/record_form_screen.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "engine/infra/mail_handoff.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/ortho_contract_version.h"
#include "engine/model/signature_text.h"
#include "engine/pages/view_record/signed_form/form_departures.h"
#include "engine/pages/view_record/signed_form/signed_form_pdf.h"
#include "engine/utils/ui/fonts.h"
#include "tests/support/db_fixture.h"
#include "tests/support/launches.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/signatures.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using test::padPicture;
using test::PdfReader;
using test::sign;

class TestSignedFormDepartures : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> _db;
    std::unique_ptr<SignedFormPage> _page;
    QTemporaryDir _out;
    QList<QStringList> _launches;
    static constexpr int kPx = 9;

    FormPatient patient(int age = 30) const {
        return FormPatient{QStringLiteral("Ana Cruz"), QStringLiteral("ana.cruz@mail.com"), kPx, age};
    }
    SignedFormPage *open(const RecordForm &which, const FormPatient &p) {
        _page.reset(makeRecordForm(which, p));
        _page->resize(825, 750);
        _page->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!_page->formState().isLoading, 20000); }();
        return _page.get();
    }
    SignedFormPage *open(const RecordForm &which) { return open(which, patient()); }
    SignedFormState &contract() const { return _page->formState(); }
    // The contract shows the old wording.
    bool oldWording() const { return contract().texts().key == signed_form::kOldContractTexts; }

    template <class T>
    T *child(const QString &name) const {
        return _page->findChild<T *>(name);
    }
    bool shown(const QString &name) const {
        QWidget *w = child<QWidget>(name);
        return w && w->isVisible();
    }
    QString bar() const { return currentMessageBarText(_page.get()); }
    void clearBar() { showMessageBar(_page.get(), QStringLiteral("-")); }
    QString signature() const { return encodeSignatureText(padPicture()); }
    int rows(const QString &table) const {
        return _db->adminValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PatientID = %2").arg(table).arg(kPx))
            .toInt();
    }
    // Types into a line or a box as the staff do, after what it holds.
    void type(const QString &column, const QString &text) {
        const QString name = QStringLiteral("field_") + column;
        if (auto *line = child<QLineEdit>(name)) {
            line->setFocus();
            line->end(false);
            QTest::keyClicks(line, text);
        } else if (auto *box = child<QPlainTextEdit>(name)) {
            box->setFocus();
            box->moveCursor(QTextCursor::End);
            QTest::keyClicks(box, text);
        } else {
            QFAIL(qPrintable(QStringLiteral("no field ") + column));
        }
    }
    // The texts of the screen's labels, in order.
    QStringList labels() const {
        QStringList out;
        for (QLabel *l : _page->findChildren<QLabel *>())
            if (l->isVisible())
                out << l->text();
        return out;
    }
    bool hasLabel(const QString &text) const { return labels().contains(text); }
    bool hasLabelStarting(const QString &text) const {
        for (const QString &l : labels())
            if (l.startsWith(text))
                return true;
        return false;
    }
    bool hasLabelHolding(const QString &text) const {
        for (const QString &l : labels())
            if (l.contains(text))
                return true;
        return false;
    }

    // One step of a form's way to its save.
    struct Step {
        enum What { Save, Type, Paste, Clear, SignPatient, SignDentist, ClearPad, Label, LabelStarting, LabelHolding };
        What what;
        QString
            a{}; // Save: the message; Type, Paste, Clear: the column; ClearPad: "patient" or "dentist"; Label*: the text
        QString b{}; // Type, Paste: what is typed (or pasted) after what the field holds
    };
    static Step save(const char *message) { return {Step::Save, QString::fromUtf8(message)}; }
    static Step type(const char *column, const char *text) {
        return {Step::Type, QString::fromLatin1(column), QString::fromUtf8(text)};
    }
    static Step paste(const char *column, const QString &text) {
        return {Step::Paste, QString::fromLatin1(column), text};
    }
    static Step clear(const char *column) { return {Step::Clear, QString::fromLatin1(column)}; }
    static Step label(const char *text) { return {Step::Label, QString::fromUtf8(text)}; }
    static Step labelStarting(const char *text) { return {Step::LabelStarting, QString::fromUtf8(text)}; }
    static Step labelHolding(const char *text) { return {Step::LabelHolding, QString::fromUtf8(text)}; }

    // What a form does beyond the common signed form, from its opening to its document.
    struct Departure {
        const char *form;
        int age;
        QList<Step> steps;
        QString stored;      // a SELECT of what the save stored
        QString storedValue; // its one value
        QStringList pdf;     // texts of its document, in order
        QStringList pdfLacks{};
        QString saved = QStringLiteral("Form saved successfully!");
        void (TestSignedFormDepartures::*more)(const PdfReader *pdf) = nullptr;
    };
    static const QList<Departure> &departureCases() {
        const Step signPatient{Step::SignPatient};
        const Step signDentist{Step::SignDentist};
        const Step clearPatientPad{Step::ClearPad, QStringLiteral("patient")};
        const Step clearDentistPad{Step::ClearPad, QStringLiteral("dentist")};
        static const QList<Departure> cases{
            // The pad, then the dentist, then the four texts; the dentist's name
            // follows the typing; the screen's "Dr. : " is "Dr.: " in the document.
            {"RefusalForm",
             30,
             {label("Dr.  has recommended the following treatment to me:"), save("Patient signature is required"),
              signPatient, save("Please input dentist name"), type("dentistName", "  "),
              label("Dr.    has recommended the following treatment to me:"), type("dentistName", "Reyes"),
              label("Dr.   Reyes has recommended the following treatment to me:"), type("recommTreatment", "x"),
              type("treatmentPurpose", "x"), type("treatmentBenefits", "x"), save("Please input treatment details"),
              paste("treatmentRefuseRisks", QString(499, QLatin1Char('r')) + QStringLiteral("ST"))},
             "SELECT CONCAT(dentistName, '|', CHAR_LENGTH(treatmentRefuseRisks)) FROM refusalForm",
             "  Reyes|500", // the paste cut at 500
             {"Dr.: Reyes", "Dr. Reyes has recommended"},
             {"Dr. :"},
             QStringLiteral("Form saved successfully!"),
             &TestSignedFormDepartures::refusalSigned},
            // The signatures before the fee; the fee paragraph follows the typing;
            // the list marker differs between screen and document; the name stands
            // with the action slot under the title.
            {"EndodonticsForm",
             30,
             {label("Ana Cruz"), labelStarting("●\tA certain percentage of root canals"), type("fee", "1500"),
              label("The endodontic fee is PHP1500 and does not cover alloy, plastic restoration or crown."),
              signPatient, save("Please affix all required signatures"), clear("fee"), signDentist,
              save("Please input the fee amount"), type("fee", "80.")},
             "SELECT fee FROM endodonticsForm",
             "80.",
             {"Patient Name: Ana Cruz", "Fee: 80.", "• A certain percentage", "The endodontic fee is PHP80. and"},
             {"●"},
             QStringLiteral("Form saved successfully!"),
             &TestSignedFormDepartures::endodonticsSigned},
            // The signatures before the dentist's name; the name follows the typing;
            // the save stores the handed name and the shown age.
            {"SurgeryForm",
             41,
             {label("Age: 41"), label("Dr.  "), labelStarting("After careful oral examination"),
              type("dentistName", "Reyes"), signPatient, save("Please affix all required signatures"),
              clear("dentistName"), signDentist, save("Please enter dentist name"), type("dentistName", "M. Reyes"),
              labelHolding("Dr. M. Reyes has advised me that I require an extraction")},
             "SELECT CONCAT_WS('|', patientName, dentistName, age) FROM surgeryForm",
             "Ana Cruz|M. Reyes|41",
             {"Age: 41", "Dr. M. Reyes After careful", "Dr. M. Reyes has advised me"},
             {},
             QStringLiteral("Form saved successfully!"),
             &TestSignedFormDepartures::surgerySigned},
            // The pad before the cost; the cost stored and printed as typed.
            {"ProsthesisForm",
             30,
             {type("packageCost", "900"), save("Patient signature is required"), clear("packageCost"), signPatient,
              save("Please enter package cost"), type("packageCost", "4500.5")},
             "SELECT packageCost FROM prosthesisForm",
             "4500.5",
             {"Package Cost: 4500.5"},
             {},
             QStringLiteral("Form saved successfully!"),
             &TestSignedFormDepartures::prosthesisSigned},
            // The inputs are checked before the pads (blanks are not empty); each
            // clear button clears its own pad; the consent paragraph follows the
            // dentist's name; the document names no patient in its closing row.
            {"CosmeticForm",
             30,
             {save("Please fill up all fields"), type("dentistName", " "), save("Please fill up all fields"),
              type("toothNumber", "upper front"), save("Please affix all required signatures"),
              labelStarting("I have been given the opportunity"),
              labelHolding("authorize Dr.   and/or his/her associates"), signPatient, signDentist, clearDentistPad,
              clearPatientPad, signPatient, save("Please affix all required signatures"), signDentist},
             "SELECT CONCAT(dentistName, '|', toothNumber) FROM cosmeticForm",
             " |upper front",
             {"authorize Dr. and/or"},
             {"Patient Name"}},
            // Four empty inputs store four empty texts; the success text is the contract's own.
            {"OrthodonticContract",
             30,
             {save("Patient signature is required"), signPatient},
             "SELECT CONCAT('[', totalPackage, downpayment, monthly, treatmentTime, ']') FROM orthoContract",
             "[]",
             {},
             {},
             QStringLiteral("Contract saved successfully!"),
             &TestSignedFormDepartures::contractSigned},
        };
        return cases;
    }

    // Signed: no counters, and the boxes take no pointer.
    void refusalSigned(const PdfReader *) {
        QVERIFY(!shown("counter_recommTreatment"));
        QVERIFY(child<QWidget>("field_recommTreatment")->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // The saved fee shows; a row without a fee leaves what the field holds.
    void endodonticsSigned(const PdfReader *) {
        QCOMPARE(child<QLineEdit>("field_fee")->text(), QStringLiteral("80."));
        _db->admin("DELETE FROM endodonticsForm");
        _db->admin(QStringLiteral("INSERT INTO endodonticsForm (PatientID, signDate) VALUES (%1, NULL)").arg(kPx));
        SignedFormState state(recordForm(QStringLiteral("EndodonticsForm")).describe(), patient());
        state.setFieldValue("fee", "75");
        test::await(state.load());
        QVERIFY(!state.loadFailed && !state.isSigned);
        QCOMPARE(state.fieldValue("fee"), QStringLiteral("75"));
    }
    // A stored age wins over the handed one, NULL gives the handed one, and one
    // that is not a number fails the load.
    void surgerySigned(const PdfReader *) {
        open(QStringLiteral("SurgeryForm"), patient(42)); // grown older since: the stored age stays
        QVERIFY(hasLabel(QStringLiteral("Age: 41")));
        QCOMPARE(_page->formState().pxAge, 41);

        _db->admin("UPDATE surgeryForm SET age = NULL");
        open(QStringLiteral("SurgeryForm"), patient(42));
        QVERIFY(hasLabel(QStringLiteral("Age: 42")));

        _db->admin("ALTER TABLE surgeryForm MODIFY age VARCHAR(8) NULL");
        _db->admin("UPDATE surgeryForm SET age = 'ten'");
        open(QStringLiteral("SurgeryForm"), patient(42));
        _db->admin("UPDATE surgeryForm SET age = NULL");
        _db->admin("ALTER TABLE surgeryForm MODIFY age INT NULL");
        QTRY_COMPARE(bar(), QStringLiteral("An error has occurred"));
        QVERIFY(_page->formState().loadFailed);
    }
    // Every text of the document but the title and the signature caption at
    // 12 pt; a NULL cost prints its label alone.
    void prosthesisSigned(const PdfReader *pdf) {
        QCOMPARE(pdf->pageCount(), 2);
        const auto sizeOf = [&](const QString &word) {
            for (const auto &w : pdf->words())
                if (w.text == word)
                    return w.box.height();
            return 0.0;
        };
        const double body = sizeOf(QStringLiteral("Package"));
        const double caption = sizeOf(QStringLiteral("Patient's"));
        const double title = sizeOf(QStringLiteral("Prosthesis"));
        QVERIFY2(body > caption * 1.1 && title > body * 1.1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(title).arg(body).arg(caption)));
        QVERIFY(pdf->pageText(1).contains(QStringLiteral("Package Cost: 4500.5")));

        _db->admin("UPDATE prosthesisForm SET packageCost = NULL");
        open(QStringLiteral("ProsthesisForm"));
        QCOMPARE(child<QLineEdit>("field_packageCost")->text(), QString());
        const auto reread = sendAndRead();
        QVERIFY(reread);
        inOrder(reread->pageText(1), {QStringLiteral("Package Cost:"), QStringLiteral("1. This will include")});
        QVERIFY(!reread->pageText(1).contains(QStringLiteral("4500")));
    }
    void contractSigned(const PdfReader *) { QVERIFY(!oldWording()); }

    // Presses the send button and reads the document back.
    std::unique_ptr<PdfReader> sendAndRead() {
        _launches.clear();
        _page->pressSend();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(_launches.size(), 1, 20000); }();
        if (_launches.isEmpty())
            return nullptr;
        return std::make_unique<PdfReader>(_launches.first().value(2));
    }
    static void inOrder(const QString &text, const QStringList &anchors) {
        qsizetype at = 0;
        for (const QString &anchor : anchors) {
            const qsizetype found = text.indexOf(anchor, at);
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("lacks \"%1\": %2").arg(anchor, text)));
            at = found;
        }
    }

private slots:
    void initTestCase() {
        fonts::load();
        _db = std::make_unique<test::TestDatabase>(QStringLiteral("formdep"));
        MySQLService::instance().setSettings(_db->settings());
        mail::setDocumentFolder(_out.filePath(QStringLiteral("documents")));
    }
    void init() {
        for (const char *t : {"refusalForm", "endodonticsForm", "surgeryForm", "prosthesisForm", "cosmeticForm",
                              "orthoContract", "oldOrthoPxConsent"})
            _db->admin(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        test::recordLaunches(&_launches);
    }
    void cleanup() {
        _page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mail::setLauncher({});
    }
    void cleanupTestCase() {
        _page.reset();
        _db.reset();
    }

    // Each form's checks of "Save" in their order, with what the staff type,
    // sign and clear between them (texts that follow the typing included);
    // then the save, what it stored, and its document read back; then what
    // the form does beyond that (`more`, on the saved form and its document).
    void departures_data() {
        QTest::addColumn<QString>("form");
        for (const Departure &d : departureCases())
            QTest::addRow("%s", d.form) << QString::fromLatin1(d.form);
    }
    void departures() {
        QFETCH(QString, form);
        const Departure *d = nullptr;
        for (const Departure &c : departureCases())
            if (form == QLatin1String(c.form))
                d = &c;
        QVERIFY(d);
        const QString table = recordForm(form).describe().table;
        open(form, patient(d->age));
        for (qsizetype i = 0; i < d->steps.size(); ++i) {
            const Step &step = d->steps.at(i);
            const QString where = QStringLiteral("at step %1 \"%2\"").arg(i + 1).arg(step.a.left(60));
            switch (step.what) {
            case Step::Save:
                clearBar();
                _page->pressSave();
                QVERIFY2(bar() == step.a, qPrintable(where + QStringLiteral(": ") + bar()));
                break;
            case Step::Type: type(step.a, step.b); break;
            case Step::Paste: {
                auto *box = child<QPlainTextEdit>(QStringLiteral("field_") + step.a);
                box->setFocus();
                box->insertPlainText(step.b);
                break;
            }
            case Step::Clear: child<QLineEdit>(QStringLiteral("field_") + step.a)->clear(); break;
            case Step::SignPatient: sign(_page->patientPad()); break;
            case Step::SignDentist: sign(_page->dentistPad()); break;
            case Step::ClearPad: {
                const bool dentist = step.a == QLatin1String("dentist");
                SignaturePad *other = dentist ? _page->patientPad() : _page->dentistPad();
                const bool otherEmpty = !other || other->isEmpty();
                child<QToolButton>(dentist ? "clearDentistPad" : "clearPatientPad")->click();
                QVERIFY2((dentist ? _page->dentistPad() : _page->patientPad())->isEmpty(), qPrintable(where));
                // The other pad keeps its strokes.
                QVERIFY2((!other || other->isEmpty()) == otherEmpty, qPrintable(where));
                break;
            }
            case Step::Label: QVERIFY2(hasLabel(step.a), qPrintable(where)); break;
            case Step::LabelStarting: QVERIFY2(hasLabelStarting(step.a), qPrintable(where)); break;
            case Step::LabelHolding: QVERIFY2(hasLabelHolding(step.a), qPrintable(where)); break;
            }
        }
        QCOMPARE(rows(table), 0); // no check that failed stored anything
        _page->pressSave();
        QTRY_COMPARE(bar(), d->saved);
        QTRY_VERIFY_WITH_TIMEOUT(_page->formState().isSigned && !_page->formState().isLoading, 20000);
        QCOMPARE(_db->adminValue(d->stored), d->storedValue);
        std::unique_ptr<PdfReader> pdf;
        if (!d->pdf.isEmpty() || !d->pdfLacks.isEmpty()) {
            pdf = sendAndRead();
            QVERIFY(pdf);
            inOrder(pdf->text(), d->pdf);
            for (const QString &text : d->pdfLacks)
                QVERIFY2(!pdf->text().contains(text), qPrintable(text));
        }
        if (d->more)
            (this->*(d->more))(pdf.get());
    }

    // The refusal's boxes stop at 500 characters, typed or pasted, and count
    // them while unsigned.
    void refusalBoxesStopAtTheirLimit() {
        open(QStringLiteral("RefusalForm"));
        auto *risks = child<QPlainTextEdit>("field_treatmentRefuseRisks");
        risks->setFocus();
        risks->insertPlainText(QString(499, QLatin1Char('r')) + QStringLiteral("ST"));
        QCOMPARE(risks->toPlainText().size(), 500);
        QVERIFY(risks->toPlainText().endsWith(QLatin1String("rS")));
        QCOMPARE(child<QLabel>("counter_treatmentRefuseRisks")->text(), QStringLiteral("500/500"));
        QTest::keyClicks(risks, "z");
        QCOMPARE(risks->toPlainText().size(), 500);
        QCOMPARE(_page->formState().fieldValue("treatmentRefuseRisks").size(), 500);
        QCOMPARE(child<QLabel>("counter_treatmentRefuseRisks")->text(), QStringLiteral("500/500"));
    }

    // The money filter keeps the longest leading amount of what is typed key
    // by key; a paste (or a drop) that is not an amount as it stands, blanks
    // around it aside, is refused whole with a notice, never cut to another
    // number: "12.345" pasted is not 12.34.
    void moneyFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prefix"); // its longest leading amount
        QTest::addColumn<QString>("pasted"); // what a paste of the whole text into the empty field keeps
        QTest::addColumn<QString>("keyed");  // what typing it key by key keeps
        QTest::addRow("third decimal") << "12.345"
                                       << "12.34"
                                       << ""
                                       << "12.34";
        QTest::addRow("letter after digits") << "150a"
                                             << "150"
                                             << ""
                                             << "150";
        QTest::addRow("thousands comma") << "3,000"
                                         << "3"
                                         << ""
                                         << "3000";
        QTest::addRow("second point") << "1.2.3"
                                      << "1.2"
                                      << ""
                                      << "1.23";
        QTest::addRow("ends in a point") << "150."
                                         << "150."
                                         << "150."
                                         << "150.";
        QTest::addRow("one decimal") << "150.5"
                                     << "150.5"
                                     << "150.5"
                                     << "150.5";
        QTest::addRow("blanks around") << " 300 "
                                       << ""
                                       << "300"
                                       << "300";
        QTest::addRow("leading zeros") << "007"
                                       << "007"
                                       << "007"
                                       << "007";
        QTest::addRow("begins with a point") << ".5"
                                             << ""
                                             << ""
                                             << "5";
        QTest::addRow("begins with a letter") << "a12"
                                              << ""
                                              << ""
                                              << "12";
        QTest::addRow("other digits") << "١٢"
                                      << ""
                                      << ""
                                      << "";
    }
    void moneyFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, prefix);
        QFETCH(QString, pasted);
        QFETCH(QString, keyed);
        QCOMPARE(signed_form::moneyPrefix(typed), prefix);
        setNoticeDurationMs(300);
        const auto restore = qScopeGuard([] { setNoticeDurationMs(3000); });
        open(QStringLiteral("EndodonticsForm"));
        auto *fee = child<QLineEdit>("field_fee");
        fee->setFocus();
        QGuiApplication::clipboard()->setText(typed);
        QTest::keySequence(fee, QKeySequence::Paste);
        QCOMPARE(fee->text(), pasted);
        QCOMPARE(_page->formState().fieldValue("fee"), pasted);
        if (pasted.isEmpty() && !typed.trimmed().isEmpty()) {
            QTRY_COMPARE(currentNoticeText(_page.get()), pastedNotAnAmountText());
            QTRY_COMPARE(currentNoticeText(_page.get()), QString());
        }
        fee->clear();
        for (QChar c : typed) // key by key ("١٢" has no key of QTest's)
            fee->insert(QString(c));
        QCOMPARE(fee->text(), keyed);
        QCOMPARE(_page->formState().fieldValue("fee"), keyed);
    }

    // The version rule at its boundary, as a pure rule and through the
    // contract's screen and document.
    void contractVersion_data() {
        QTest::addColumn<QString>("stored"); // pxSignature, signDate; empty: no row
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<bool>("old");
        QTest::addRow("no row") << "" << false << false;
        QTest::addRow("unsigned row of 2025") << "NULL, '2025-06-01'" << false << false;
        QTest::addRow("signed 2026-01-05") << "SIG, '2026-01-05'" << true << true;
        QTest::addRow("signed 2026-01-06") << "SIG, '2026-01-06'" << true << false;
        QTest::addRow("signed, no date") << "SIG, NULL" << true << false; // judged by today
    }
    void contractVersion() {
        QFETCH(QString, stored);
        QFETCH(bool, isSigned);
        QFETCH(bool, old);
        if (!stored.isEmpty())
            _db->admin(
                QStringLiteral("INSERT INTO orthoContract (PatientID, pxSignature, signDate, totalPackage, "
                               "downpayment, monthly, treatmentTime) VALUES (%1, %2, '150', '150.5', '', 'two years')")
                    .arg(kPx)
                    .arg(QString(stored).replace(QLatin1String("SIG"),
                                                 QLatin1Char('\'') + signature() + QLatin1Char('\''))));
        open(QStringLiteral("OrthodonticContract"));
        QCOMPARE(contract().isSigned, isSigned);
        QCOMPARE(oldWording(), old);
        QCOMPARE(isOldContract(contract().isSigned, contract().signDate), old);
        QCOMPARE(hasLabel(QStringLiteral("I. Fees, Penalties, and Policies:")), old);
        QCOMPARE(hasLabel(QStringLiteral("A. TREATMENT PLAN AND FINANCIAL TERMS")), !old);
        QCOMPARE(child<QLabel>("headerName")->text(), QStringLiteral("Ana Cruz"));
        if (!isSigned) {
            QVERIFY(shown("saveButton"));
            return;
        }
        // Amounts as stored; an empty one prints its label alone.
        QCOMPARE(child<QLineEdit>("field_totalPackage")->text(), QStringLiteral("150"));
        QCOMPARE(child<QLineEdit>("field_downpayment")->text(), QStringLiteral("150.5"));
        const auto pdf = sendAndRead();
        QVERIFY(pdf);
        QCOMPARE(pdf->pageCount(), old ? 3 : 5);
        QStringList faces = pdf->fontNames();
        faces.sort();
        QCOMPARE(faces, (QStringList{QStringLiteral("Poppins-Bold"), QStringLiteral("Poppins-Regular")}));
        if (old) {
            inOrder(pdf->pageText(1),
                    {"ORTHODONTIC TREATMENT CONTRACT", "This is Velmora Dental and Optical",
                     "I. Fees, Penalties, and Policies:", "This contract states that the patient", "II.",
                     "Total Package: 150", "Downpayment: 150.5", "Payment per month:", "Est. treatment time: two years",
                     "III.", "All fees shall be kept confidential", "IV. General procedures",
                     "A. Filling (pasta) – may vary", "V. Exclusions:", "Panoramic x-ray (may be included depending",
                     "VI.", "The Center has the right to"});
            inOrder(pdf->pageText(2),
                    {"VII.", "The patient must advise the Center/dentist", "VIII.", "If a patient fails to come", "IX.",
                     "For loose brackets, P100/bracket (metal) or", "X.", "All minor patients (17 years old", "XI.",
                     "No refund of fees that have", "XII.", "The Center/Dentist will not be held", "XIII.",
                     "The Center/Dentist reserves the right to"});
            inOrder(pdf->pageText(3), {"I hereby affix my signature in", "Ana Cruz", "Patient Name",
                                       "Patient's Signature", "Jan 05, 2026", "Date"});
            QVERIFY(!pdf->text().contains(QStringLiteral("A. TREATMENT PLAN")));
        } else {
            QVERIFY(
                pdf->pageText(1).contains(QStringLiteral("Payment per Appointment: Estimated Duration: two years")));
            QVERIFY(pdf->pageText(5).contains(QStringLiteral("I certify that I have read")));
        }
        for (const auto &w : pdf->words())
            QVERIFY2(
                w.box.left() >= pdf::kFixedMargin - 1 && w.box.right() <= pdf::kPageWidth - pdf::kFixedMargin + 1 &&
                    w.box.top() >= pdf::kFixedMargin - 1 && w.box.bottom() <= pdf::kPageHeight - pdf::kFixedMargin + 1,
                qPrintable(w.text));
    }

    // The orthodontic informed consent applies exactly to an old contract;
    // otherwise it shows one line and offers nothing, without reading its own
    // table. A failed contract query never shows the consent.
    void orthoConsentGate_data() {
        QTest::addColumn<QString>("contract"); // pxSignature, signDate; empty: no row; "gone": the query fails
        QTest::addColumn<bool>("applies");
        QTest::addRow("no contract") << "" << false;
        QTest::addRow("unsigned contract of 2025") << "NULL, '2025-06-01'" << false;
        QTest::addRow("signed 2026-01-05") << "'[1]', '2026-01-05'" << true;
        QTest::addRow("signed 2026-01-06") << "'[1]', '2026-01-06'" << false;
        QTest::addRow("signed, no date") << "'[1]', NULL" << false;
        QTest::addRow("contract query fails") << "gone" << false;
    }
    void orthoConsentGate() {
        QFETCH(QString, contract);
        QFETCH(bool, applies);
        const bool gone = contract == QLatin1String("gone");
        if (gone)
            _db->admin("RENAME TABLE orthoContract TO orthoContract_gone");
        else if (!contract.isEmpty())
            _db->admin(QStringLiteral("INSERT INTO orthoContract (PatientID, pxSignature, signDate) VALUES (%1, %2)")
                           .arg(kPx)
                           .arg(contract));
        if (!applies && !gone) // were it read, the load would fail
            _db->admin("RENAME TABLE oldOrthoPxConsent TO oldOrthoPxConsent_gone");
        open(QStringLiteral("OldOrthoPxConsent"));
        if (gone)
            _db->admin("RENAME TABLE orthoContract_gone TO orthoContract");
        else if (!applies)
            _db->admin("RENAME TABLE oldOrthoPxConsent_gone TO oldOrthoPxConsent");
        QCOMPARE(_page->formState().applies, applies);
        QCOMPARE(shown("notApplicable"), !applies);
        QCOMPARE(bool(_page->patientPad()), applies);
        QCOMPARE(shown("saveButton"), applies);
        QVERIFY(!shown("sendButton"));
        QCOMPARE(child<QLabel>("headerName")->text(), QStringLiteral("Ana Cruz"));
        if (gone)
            QTRY_COMPARE(bar(), QStringLiteral("An error has occurred"));
        else
            QCOMPARE(bar(), QString());
        if (!applies) {
            QCOMPARE(child<QLabel>("notApplicable")->text(),
                     QStringLiteral("This form is not applicable for this patient."));
            _page->pressSave();
            _page->pressSend();
            QCOMPARE(rows("oldOrthoPxConsent"), 0);
            QVERIFY(_launches.isEmpty());
            return;
        }
        _page->pressSave();
        QCOMPARE(bar(), QStringLiteral("Patient signature is required"));
        const auto barFont = [this] { return _page->window()->findChild<QLabel *>("messageBarText")->font(); };
        QCOMPARE(barFont().family(), QStringLiteral("Montserrat"));
        QCOMPARE(barFont().weight(), QFont::Black);
        sign(_page->patientPad());
        _page->pressSave();
        QTRY_COMPARE(bar(), QStringLiteral("Form saved successfully!"));
        QVERIFY(barFont().weight() != QFont::Black);
        QTRY_VERIFY_WITH_TIMEOUT(_page->formState().isSigned && !_page->formState().isLoading, 20000);
        QVERIFY(shown("sendButton"));
        QCOMPARE(rows("oldOrthoPxConsent"), 1);
        open(QStringLiteral("OldOrthoPxConsent"),
             FormPatient{QStringLiteral("Ana Cruz"), QStringLiteral("ana.cruz@mail"), kPx, 30});
        QVERIFY(_page->formState().isSigned);
        _page->pressSend();
        QCOMPARE(bar(), QStringLiteral("Patient's e-mail is invalid."));
        QCOMPARE(barFont().weight(), QFont::Black);
        QVERIFY(_launches.isEmpty());
    }

    // The consent's texts are those of the contract's new wording.
    void orthoConsentSharesTheWording() {
        const auto contract = signed_form::Texts::load(recordForm(QStringLiteral("OrthodonticContract")).texts);
        const auto consent = signed_form::Texts::load(QStringLiteral("ortho_informed_consent"));
        QStringList shared;
        for (const auto &b : contract.blocks)
            if (b.id.startsWith(QLatin1Char('r')) && b.id.mid(1).toInt() >= 42)
                shared << b.text;
        QCOMPARE(shared.size(), 16);
        for (const QString &text : shared) {
            bool found = false;
            for (const auto &b : consent.blocks)
                found = found || b.text == text;
            QVERIFY2(found, qPrintable(text));
        }
    }
};

QTEST_MAIN(TestSignedFormDepartures)
#include "test_signed_form_departures.moc"
