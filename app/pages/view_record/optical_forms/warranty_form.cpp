/*
 * Builds the warranty screen as a SignedFormPage over a new state for the patient.
 */
#include "pages/view_record/optical_forms/warranty_form.h"

namespace velmora {

WarrantyForm::WarrantyForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new WarrantyFormState(patient), parent) {}

} // namespace velmora
