#pragma once

#include "pages/view_record/optical_forms/replacement_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the acknowledgment an optical patient signs on receiving replacement eyeglasses.
class ReplacementForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit ReplacementForm(const FormPatient &patient, QWidget *parent = nullptr);
    ReplacementFormState &state() const { return static_cast<ReplacementFormState &>(formState()); }
};

} // namespace velmora
