#pragma once

#include "pages/view_record/dental_forms/refusal_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the refusal of a treatment that the dentist recommended, signed by the patient.
class RefusalForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit RefusalForm(const FormPatient &patient, QWidget *parent = nullptr);
    RefusalFormState &state() const { return static_cast<RefusalFormState &>(formState()); }
};

} // namespace velmora
