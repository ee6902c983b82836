// The page-layout layer: flows that break across pages, fixed pages that must
// fit, one embedded font. Every document is read back with poppler.
#include "engine/utils/pdf/pdf_layout.h"
#include "tests/support/checks.h"
#include "tests/support/pdf_reader.h"

#include <QFileInfo>
#include <QImage>
#include <QtTest>

using namespace velmora;
using namespace velmora::pdf;
using test::PdfReader;

class TestPdfLayout : public QObject {
    Q_OBJECT

    static QString paragraph(int n) {
        QString s = QStringLiteral("Paragraph %1 begins here.").arg(n);
        for (int i = 0; i < 40; ++i)
            s += QStringLiteral(" The patient was told about word%1 in plain terms.").arg(i);
        return s + QStringLiteral(" End%1.").arg(n);
    }

    // Every word inside the page less `margin` (a point of slack for glyph boxes).
    static void checkInside(const PdfReader &pdf, double margin) {
        const auto words = pdf.words();
        QVERIFY(!words.isEmpty());
        for (const auto &w : words) {
            QVERIFY2(w.box.left() >= margin - 1 && w.box.right() <= kPageWidth - margin + 1 &&
                         w.box.top() >= margin - 1 && w.box.bottom() <= kPageHeight - margin + 1,
                     qPrintable(QStringLiteral("\"%1\" on page %2 at %3,%4-%5,%6")
                                    .arg(w.text)
                                    .arg(w.page)
                                    .arg(w.box.left())
                                    .arg(w.box.top())
                                    .arg(w.box.right())
                                    .arg(w.box.bottom())));
        }
    }

private slots:
    // A long flow runs onto further pages in order, nothing lost, inside margins
    // of 60, only the document font embedded.
    void flowBreaksAcrossPages() {
        const DocumentFont font = DocumentFont::load();
        Blocks blocks{text(QStringLiteral("TITLE OF THE FLOW"), font, {12, true}), gap(30)};
        for (int i = 1; i <= 8; ++i)
            blocks << text(paragraph(i), font, {10}) << gap(15);
        QImage picture(250, 100, QImage::Format_ARGB32);
        picture.fill(Qt::gray);
        blocks << row({column({image(picture, 150, 80), gap(5), divider(150),
                               text(QStringLiteral("Signature"), font, {10}, HAlign::Centre)},
                              HAlign::Centre),
                       column({gap(37), text(QStringLiteral("Dec 16, 2026"), font, {10}, HAlign::Centre), divider(100),
                               text(QStringLiteral("Date"), font, {10}, HAlign::Centre)},
                              HAlign::Centre)});
        Document doc;
        doc.addFlow(blocks);
        const PdfReader pdf(doc.finish());
        QVERIFY(pdf.pageCount() >= 2);
        QCOMPARE(pdf.pageCount(), doc.pageCount());
        QCOMPARE(qRound(pdf.pageSize().width()), 595);
        QCOMPARE(qRound(pdf.pageSize().height()), 842);
        QVERIFY(pdf.pageText(1).startsWith(QStringLiteral("TITLE OF THE FLOW Paragraph 1 begins here.")));
        const QString all = pdf.text();
        int at = 0;
        for (int i = 1; i <= 8; ++i) {
            const int begin = all.indexOf(QStringLiteral("Paragraph %1 begins").arg(i), at);
            const int end = all.indexOf(QStringLiteral("End%1.").arg(i), begin);
            QVERIFY2(begin >= at && end > begin, qPrintable(QString::number(i)));
            at = end;
        }
        QVERIFY(pdf.pageText(pdf.pageCount()).contains(QStringLiteral("Signature")));
        QVERIFY(pdf.pageText(pdf.pageCount()).contains(QStringLiteral("Dec 16, 2026 Date")));
        CHECKED(checkInside(pdf, kFlowMargin));
        QStringList names = pdf.fontNames();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Poppins-Bold"), QStringLiteral("Poppins-Regular")}));
    }

    // Fixed pages: one per call, margins of 2 cm, gaps at either end left out.
    // A column too tall for its page is set smaller until it fits; one far too
    // tall continues on further pages. Nothing is cut off or refused.
    void fixedPages() {
        const DocumentFont font = DocumentFont::load();
        Document doc;
        doc.addFixedPage({gap(25), text(QStringLiteral("FIRST PAGE"), font, {16, true}), gap(20),
                          text(paragraph(1), font, {10}), gap(25)});
        doc.addFixedPage({text(QStringLiteral("SECOND PAGE • “quoted”"), font, {12, true})});
        Blocks tall; // a little more than a page at full size
        for (int i = 0; i < 3; ++i)
            tall << text(paragraph(i), font, {10}) << gap(15);
        doc.addFixedPage(tall);
        Blocks far; // three pages' worth
        for (int i = 10; i < 24; ++i)
            far << text(paragraph(i), font, {10}) << gap(15);
        doc.addFixedPage(far);
        const PdfReader pdf(doc.finish());
        QCOMPARE(pdf.pageCount(), doc.pageCount());
        QVERIFY(pdf.pageCount() >= 5);
        QVERIFY(pdf.pageText(1).startsWith(QStringLiteral("FIRST PAGE Paragraph 1")));
        QCOMPARE(pdf.pageText(2), QStringLiteral("SECOND PAGE • “quoted”"));
        const QString third = pdf.pageText(3);
        QVERIFY(third.startsWith(QStringLiteral("Paragraph 0 begins")));
        QVERIFY(third.endsWith(QStringLiteral("End2.")));
        const QString all = pdf.text();
        int at = all.indexOf(QStringLiteral("Paragraph 10 begins"));
        QVERIFY(at > all.indexOf(QStringLiteral("End2.")));
        for (int i = 10; i < 24; ++i) {
            const int end = all.indexOf(QStringLiteral("End%1.").arg(i), at);
            QVERIFY2(end > at, qPrintable(QString::number(i)));
            at = end;
        }
        CHECKED(checkInside(pdf, kFixedMargin));
        // The gap before the first text does not push it down.
        for (const auto &w : pdf.words())
            if (w.page == 1 && w.text == QLatin1String("FIRST"))
                QVERIFY2(w.box.top() < kFixedMargin + 3, qPrintable(QString::number(w.box.top())));
        QStringList names = pdf.fontNames();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Poppins-Bold"), QStringLiteral("Poppins-Regular")}));
    }

    // Side-by-side blocks and columns break between their lines; only a block
    // that cannot break (a picture) and is taller than a page fails the flow.
    void rowsAndColumnsBreak() {
        const DocumentFont font = DocumentFont::load();
        QString answer;
        for (int i = 0; i < 500; ++i)
            answer += QStringLiteral("answer%1 ").arg(i);
        Document doc;
        doc.addFlow(
            {text(QStringLiteral("Before"), font, {12}),
             row({text(QStringLiteral("Label:"), font, {12}),
                  column({text(answer, font, {12}), gap(6), text(QStringLiteral("after the answer"), font, {12})})},
                 RowSpread::Between, VAlign::Top),
             text(QStringLiteral("Closing"), font, {12})});
        const PdfReader pdf(doc.finish());
        QVERIFY(pdf.pageCount() >= 2);
        const QString all = pdf.text();
        int at = all.indexOf(QStringLiteral("Label:"));
        QVERIFY(at > 0);
        for (int i = 0; i < 500; ++i) {
            const int found = all.indexOf(QStringLiteral("answer%1 ").arg(i), at);
            QVERIFY2(found > at, qPrintable(QString::number(i)));
            at = found;
        }
        QVERIFY(all.indexOf(QStringLiteral("after the answer Closing"), at) > at);
        CHECKED(checkInside(pdf, kFlowMargin));

        QImage picture(100, 400, QImage::Format_ARGB32);
        picture.fill(Qt::gray);
        Document tooTall;
        QVERIFY_THROWS_EXCEPTION(PdfError, tooTall.addFlow({image(picture, 400, 2000)}));
    }

    // A character the document font lacks is set from a fallback face and
    // stays in the text; Latin text embeds the document font alone.
    void fallbackFaces() {
        const DocumentFont font = DocumentFont::load();
        QVERIFY(DocumentFont::fallbackFamilies().contains(QStringLiteral("Noto Sans")));
        QVERIFY(DocumentFont::fallbackFamilies().contains(QStringLiteral("Noto Sans CJK SC")));
        Document doc;
        doc.addFlow({text(QStringLiteral("Ampicillin and a β-blocker"), font, {10}),
                     text(QStringLiteral("患者 李明 김민준"), font, {10})});
        const PdfReader pdf(doc.finish());
        QCOMPARE(pdf.text(), QStringLiteral("Ampicillin and a β-blocker 患者 李明 김민준"));
        QStringList names = pdf.fontNames();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("NotoSans-Regular"), QStringLiteral("NotoSansCJKsc-Regular"),
                                     QStringLiteral("Poppins-Regular")}));
        QVERIFY2(pdf.path().isEmpty() || QFileInfo(pdf.path()).size() < 200 * 1024,
                 qPrintable(QString::number(QFileInfo(pdf.path()).size()))); // subsets, not whole faces
    }

    // A bold style prints in the bold face. The text layer gives each CJK
    // character its own code point (小, not the radical ⼩ that shares its
    // glyph) and blanks as blanks; every face is named as the subset it is, and
    // the file's cross-reference table still leads to each of its objects.
    void boldFaceAndTextLayer() {
        const DocumentFont font = DocumentFont::load();
        Document doc;
        doc.addFlow({text(QStringLiteral("HEADING 大小"), font, {12, true}),
                     text(QStringLiteral("Body 小山 一 人 口"), font, {10})});
        const QByteArray bytes = doc.finish();
        const PdfReader pdf(bytes);
        QCOMPARE(pdf.text(), QStringLiteral("HEADING 大小 Body 小山 一 人 口"));
        QStringList names = pdf.fontNames();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("NotoSansCJKsc-Bold"), QStringLiteral("NotoSansCJKsc-Regular"),
                                     QStringLiteral("Poppins-Bold"), QStringLiteral("Poppins-Regular")}));
        for (const PdfReader::Face &face : pdf.faces())
            QVERIFY2(face.subset && face.name.indexOf(QLatin1Char('+')) == 6, qPrintable(face.name));
        const QList<PdfReader::Run> runs = pdf.runs();
        QVERIFY(!runs.isEmpty());
        QVERIFY(runs.first().bold && runs.first().text.startsWith(QStringLiteral("HEADING")));
        QVERIFY(!runs.last().bold);
        // The table: "xref", "0 N", then N entries of 20 bytes, each offset at "i 0 obj".
        const qsizetype start = bytes.lastIndexOf("startxref");
        const qsizetype xref = bytes.mid(start + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
        QVERIFY(bytes.mid(xref).startsWith("xref\n0 "));
        const QList<QByteArray> lines = bytes.mid(xref, start - xref).split('\n');
        const int count = lines.value(1).split(' ').value(1).toInt();
        QVERIFY(count > 10);
        for (int i = 1; i < count; ++i) {
            const QByteArray entry = lines.value(i + 2);
            if (entry.mid(17, 1) == "n")
                QVERIFY2(bytes.mid(entry.left(10).toLongLong()).startsWith(QByteArray::number(i) + " 0 obj"),
                         qPrintable(QString::number(i)));
        }
        // A document laid out otherwise is left as it is.
        QCOMPARE(mendFontNames("%PDF-1.4 no table"), QByteArray("%PDF-1.4 no table"));
    }

    // Each glyph reads back as the character the text wrote with it, where
    // the face's lowest code point for it is a radical or another character:
    // 青 not the radical U+2ED8, a radical typed as such as itself; of two
    // written with one glyph, the ideograph. In the regular and the bold face,
    // so that a search of the document finds every written character.
    void writtenCharactersReadBack_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        const QString name = QStringLiteral("青黄龙马长门车见风鱼页齐麦贝");
        QTest::addRow("a name") << name << name;
        QTest::addRow("a drug among Latin")
            << QStringLiteral("Allergy: 青霉素 (penicillin)") << QStringLiteral("Allergy: 青霉素 (penicillin)");
        // The writer maps a run of ten or more glyphs of consecutive codes as one range.
        QTest::addRow("a run of consecutive codes") << QStringLiteral("abcdefghijklmnopqrstuvwxyz 0123456789 青")
                                                    << QStringLiteral("abcdefghijklmnopqrstuvwxyz 0123456789 青");
        QTest::addRow("radicals typed as such") << QStringLiteral("⻘⾭⼩") << QStringLiteral("⻘⾭⼩");
        QTest::addRow("an ideograph and its radical") << QStringLiteral("青⻘小⼩") << QStringLiteral("青青小小");
        QTest::addRow("a compatibility ideograph typed as such")
            << QStringLiteral("Li \uF900") << QStringLiteral("Li \uF900");
        QTest::addRow("an ideograph and its compatibility form")
            << QStringLiteral("\u8C48\uF900") << QStringLiteral("\u8C48\u8C48");
    }
    void writtenCharactersReadBack() {
        QFETCH(QString, written);
        QFETCH(QString, read);
        const DocumentFont font = DocumentFont::load();
        for (const bool bold : {false, true}) {
            Document doc;
            doc.addFlow({text(written, font, {12, bold})});
            const PdfReader pdf(doc.finish());
            QCOMPARE(pdf.text(), read);
            for (const QChar c : read)
                QVERIFY2(pdf.text().contains(c), qPrintable(QString(c)));
        }
    }

    void missingFontFile() {
        QVERIFY_THROWS_EXCEPTION(PdfError, DocumentFont::load(QStringLiteral(":/fonts/none.ttf")));
        QTemporaryFile notAFont;
        QVERIFY(notAFont.open());
        notAFont.write("not a font");
        notAFont.close();
        QVERIFY_THROWS_EXCEPTION(PdfError, DocumentFont::load(notAFont.fileName()));
    }
};

QTEST_MAIN(TestPdfLayout)
#include "test_pdf_layout.moc"
