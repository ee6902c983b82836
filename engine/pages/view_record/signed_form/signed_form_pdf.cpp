/*
 * Builds a signed form's PDF bytes from its state. Each text block marked for the PDF becomes one
 * or more layout blocks. With a Fixed form, each block lands on the page its page number names;
 * with a flowing form, all blocks land in a single sequence. The signature row is built from the
 * description's cells, using the stored signature pictures, the patient's name and the formatted
 * sign date. The font file's path is a process-wide value that setDocumentFontPath replaces; while
 * it is empty, the default path is used.
 */
#include "engine/pages/view_record/signed_form/signed_form_pdf.h"

#include "engine/pages/view_record/signed_form/signed_form_state.h"

#include <QImage>
#include <QLocale>

namespace velmora::signed_form {

namespace {

// A function-local static, shared by every document built in the process.
QString &fontPath() {
    static QString path;
    return path;
}

const QString kDateCaption = QStringLiteral("Date");
const QString kNameCaption = QStringLiteral("Patient Name");

} // namespace

void setDocumentFontPath(const QString &path) { fontPath() = path; }

// Fixed sizes. The signature captions always use this 10 pt regular style, whatever the form's
// pdfBody says.
pdf::TextStyle pdfBodyStyle() { return {10, false}; }
pdf::TextStyle pdfHeadingStyle(bool bold) { return {12, bold}; }
pdf::TextStyle pdfTitleStyle() { return {16, true}; }

// The locale is fixed to US English, so the month's abbreviation does not follow the system's
// language.
QString formatSignDate(const QDateTime &date) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM dd, yyyy"));
}

// A signature that is not a decodable picture fails the whole document rather than leaving an
// empty cell.
pdf::BlockPtr buildSignatureSection(const QString &caption, const QByteArray &png, const pdf::DocumentFont &font) {
    const QImage picture = QImage::fromData(png);
    if (picture.isNull())
        throw pdf::PdfError(QStringLiteral("The stored signature is not a picture"));
    return pdf::column({pdf::image(picture, 150, 80), pdf::gap(5), pdf::divider(150),
                        pdf::text(caption, font, pdfBodyStyle(), pdf::HAlign::Centre)},
                       pdf::HAlign::Centre);
}

pdf::BlockPtr buildValueSection(const QString &value, const QString &caption, const pdf::DocumentFont &font,
                                const pdf::TextStyle &style) {
    return pdf::column({pdf::gap(37), pdf::text(value, font, style, pdf::HAlign::Centre), pdf::divider(100),
                        pdf::text(caption, font, style, pdf::HAlign::Centre)},
                       pdf::HAlign::Centre);
}

QByteArray buildDocument(const SignedFormState &state) {
    const Description &form = state.form();
    // The font is loaded anew for each document, from the set path or else the default.
    const pdf::DocumentFont font = pdf::DocumentFont::load(fontPath().isEmpty() ? pdf::kDocumentFontPath : fontPath());
    const QString date = formatSignDate(state.signDate);
    // Checked before any layout work. The dentist's signature is required only when the form has
    // two signatures.
    if (!state.patientSignature)
        throw pdf::PdfError(QStringLiteral("The patient's signature is missing"));
    if (form.twoSignatures && !state.dentistSignature)
        throw pdf::PdfError(QStringLiteral("The dentist's signature is missing"));

    // Built anew at each Signatures block, so a form with two such blocks prints the row twice.
    auto closingRow = [&] {
        pdf::Blocks cells;
        for (Cell cell : form.signatureRow.cells) {
            switch (cell) {
            case Cell::PatientName:
                cells << buildValueSection(state.patient().pxName, kNameCaption, font, form.pdfBody);
                break;
            case Cell::PatientSignature:
                cells << buildSignatureSection(form.twoSignatures ? QStringLiteral("Patient/Parent/Guardian Signature")
                                                                  : QStringLiteral("Patient's Signature"),
                                               *state.patientSignature, font);
                break;
            case Cell::DentistSignature:
                cells << buildSignatureSection(QStringLiteral("Dentist Signature"), *state.dentistSignature, font);
                break;
            case Cell::Date: cells << buildValueSection(date, kDateCaption, font, form.pdfBody); break;
            }
        }
        return pdf::row(cells, pdf::RowSpread::Between, pdf::VAlign::Bottom);
    };

    // A Fixed form gets pdfPages lists, and a flowing form gets one list that takes every block.
    QList<pdf::Blocks> pages(form.pdfKind == PdfKind::Fixed ? form.pdfPages : 1);
    for (const TextBlock &b : state.texts().blocks) {
        if (!b.inPdf)
            continue;
        // A block's page number matters only for Fixed forms. With 3 pages, a block on page 4
        // gives index 3 and fails.
        const int index = form.pdfKind == PdfKind::Fixed ? b.page - 1 : 0;
        if (index < 0 || index >= pages.size())
            throw pdf::PdfError(
                QStringLiteral("A text of the form belongs to page %1 of %2").arg(b.page).arg(pages.size()));
        pdf::Blocks &page = pages[index];
        if (b.pdfGap > 0)
            page << pdf::gap(b.pdfGap);
        // Wraps the block when it has an indent. The signature row bypasses this and is never
        // indented.
        auto set = [&](pdf::BlockPtr block) {
            page << (b.indent > 0 ? pdf::indented(std::move(block), b.indent) : block);
        };
        const pdf::TextStyle heading{form.pdfHeadingSize, form.pdfHeadingBold};
        switch (b.kind) {
        case TextBlock::Kind::Text: {
            // Body blocks use the form's pdfBody and headings use the heading style. A title uses
            // 16 pt bold only when pdfTitle is Title16Bold, and otherwise the heading style.
            const pdf::TextStyle style = b.style == TextBlock::Style::Body             ? form.pdfBody
                                         : b.style == TextBlock::Style::Heading        ? heading
                                         : form.pdfTitle == PdfTitleStyle::Title16Bold ? pdfTitleStyle()
                                                                                       : heading;
            set(pdf::text(state.filled(b.text, true), font, style));
            break;
        }
        case TextBlock::Kind::Field:
            set(pdf::text(state.filled(b.text, true) + state.fieldValue(b.field), font, form.pdfBody));
            break;
        case TextBlock::Kind::Signatures: page << closingRow(); break;
        }
        if (b.pdfAfter > 0)
            page << pdf::gap(b.pdfAfter);
    }

    pdf::Document doc;
    // Each page list becomes its own page, even one that received no blocks. A flowing form pours
    // its single list across as many pages as it needs.
    if (form.pdfKind == PdfKind::Fixed) {
        for (const pdf::Blocks &page : pages)
            doc.addFixedPage(page);
    } else {
        doc.addFlow(pages.first());
    }
    return doc.finish();
}

} // namespace velmora::signed_form
