#pragma once

#include "pages/view_record/dental_forms/endodontics_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the consent to root canal treatment with its fee, signed by the patient (or a parent or guardian) and the dentist.
class EndodonticsForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit EndodonticsForm(const FormPatient &patient, QWidget *parent = nullptr);
    EndodonticsFormState &state() const { return static_cast<EndodonticsFormState &>(formState()); }
};

} // namespace velmora
