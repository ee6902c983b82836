/*
 * Builds the page on SignedFormPage with a new ProsthesisFormState made for the patient.
 */
#include "pages/view_record/dental_forms/prosthesis_consent_form.h"

namespace velmora {

ProsthesisForm::ProsthesisForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new ProsthesisFormState(patient), parent) {}

} // namespace velmora
