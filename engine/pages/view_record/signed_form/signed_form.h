#pragma once

#include "engine/utils/pdf/pdf_layout.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace velmora {
class QueryRow;
class SignedFormState;
} // namespace velmora

// What every signed form is made of. A form is a Description (its table and
// statements, signatures, fields, messages, signature row and PDF kind) plus
// its texts, both kept in the resource ":/forms/<key>.json" (the description
// as its "form" object) so that the screen and the PDF show the same words.
// Code of its own is needed only where a form departs from the common
// behaviour (the hooks at the end of Description).
namespace velmora::signed_form {

enum class PdfKind { Flowing, Fixed };
enum class Cell { PatientName, PatientSignature, DentistSignature, Date };
enum class MessageFont { Montserrat, MontserratBlack, Default }; // MontserratBlack: weight 900

// An input field of the form, filled from its column by the load and bound as
// text in the INSERT.
struct Field {
    QString column;         // as the SELECT returns it
    QString param;          // its name in the INSERT (":param")
    QString label;          // names the field on the screen and in messages
    QString emptyMessage{}; // when set, an empty text fails the save with this message
    int maxLength = 0;      // what the screen lets the user type; 0: no limit
    // A further check run after the empty check; a message fails the save.
    std::function<std::optional<QString>(const QString &)> check{};
    int lines = 0;           // > 0: a multi-line box of that many visible lines
    bool counter = false;    // the box shows its count of characters (out of maxLength) while unsigned
    bool money = false;      // an amount: keys typed keep its leading amount (moneyPrefix), a paste must be one
    int width = 0;           // its width on the screen; 0: the whole width
    bool keepOnNull = false; // a NULL column leaves the field as it was
};

// The longest leading part of `text` that is an amount: digits, then at most
// one point and at most two decimals. Empty when `text` begins with no digit.
QString moneyPrefix(const QString &text);

struct Messages {
    QString saveSuccess = QStringLiteral("Form saved successfully!");
    MessageFont saveSuccessFont = MessageFont::Default;
    // When set, every failure of the save shows this text instead of the common ones.
    std::optional<QString> saveFailure;
    MessageFont saveFailureFont = MessageFont::Default;
    QString patientPadEmpty = QStringLiteral("Patient signature is required");
    QString padsEmpty = QStringLiteral("Please affix all required signatures");
    MessageFont checkFont = MessageFont::Montserrat;        // the checks of "Save"
    MessageFont invalidEmailFont = MessageFont::Montserrat; // "Patient's e-mail is invalid."
};

// The row of signature, name and date cells at the end of the screen and of the PDF.
struct SignatureRow {
    QList<Cell> cells;
    // Fixed spaces between neighbouring screen cells; empty: the cells are
    // spread evenly across the width.
    QList<int> gaps;
    bool alignTop = false;  // screen cells aligned at their tops (else bottoms)
    int clearButtonGap = 0; // space between a pad and its clear button
};

enum class PdfTitleStyle { Title16Bold, Heading };
// Where the patient's name stands in the header: nowhere; between the title
// and the action slot; on a line of its own under the title row; or on a second
// row with the action slot (the title alone on the first).
enum class HeaderName { None, BesideTitle, BelowTitle, WithAction };

struct Description {
    QString key;   // the texts' resource name
    QString table; // the form's table
    bool twoSignatures = false;
    QString patientParam = QStringLiteral("pxImage");
    QString dentistParam = QStringLiteral("dentistImage");
    QList<Field> fields;
    Messages messages;
    SignatureRow signatureRow;
    PdfKind pdfKind = PdfKind::Flowing;
    int pdfPages = 1;           // fixed PDFs: how many pages
    bool pdfHeadingBold = true; // the heading style's bold 12 pt variant, else the regular one
    PdfTitleStyle pdfTitle = PdfTitleStyle::Heading;
    bool elideHeadings = false;               // screen headings too long for the width end with an ellipsis
    HeaderName headerName = HeaderName::None; // where the patient's name stands in the header
    int screenHeadingSize = 18;               // the screen's headings ("Poppins", black)
    bool screenHeadingBold = false;
    double pdfHeadingSize = 12; // the PDF's headings (bold or regular as pdfHeadingBold)
    // The PDF's paragraphs and the texts of its name and date blocks; the
    // signature blocks' captions stay 10 pt.
    pdf::TextStyle pdfBody{10, false};
    bool fieldsFirst = false; // "Save" checks the fields before the pads

    // The statements. Left empty, they are made from the table, the signatures
    // and the fields: the load reads the patient's rows with a signed row first,
    // the save inserts PatientID, the signatures, signDate and the fields.
    QString selectSql;
    QString insertSql;

    // Departures: run after the common load has read `row` (the chosen row) and
    // before the screen is shown again; may throw to fail the load.
    std::function<void(SignedFormState &, const QueryRow &row)> afterLoad;
    // Values of the INSERT beyond the signatures, the date and the fields.
    std::function<void(const SignedFormState &, QVariantMap &params)> extraParams;
    // Run first by every load: whether the form applies to the patient at all
    // (may throw to fail the load, which then counts as not applying). A form
    // that does not apply shows `notApplicable` alone and offers nothing.
    QCoro::Task<bool> (*applies)(SignedFormState &) = nullptr;
    QString notApplicable;

    // Reads the "form" object of ":/forms/<key>.json"; the hooks stay unset.
    // Its members are named as the members above (cells, fonts and kinds in
    // lower camel case: "patientSignature", "montserratBlack", "fixed"); a
    // member it does not know, a value of the wrong type or a missing table
    // throws std::runtime_error naming what is wrong.
    static Description load(const QString &key);
    // The same for a "form" object already read (`key` names it in errors).
    static Description fromJson(const QString &key, const QJsonObject &form);
};

// The texts of a form, read from its resource. A block is a paragraph, a
// heading, a title, an input field or the signature row, with the spaces before
// and after it on the screen and in the PDF.
struct TextBlock {
    enum class Kind { Text, Field, Signatures };
    enum class Style { Title, Heading, Body };
    Kind kind = Kind::Text;
    QString id; // names the block for other forms' "ref"
    Style style = Style::Body;
    QString text;         // may hold "{pxName}" and "{field:<column>}"
    QString field;        // Kind::Field: the field's column
    double screenGap = 0; // space before it on the screen
    double pdfGap = 0;    // space before it in the PDF
    double pdfAfter = 0;  // space after it in the PDF
    bool onScreen = true;
    bool inPdf = true;
    int page = 1;             // fixed PDFs: the page it is printed on
    double indent = 0;        // set in from the left (list items), on the screen and in the PDF
    int screenSize = 0;       // its font size on the screen; 0: that of its style
    bool inlineLabel = false; // Kind::Field: the text stands beside the input, not above it
};

struct Texts {
    QString key;       // the resource it was read from
    QString title;     // the screen's title ("\n" for a second line)
    QString fileTitle; // the document's file name begins with it
    QList<TextBlock> blocks;

    // Reads ":/forms/<key>.json". A block may take its text from a block of
    // another form's texts ("ref": "<key>#<id>"), so that two forms share one
    // wording. Throws std::runtime_error naming what is wrong.
    static Texts load(const QString &key);
};

// The statements a description leads to.
QString selectStatement(const Description &form);
QString insertStatement(const Description &form);

} // namespace velmora::signed_form
