/*
 * Describes the general consent to SignedFormState. It is stored in the consent table and signed
 * by the patient and the dentist. It sets its own save messages and a fixed three-page PDF with
 * the Title16Bold title style, elided headings and the name in the header. The constructor passes
 * it on with the patient.
 */
#include "pages/view_record/dental_forms/informed_consent_state.h"

#include "texts/messages.h"

namespace velmora {

using namespace signed_form;

Description InformedConsentState::description() {
    Description d;
    d.key = QStringLiteral("informed_consent");
    d.table = QStringLiteral("consent");
    d.twoSignatures = true;
    d.dentistParam = QStringLiteral("dentistImage");
    // Sets the save success and failure texts and their font; the failure uses the short generic
    // error.
    d.messages.saveSuccess = QStringLiteral("Save successful!");
    d.messages.saveSuccessFont = MessageFont::Montserrat;
    d.messages.saveFailure = messages::genericErrorShort();
    d.messages.saveFailureFont = MessageFont::Montserrat;
    d.signatureRow.cells = {Cell::PatientSignature, Cell::DentistSignature, Cell::Date};
    d.signatureRow.alignTop = true; // the pads side by side although one caption takes two lines
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 3;
    d.pdfHeadingBold = true;
    d.pdfTitle = PdfTitleStyle::Title16Bold;
    d.elideHeadings = true;
    d.nameInHeader = true;
    return d;
}

InformedConsentState::InformedConsentState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
