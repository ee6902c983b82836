// The page-layout layer: flows that break across pages, fixed pages that must
// fit, one embedded font. Every document is read back with poppler.
#include "utils/pdf/pdf_layout.h"
#include "support/checks.h"
#include "support/pdf_reader.h"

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
        QCOMPARE(pdf.fontNames(), QStringList{QStringLiteral("Poppins-Regular")});
    }

    // Fixed pages: one per call, margins of 2 cm; a page whose column is too tall
    // fails and names the page instead of cutting text off.
    void fixedPages() {
        const DocumentFont font = DocumentFont::load();
        Document doc;
        doc.addFixedPage(
            {text(QStringLiteral("FIRST PAGE"), font, {16, true}), gap(20), text(paragraph(1), font, {10})});
        doc.addFixedPage({text(QStringLiteral("SECOND PAGE • “quoted”"), font, {12, true})});
        const PdfReader pdf(doc.finish());
        QCOMPARE(pdf.pageCount(), 2);
        QVERIFY(pdf.pageText(1).startsWith(QStringLiteral("FIRST PAGE Paragraph 1")));
        QCOMPARE(pdf.pageText(2), QStringLiteral("SECOND PAGE • “quoted”"));
        CHECKED(checkInside(pdf, kFixedMargin));
        QCOMPARE(pdf.fontNames(), QStringList{QStringLiteral("Poppins-Regular")});

        Document tooLong;
        tooLong.addFixedPage({text(QStringLiteral("fits"), font, {10})});
        Blocks many;
        for (int i = 0; i < 6; ++i)
            many << text(paragraph(i), font, {10});
        try {
            tooLong.addFixedPage(many);
            QFAIL("an overfull page was accepted");
        } catch (const PdfError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("page 2")), qPrintable(e.message()));
        }
    }

    // A block that cannot break and is taller than a page fails the flow.
    void unbreakableBlockTallerThanPage() {
        const DocumentFont font = DocumentFont::load();
        Blocks lines;
        for (int i = 0; i < 80; ++i)
            lines << text(QStringLiteral("line %1").arg(i), font, {12});
        Document doc;
        QVERIFY_THROWS_EXCEPTION(PdfError, doc.addFlow({column(lines)}));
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
