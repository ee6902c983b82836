/*
 * Describes the lens warranty for the shared signed-form code: its key, its table, a signature row
 * of name, signature and date, and a fixed one-page PDF with a bold heading.
 */
#include "pages/view_record/optical_forms/warranty_form_state.h"

namespace velmora {

using namespace signed_form;

Description WarrantyFormState::description() {
    Description d;
    d.key = QStringLiteral("warranty");
    d.table = QStringLiteral("opticalWarrantyForm");
    d.signatureRow.cells = {Cell::PatientName, Cell::PatientSignature, Cell::Date};
    d.signatureRow.gaps = {60, 20};
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 1;
    d.pdfHeadingBold = true;
    return d;
}

WarrantyFormState::WarrantyFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
