/*
 * A SignedFormPage over a new CosmeticFormState made for `patient`.
 */
#include "pages/view_record/dental_forms/cosmetic_form.h"

namespace velmora {

CosmeticForm::CosmeticForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new CosmeticFormState(patient), parent) {}

} // namespace velmora
