#pragma once

#include "pages/view_record/dental_forms/cosmetic_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the consent to cosmetic treatment (bleaching, whitening, bonding, veneers), signed by the patient (or a parent or guardian) and the dentist.
class CosmeticForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit CosmeticForm(const FormPatient &patient, QWidget *parent = nullptr);
    CosmeticFormState &state() const { return static_cast<CosmeticFormState &>(formState()); }
};

} // namespace velmora
