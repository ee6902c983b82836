/*
 * Describes the braces removal consent to the shared signed-form code: its table, two signature
 * pads with the patient's, the dentist's and the date cells in a top-aligned row, and a flowing
 * PDF. The constructor hands this description and the patient to SignedFormState.
 */
#include "pages/view_record/dental_forms/braces_removal_form_state.h"

namespace velmora {

using namespace signed_form;

Description BracesRemovalFormState::description() {
    Description d;
    d.key = QStringLiteral("braces_removal");
    d.table = QStringLiteral("bracesRemovalForm");
    d.twoSignatures = true;
    d.dentistParam = QStringLiteral("dentImage");
    d.signatureRow.cells = {Cell::PatientSignature, Cell::DentistSignature, Cell::Date};
    d.signatureRow.alignTop = true;
    d.signatureRow.clearButtonGap = 8;
    d.pdfKind = PdfKind::Flowing;
    d.pdfHeadingBold = false;
    return d;
}

BracesRemovalFormState::BracesRemovalFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
