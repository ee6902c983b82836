/*
 * Builds the page on SignedFormPage with a new OldOrthoPxConsentState made for the patient.
 */
#include "pages/view_record/dental_forms/old_ortho_px_consent_form.h"

namespace velmora {

OldOrthoPxConsent::OldOrthoPxConsent(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new OldOrthoPxConsentState(patient), parent) {}

} // namespace velmora
