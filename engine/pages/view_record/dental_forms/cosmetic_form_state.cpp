/*
 * Describes the cosmetic consent to SignedFormState. Beyond the two signature pads it has two
 * required text fields, dentist name and tooth number, read back by its own SELECT and checked
 * before the pads. Its heading is set separately for the screen and for the PDF, and the PDF has a
 * fixed two-page layout. The constructor only passes this description and the patient to the base
 * class.
 */
#include "pages/view_record/dental_forms/cosmetic_form_state.h"

namespace velmora {

using namespace signed_form;

Description CosmeticFormState::description() {
    Description d;
    d.key = QStringLiteral("cosmetic");
    d.table = QStringLiteral("cosmeticForm");
    d.twoSignatures = true;
    d.dentistParam = QStringLiteral("dentistImage");
    // Its own columns only; a signed row before any stray unsigned one.
    d.selectSql =
        QStringLiteral("SELECT pxSignature, dentistSignature, signDate, dentistName, toothNumber FROM cosmeticForm "
                       "WHERE PatientID = :pxID ORDER BY (pxSignature IS NULL), id LIMIT 1;");
    // Both fields carry this one text, so the user sees the same message whichever of them is left
    // empty.
    const QString allFields = QStringLiteral("Please fill up all fields");
    Field dentist{.column = QStringLiteral("dentistName"),
                  .param = QStringLiteral("dentName"),
                  .label = QStringLiteral("Dentist name"),
                  .emptyMessage = allFields,
                  .width = 300};
    Field tooth{.column = QStringLiteral("toothNumber"),
                .param = QStringLiteral("toothNumber"),
                .label = QStringLiteral("Tooth number(s)"),
                .emptyMessage = allFields,
                .width = 300};
    d.fields = {dentist, tooth};
    d.fieldsFirst = true; // the two inputs are checked before the pads
    d.signatureRow.cells = {Cell::PatientSignature, Cell::DentistSignature, Cell::Date};
    d.signatureRow.alignTop = true;
    // The screen heading is set here and the PDF heading below, each with its own size and weight
    // (16 bold here, 11 bold there).
    d.screenHeadingSize = 16;
    d.screenHeadingBold = true;
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 2;
    d.pdfHeadingBold = true;
    d.pdfHeadingSize = 11;
    d.pdfTitle = PdfTitleStyle::Heading;
    return d;
}

CosmeticFormState::CosmeticFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
