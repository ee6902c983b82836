#pragma once

#include "engine/utils/pdf/pdf_layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velmora {
class SignedFormState;
}

// The PDF document of a signed form, built from the form's texts.
namespace velmora::signed_form {

// The shared styles: paragraphs 10 pt, headings 12 pt (bold or regular), titles 16 pt bold.
pdf::TextStyle pdfBodyStyle();
pdf::TextStyle pdfHeadingStyle(bool bold);
pdf::TextStyle pdfTitleStyle();

// The stored picture scaled into 150 by 80, a gap of 5, a divider 150 wide and
// the caption in 10 pt, centred on one another.
pdf::BlockPtr buildSignatureSection(const QString &caption, const QByteArray &png, const pdf::DocumentFont &font);
// A gap of 37, the text, a divider 100 wide and the caption, centred.
pdf::BlockPtr buildValueSection(const QString &value, const QString &caption, const pdf::DocumentFont &font,
                                const pdf::TextStyle &style = pdfBodyStyle());

// "MMM dd, yyyy" in English month names.
QString formatSignDate(const QDateTime &date);

// The whole document; throws pdf::PdfError when a stored signature is missing,
// the font cannot be read or a fixed page overflows.
QByteArray buildDocument(const SignedFormState &state);

// Where the document font is read from (tests point it elsewhere); empty: the asset.
void setDocumentFontPath(const QString &path);

} // namespace velmora::signed_form
