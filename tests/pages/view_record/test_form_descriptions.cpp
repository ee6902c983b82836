// The signed forms' description files: every form of the registry reads, its
// texts and its description agree, and a description with a fault is refused
// with a message that names it.
#include "engine/pages/view_record/record_forms.h"

#include <QJsonDocument>
#include <QSet>
#include <QtTest>
#include <stdexcept>

using namespace velmora;
using namespace velmora::signed_form;

// Runs without a GUI application; everyEformReadsWhole checks each registry row in turn, and
// faultsAreRefused runs once for each row its _data table adds.
class TestFormDescriptions : public QObject {
    Q_OBJECT

private slots:
    // Every field has its block on the form and every field block its field;
    // the signature row stands on the screen once, with a patient signature
    // and, in forms of two signatures, the dentist's.
    void everyFormReadsWhole() {
        // Each row pairs a description, read by describe(), with a texts source that Texts::load
        // reads; the two must agree on fields and signatures.
        for (const FormRow &row : recordForms()) {
            Description d;
            try {
                d = row.describe();
            } catch (const std::exception &e) {
                // QFAIL ends this test function, so the checks below never see a half-read
                // Description. The form's name comes first so the failing row is known.
                QFAIL(qPrintable(row.form + QStringLiteral(": ") + QString::fromUtf8(e.what())));
            }
            const Texts texts = Texts::load(row.texts);
            // Sets drop duplicates, so a field shown by two blocks still matches its one described
            // field.
            QSet<QString> described, shown;
            for (const Field &f : d.fields)
                described.insert(f.column);
            int rows = 0;
            for (const TextBlock &b : texts.blocks) {
                if (b.kind == TextBlock::Kind::Field)
                    shown.insert(b.field);
                // The bool adds 1 per on-screen signatures block: one on-screen block plus one
                // off-screen block gives 1, two on-screen blocks give 2 and fail.
                rows += b.kind == TextBlock::Kind::Signatures && b.onScreen;
            }
            // Set equality checks both directions: a field with no block and a block with no field
            // both fail.
            QVERIFY2(described == shown, qPrintable(row.form));
            QVERIFY2(rows == 1, qPrintable(row.form));
            QVERIFY2(d.signatureRow.cells.contains(Cell::PatientSignature), qPrintable(row.form));
            // The dentist's cell must be there exactly when twoSignatures is set, and absent
            // otherwise.
            QCOMPARE(d.signatureRow.cells.contains(Cell::DentistSignature), d.twoSignatures);
            // ! binds to applies first: a form with applies set must carry notApplicable text, and
            // one without it must carry none.
            QVERIFY2(!d.applies == d.notApplicable.isEmpty(), qPrintable(row.form));
        }
    }

    void faultsAreRefused_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("named"); // what the message names
        // A valid signature row is appended to most samples, so each sample carries only the one
        // fault its row names.
        const QString row = QStringLiteral(R"("signatureRow": {"cells": ["patientSignature", "date"]})");
        QTest::addRow("no table") << "{" + row + "}"
                                  << "form.table is missing";
        // A near-miss of a member name must be refused, not silently ignored.
        QTest::addRow("unknown member") << R"({"table": "t", "twoSignature": true, )" + row + "}"
                                        << "unknown member twoSignature";
        QTest::addRow("wrong type") << R"({"table": "t", "pdfPages": "2", )" + row + "}"
                                    << "form.pdfPages must be";
        // 1.5 is a JSON number, so it passes the type check the row above trips and fails only on
        // being whole.
        QTest::addRow("not whole") << R"({"table": "t", "pdfPages": 1.5, )" + row + "}"
                                   << "form.pdfPages must be a whole number";
        QTest::addRow("unknown kind") << R"({"table": "t", "pdfKind": "fixedpages", )" + row + "}"
                                      << "form.pdfKind must be flowing, fixed";
        QTest::addRow("unknown cell") << R"({"table": "t", "signatureRow": {"cells": ["patientSignature", "dentist"]}})"
                                      << "form.signatureRow.cells must be patientName";
        // With no signatureRow at all, the complaint names the missing cells.
        QTest::addRow("no cells") << R"({"table": "t"})"
                                  << "form.signatureRow.cells is missing";
        QTest::addRow("field without label")
            << R"({"table": "t", "fields": [{"column": "c", "param": "c"}], )" + row + "}"
            << "a field without its column, param or label";
        QTest::addRow("unknown member of a field")
            << R"({"table": "t", "fields": [{"column": "c", "param": "c", "label": "C", "lenght": 5}], )" + row + "}"
            << "form.fields[0]: unknown member lenght";
        QTest::addRow("unknown font") << R"({"table": "t", "messages": {"checkFont": "bold"}, )" + row + "}"
                                      << "form.messages.checkFont must be montserrat";
    }
    void faultsAreRefused() {
        QFETCH(QString, form);
        QFETCH(QString, named);
        const QJsonDocument doc = QJsonDocument::fromJson(form.toUtf8());
        // Guards the sample JSON itself, so a failure below is the reader's refusal and not a typo
        // in the test.
        QVERIFY2(doc.isObject(), qPrintable(form));
        try {
            // "sample" is the form name that the expected message prefix quotes.
            Description::fromJson(QStringLiteral("sample"), doc.object());
            QFAIL("read without a complaint");
        } catch (const std::runtime_error &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.startsWith(QLatin1String("the texts of the form sample: ")), qPrintable(message));
            QVERIFY2(message.contains(named), qPrintable(message));
        }
    }
};

QTEST_GUILESS_MAIN(TestFormDescriptions)
#include "test_form_descriptions.moc"
