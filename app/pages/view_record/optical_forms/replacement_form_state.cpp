/*
 * Describes the replacement acknowledgment for the shared signed-form code: its key, its table, a
 * signature row of name, signature and date, and a fixed one-page PDF with a bold heading.
 */
#include "pages/view_record/optical_forms/replacement_form_state.h"

namespace velmora {

using namespace signed_form;

Description ReplacementFormState::description() {
    Description d;
    d.key = QStringLiteral("replacement");
    d.table = QStringLiteral("opticalReplacementForm");
    d.signatureRow.cells = {Cell::PatientName, Cell::PatientSignature, Cell::Date};
    d.signatureRow.gaps = {60, 20};
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 1;
    d.pdfHeadingBold = true;
    return d;
}

ReplacementFormState::ReplacementFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
