// The documents of the medical history and the signed forms with texts the
// clinic meets: answers of thousands of characters, names as long as the
// column takes, and letters the document font lacks. Read back with poppler.
#include "engine/infra/query_result.h"
#include "engine/pages/view_record/dental_forms/medical_history_pdf.h"
#include "engine/pages/view_record/dental_forms/medical_history_state.h"
#include "engine/pages/view_record/record_forms.h"
#include "engine/pages/view_record/signed_form/signed_form_state.h"
#include "tests/support/checks.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/signatures.h"

#include <QSet>
#include <QtTest>
#include <functional>
#include <memory>

using namespace velmora;
using test::PdfReader;
namespace mh = velmora::medical_history;
using Answer = mh::Answer;

namespace {

// `count` numbered words beginning with `stem`, about 9 characters each.
QString words(const QString &stem, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("%1%2").arg(stem).arg(i, 4, 10, QLatin1Char('0'));
    return out.join(QLatin1Char(' '));
}

// Every word of `expected` appears in `text`, in its order.
void checkInOrder(const QString &text, const QString &expected) {
    qsizetype at = 0;
    for (const QString &w : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype found = text.indexOf(w, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" missing after %2").arg(w).arg(at)));
        at = found + w.size();
    }
}

// Every word inside the margins of its page.
void checkInside(const PdfReader &pdf, double margin) {
    for (const auto &w : pdf.words())
        QVERIFY2(w.box.left() >= margin - 1 && w.box.right() <= pdf::kPageWidth - margin + 1 &&
                     w.box.top() >= margin - 1 && w.box.bottom() <= pdf::kPageHeight - margin + 1,
                 qPrintable(QStringLiteral("\"%1\" on page %2 at %3,%4-%5,%6")
                                .arg(w.text)
                                .arg(w.page)
                                .arg(w.box.left())
                                .arg(w.box.top())
                                .arg(w.box.right())
                                .arg(w.box.bottom())));
}

// The text layer as a reader finds it: shaped Arabic letters (presentation
// forms) folded to the letters they stand for (NFKC), bidi marks dropped.
QString readable(const QString &text) {
    QString out = text.normalized(QString::NormalizationForm_KC);
    out.remove(QChar(0x202A)).remove(QChar(0x202B)).remove(QChar(0x202C)).remove(QChar(0x200F)).remove(QChar(0x200E));
    return out;
}

QSet<QString> fontsOf(const PdfReader &pdf) {
    const QStringList names = pdf.fontNames();
    return QSet<QString>(names.begin(), names.end());
}

void fillValid(MedicalHistoryState &s) {
    s.setTextValue("physBranch", "Reyes / Main");
    for (const char *c : {"goodHealth", "medTreatment", "illness", "hospitalized", "medication", "tobacco", "drugs",
                          "pregnant", "nursing", "pills"})
        s.setAnswer(QLatin1String(c), Answer::No);
    s.setTextValue("bloodType", "O+");
    s.setTextValue("bloodPressure", "120/80");
    s.storedSignature = test::padPicture();
}

// A form as a load of a signed row leaves it: both pictures, the date, and
// for the contract the wording that follows that date.
std::unique_ptr<SignedFormState> signedForm(const RecordForm &which, const QString &name, const QString &date) {
    std::unique_ptr<SignedFormState> s(recordForm(which).state(FormPatient{name, QStringLiteral("a@b.co"), 7, 30}));
    s->isLoading = false;
    s->isSigned = true;
    s->patientSignature = test::padPicture();
    s->dentistSignature = test::padPicture();
    s->signDate = QDateTime(QDate::fromString(date, Qt::ISODate), QTime(0, 0));
    if (which == QLatin1String("OrthodonticContract"))
        s->form().afterLoad(*s, QueryRow());
    return s;
}

} // namespace

class TestFormDocuments : public QObject {
    Q_OBJECT

private slots:
    // Answers of 4,000 characters in every follow-up and beside "Others" run on
    // over as many pages as they need, break between their lines (no page is
    // left mostly empty) and keep every word, inside the margins.
    void historyLongAnswers() {
        MedicalHistoryState s(MedicalHistoryState::Patient{1, "Maria Clara", "Female", "m@x.co", false}, nullptr,
                              false);
        fillValid(s);
        const QStringList follow{"treatmentText", "illnessText", "hospitalizedText", "medicationText"};
        const QStringList parents{"medTreatment", "illness", "hospitalized", "medication"};
        QMap<QString, QString> typed;
        for (qsizetype i = 0; i < follow.size(); ++i) {
            typed[follow[i]] = words(QStringLiteral("F%1w").arg(i), 500); // 4,000 characters
            QCOMPARE(typed[follow[i]].size(), 3999);
            s.setAnswer(parents[i], Answer::Yes);
            s.setTextValue(follow[i], typed[follow[i]]);
        }
        typed["alrgOthersText"] = words(QStringLiteral("Ow"), 500);
        s.setAnswer("alrgOthers", Answer::Yes);
        s.setTextValue("alrgOthersText", typed["alrgOthersText"]);

        QByteArray bytes;
        try {
            bytes = mh::buildDocument(s);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const PdfReader pdf(bytes);
        const QString text = pdf.text();
        for (const QString &column : follow)
            CHECKED(checkInOrder(text, typed[column]));
        CHECKED(checkInOrder(text, typed["alrgOthersText"]));
        CHECKED(checkInOrder(text, QStringLiteral("9. Bleeding Time: 13. Signature")));
        CHECKED(checkInside(pdf, pdf::kFlowMargin));
        QCOMPARE(fontsOf(pdf), QSet<QString>{"Poppins-Regular"});
        // Every page but the last is filled down to its lower margin, give or
        // take a line: a long answer never moves whole to the next page.
        const auto all = pdf.words();
        for (int page = 1; page < pdf.pageCount(); ++page) {
            double lowest = 0;
            for (const auto &w : all)
                if (w.page == page)
                    lowest = std::max(lowest, w.box.bottom());
            QVERIFY2(lowest > pdf::kPageHeight - pdf::kFlowMargin - 40,
                     qPrintable(QStringLiteral("page %1 ends at %2").arg(page).arg(lowest)));
        }
        QVERIFY(pdf.pageText(1).contains(QStringLiteral("F0w0001")));
    }

    // Letters the document font lacks come from a fallback face that has them,
    // and stay in the text; only the faces the text needs are embedded.
    void historyFallbackFaces() {
        MedicalHistoryState s(MedicalHistoryState::Patient{1, QStringLiteral("محمد علي"), "Male", "m@x.co", false},
                              nullptr, false);
        fillValid(s);
        s.setAnswer("medication", Answer::Yes);
        s.setTextValue("medicationText", QStringLiteral("β-blocker"));
        s.setTextValue("physBranch", QStringLiteral("李山田 / Main"));
        const PdfReader pdf(mh::buildDocument(s));
        const QString text = readable(pdf.text());
        QVERIFY2(text.contains(QStringLiteral("If so, please specify: β-blocker")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Dr. 李山田 / Main")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Name of Patient: محمد علي")), qPrintable(text));
        QCOMPARE(fontsOf(pdf), (QSet<QString>{"Poppins-Regular", "NotoSans-Regular", "NotoSansArabic-Regular",
                                              "NotoSansCJKsc-Regular"}));
        CHECKED(checkInside(pdf, pdf::kFlowMargin));
    }

    // A signed consent with a Chinese name embeds the CJK face beside Poppins
    // and nothing else; the name is in the text layer as typed (小 and 青
    // themselves, not the radicals that share their glyphs), so a search of
    // the document finds it.
    void formFallbackFace_data() {
        QTest::addColumn<QString>("name");
        QTest::addRow("李小明") << QStringLiteral("李小明");
        QTest::addRow("characters with radicals beside them") << QStringLiteral("青黄龙马长门车见风鱼页齐麦贝");
    }
    void formFallbackFace() {
        QFETCH(QString, name);
        auto s = signedForm(QStringLiteral("WarrantyForm"), name, "2026-03-05");
        const PdfReader pdf(s->buildPdf());
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY2(pdf.text().contains(name + QStringLiteral(" Patient Name")), qPrintable(pdf.text().right(200)));
        QCOMPARE(fontsOf(pdf), (QSet<QString>{"Poppins-Regular", "Poppins-Bold", "NotoSansCJKsc-Regular"}));
        for (const PdfReader::Face &face : pdf.faces())
            QVERIFY2(face.subset, qPrintable(face.name + " is not named as the subset it is"));
    }

    // A history sent for a patient whose name and allergy are written in
    // characters that share their glyphs with radicals reads back as written:
    // a search for 黄 or 青霉素 finds it.
    void historyWrittenCharacters() {
        const QString name = QStringLiteral("青黄龙马长门车见风鱼页齐麦贝");
        MedicalHistoryState s(MedicalHistoryState::Patient{1, name, "Male", "m@x.co", false}, nullptr, false);
        fillValid(s);
        s.setAnswer("medication", Answer::Yes);
        s.setTextValue("medicationText", QStringLiteral("青霉素 250 mg"));
        const PdfReader pdf(mh::buildDocument(s));
        const QString text = pdf.text();
        QVERIFY2(text.contains(QStringLiteral("Name of Patient: ") + name), qPrintable(text.left(300)));
        QVERIFY2(text.contains(QStringLiteral("If so, please specify: 青霉素 250 mg")), qPrintable(text));
        for (const QChar c : name)
            QVERIFY2(text.contains(c), qPrintable(QString(c)));
    }

    // The headings and titles a form sets bold print in Poppins Bold, every
    // other text in the regular face; each embedded face is named as a subset.
    void headingFaces_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("bold"); // texts set in the bold face
        QTest::addColumn<QString>("regular");  // a text set in the regular face
        QTest::addRow("informed consent, 16 pt title")
            << "InformedConsent" << QStringList{"TREATMENT CONSENT FORM", "TREATMENT TO BE DONE:", "DENTURES:"}
            << "I understand and consent to have";
        QTest::addRow("warranty") << "WarrantyForm"
                                  << QStringList{"One-Year Comprehensive Lens Warranty", "Terms and Conditions:"}
                                  << "Our optical center offers";
        QTest::addRow("contract") << "OrthodonticContract" << QStringList{"ORTHODONTIC TREATMENT CONTRACT"}
                                  << "Patient Name";
        QTest::addRow("cosmetic, 11 pt headings") << "CosmeticForm" << QStringList{"COSMETIC TREATMENT"} << "Patient:";
        QTest::addRow("prosthesis, bold title only")
            << "ProsthesisForm" << QStringList{"Dental Prosthesis Consent"} << "Name of Patient:";
        QTest::addRow("surgery, nothing bold") << "SurgeryForm" << QStringList() << "Patient's Name:";
    }
    void headingFaces() {
        QFETCH(QString, form);
        QFETCH(QStringList, bold);
        QFETCH(QString, regular);
        auto s = signedForm(form, QStringLiteral("Ana Cruz"), "2026-03-05");
        const PdfReader pdf(s->buildPdf());
        QStringList boldRuns, regularRuns;
        for (const PdfReader::Run &run : pdf.runs())
            (run.bold ? boldRuns : regularRuns) << run.text;
        const QString boldText = boldRuns.join(QLatin1Char(' ')).simplified();
        const QString regularText = regularRuns.join(QLatin1Char(' ')).simplified();
        for (const QString &text : bold)
            QVERIFY2(boldText.contains(text), qPrintable(text + " is not bold in: " + boldText.left(300)));
        QVERIFY2(regularText.contains(regular), qPrintable(regular + " is not regular"));
        QVERIFY2(!boldText.contains(regular), qPrintable(regular + " is bold"));
        const QSet<QString> faces =
            bold.isEmpty() ? QSet<QString>{"Poppins-Regular"} : QSet<QString>{"Poppins-Regular", "Poppins-Bold"};
        QCOMPARE(fontsOf(pdf), faces);
        for (const PdfReader::Face &face : pdf.faces())
            QVERIFY2(face.subset, qPrintable(face.name + " is not named as the subset it is"));
    }

    // A name as long as the column takes (254 characters) wraps within its
    // cell; a fixed page that would overflow is set smaller: the document has
    // its pages, every word of the name, and nothing outside the margins.
    void longNameOnFixedPages_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("printsName");
        QTest::addRow("warranty") << "WarrantyForm"
                                  << "2026-03-05" << 1 << true;
        QTest::addRow("replacement") << "ReplacementForm"
                                     << "2026-03-05" << 1 << true;
        QTest::addRow("prosthesis") << "ProsthesisForm"
                                    << "2026-03-05" << 2 << true;
        QTest::addRow("cosmetic") << "CosmeticForm"
                                  << "2026-03-05" << 2 << true;
        QTest::addRow("informed consent") << "InformedConsent"
                                          << "2026-03-05" << 3 << false;
        QTest::addRow("contract") << "OrthodonticContract"
                                  << "2026-03-05" << 5 << true;
        QTest::addRow("old contract") << "OrthodonticContract"
                                      << "2025-12-01" << 3 << true;
        QTest::addRow("ortho consent") << "OldOrthoPxConsent"
                                       << "2026-03-05" << 2 << true;
    }
    void longNameOnFixedPages() {
        QFETCH(QString, form);
        QFETCH(QString, date);
        QFETCH(int, pages);
        QFETCH(bool, printsName);
        const QString name = words(QStringLiteral("Name"), 30).left(254);
        QCOMPARE(name.size(), 254);
        auto s = signedForm(form, name, date);
        QByteArray bytes;
        try {
            bytes = s->buildPdf();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const PdfReader pdf(bytes);
        QCOMPARE(pdf.pageCount(), pages);
        if (printsName) // the last word is cut at 254
            CHECKED(checkInOrder(pdf.text(), name.section(QLatin1Char(' '), 0, -2)));
        CHECKED(checkInside(pdf, pdf::kFixedMargin));
    }

    // A word of 300 letters in a field wraps within the page, whole.
    void longWordWraps() {
        auto s = signedForm(QStringLiteral("SurgeryForm"), QStringLiteral("Ana Cruz"), "2026-03-05");
        const QString word = QString(300, QLatin1Char('W'));
        s->setFieldValue(QStringLiteral("dentistName"), word);
        const PdfReader pdf(s->buildPdf());
        QVERIFY(QString(pdf.text()).remove(QLatin1Char(' ')).contains(QStringLiteral("Dr.") + word));
        CHECKED(checkInside(pdf, pdf::kFlowMargin));
    }

    // A page's first text stands at the top margin: the space that ends one
    // page does not open the next.
    void nextPageStartsAtTheMargin_data() {
        QTest::addColumn<QString>("form");
        QTest::addRow("contract") << "OrthodonticContract";
        QTest::addRow("cosmetic") << "CosmeticForm";
    }
    void nextPageStartsAtTheMargin() {
        QFETCH(QString, form);
        auto s = signedForm(form, QStringLiteral("Ana Cruz"), "2026-03-05");
        const PdfReader pdf(s->buildPdf());
        QVERIFY(pdf.pageCount() >= 2);
        QMap<int, double> top;
        for (const auto &w : pdf.words())
            top[w.page] = top.contains(w.page) ? std::min(top[w.page], w.box.top()) : w.box.top();
        for (int page = 2; page <= pdf.pageCount(); ++page)
            QVERIFY2(
                std::abs(top[page] - top[1]) < 3,
                qPrintable(QStringLiteral("page %1 starts at %2, page 1 at %3").arg(page).arg(top[page]).arg(top[1])));
    }
};

QTEST_MAIN(TestFormDocuments)
#include "test_form_documents.moc"
