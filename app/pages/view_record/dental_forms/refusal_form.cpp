/*
 * Builds the page on SignedFormPage with a new RefusalFormState for the patient.
 */
#include "pages/view_record/dental_forms/refusal_form.h"

namespace velmora {

RefusalForm::RefusalForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new RefusalFormState(patient), parent) {}

} // namespace velmora
