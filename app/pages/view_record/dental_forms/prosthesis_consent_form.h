#pragma once

#include "pages/view_record/dental_forms/prosthesis_consent_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the consent to the terms of a denture or other prosthesis with its package cost, signed by the patient.
class ProsthesisForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit ProsthesisForm(const FormPatient &patient, QWidget *parent = nullptr);
    ProsthesisFormState &state() const { return static_cast<ProsthesisFormState &>(formState()); }
};

} // namespace velmora
