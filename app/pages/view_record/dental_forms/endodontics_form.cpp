/*
 * The root canal consent screen: a signed form page built around its own state.
 */
#include "pages/view_record/dental_forms/endodontics_form.h"

namespace velmora {

EndodonticsForm::EndodonticsForm(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new EndodonticsFormState(patient), parent) {}

} // namespace velmora
