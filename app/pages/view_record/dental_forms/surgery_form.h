#pragma once

#include "pages/view_record/dental_forms/surgery_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the consent to a tooth extraction or other oral surgery, signed by the patient (or a parent or guardian) and the dentist.
class SurgeryForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit SurgeryForm(const FormPatient &patient, QWidget *parent = nullptr);
    SurgeryFormState &state() const { return static_cast<SurgeryFormState &>(formState()); }
};

} // namespace velmora
