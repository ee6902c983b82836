/*
 * A SignedFormPage over a new BracesRemovalFormState made for `patient`.
 */
#include "pages/view_record/dental_forms/braces_removal_form.h"

namespace velmora {

BracesRemovalForm::BracesRemovalForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new BracesRemovalFormState(patient), parent) {}

} // namespace velmora
