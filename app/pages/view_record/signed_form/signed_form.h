#pragma once

#include "utils/pdf/pdf_layout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmora {
class QueryRow;
class SignedFormState;
}

// What every signed form is made of. A form is a Description (its table and
// statements, signatures, fields, messages, signature row and PDF kind) plus
// its texts, kept in the resource ":/forms/<key>.json" so that the screen and
// the PDF show the same words. Code of its own is needed only where a form
// departs from the common behaviour (the hooks at the end).
namespace velmora::signed_form {

enum class PdfKind { Flowing, Fixed };
enum class Cell { PatientName, PatientSignature, DentistSignature, Date };
enum class MessageFont { Montserrat, Default };

// An input field of the form, filled from its column by the load and bound as
// text in the INSERT.
struct Field {
    QString column;        // as the SELECT returns it
    QString param;         // its name in the INSERT (":param")
    QString label;         // names the field on the screen and in messages
    QString emptyMessage;  // when set, an empty text fails the save with this message
    int maxLength = 0;     // what the screen lets the user type; 0: no limit
    // A further check run after the empty check; a message fails the save.
    std::function<std::optional<QString>(const QString &)> check;
};

struct Messages {
    QString saveSuccess = QStringLiteral("Form saved successfully!");
    MessageFont saveSuccessFont = MessageFont::Default;
    // When set, every failure of the save shows this text instead of the common ones.
    std::optional<QString> saveFailure;
    MessageFont saveFailureFont = MessageFont::Default;
    QString patientPadEmpty = QStringLiteral("Patient signature is required");
    QString padsEmpty = QStringLiteral("Please affix all required signatures");
};

// The row of signature, name and date cells at the end of the screen and of the PDF.
struct SignatureRow {
    QList<Cell> cells;
    // Fixed spaces between neighbouring screen cells; empty: the cells are
    // spread evenly across the width.
    QList<int> gaps;
    bool alignTop = false;   // screen cells aligned at their tops (else bottoms)
    int clearButtonGap = 0;  // space between a pad and its clear button
};

enum class PdfTitleStyle { Title16Bold, Heading };

struct Description {
    QString key;    // the texts' resource name
    QString table;  // the form's table
    bool twoSignatures = false;
    QString patientParam = QStringLiteral("pxImage");
    QString dentistParam = QStringLiteral("dentistImage");
    QList<Field> fields;
    Messages messages;
    SignatureRow signatureRow;
    PdfKind pdfKind = PdfKind::Flowing;
    int pdfPages = 1;              // fixed PDFs: how many pages
    bool pdfHeadingBold = true;    // the heading style's bold 12 pt variant, else the regular one
    PdfTitleStyle pdfTitle = PdfTitleStyle::Heading;
    bool elideHeadings = false;    // screen headings too long for the width end with an ellipsis
    bool nameInHeader = false;     // the patient's name between the title and the action slot

    // The statements. Left empty, they are made from the table, the signatures
    // and the fields: the load reads the patient's rows with a signed row first,
    // the save inserts PatientID, the signatures, signDate and the fields.
    QString selectSql;
    QString insertSql;

    // Departures: run after the common load has read `row` (the chosen row) and
    // before the screen is shown again; may throw to fail the load.
    std::function<void(SignedFormState &, const QueryRow &row)> afterLoad;
};

// The texts of a form, read from its resource. A block is a paragraph, a
// heading, a title, an input field or the signature row, with the spaces before
// and after it on the screen and in the PDF.
struct TextBlock {
    enum class Kind { Text, Field, Signatures };
    enum class Style { Title, Heading, Body };
    Kind kind = Kind::Text;
    Style style = Style::Body;
    QString text;          // may hold "{pxName}" and "{field:<column>}"
    QString field;         // Kind::Field: the field's column
    double screenGap = 0;  // space before it on the screen
    double pdfGap = 0;     // space before it in the PDF
    double pdfAfter = 0;   // space after it in the PDF
    bool onScreen = true;
    bool inPdf = true;
    int page = 1;          // fixed PDFs: the page it is printed on
};

struct Texts {
    QString title;     // the screen's title ("\n" for a second line)
    QString fileTitle; // the document's file name begins with it
    QList<TextBlock> blocks;

    // Reads ":/forms/<key>.json". Throws std::runtime_error naming what is wrong.
    static Texts load(const QString &key);
};

// The statements a description leads to.
QString selectStatement(const Description &form);
QString insertStatement(const Description &form);

} // namespace velmora::signed_form
