/*
 * Builds the replacement acknowledgment screen as a SignedFormPage over a new state for the
 * patient.
 */
#include "pages/view_record/optical_forms/replacement_form.h"

namespace velmora {

ReplacementForm::ReplacementForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new ReplacementFormState(patient), parent) {}

} // namespace velmora
