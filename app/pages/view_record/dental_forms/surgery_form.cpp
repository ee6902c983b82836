/*
 * Builds the page on SignedFormPage with a new SurgeryFormState for the patient.
 */
#include "pages/view_record/dental_forms/surgery_form.h"

namespace velmora {

SurgeryForm::SurgeryForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new SurgeryFormState(patient), parent) {}

} // namespace velmora
