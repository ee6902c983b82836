#pragma once

#include "pages/view_record/optical_forms/warranty_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the one-year lens warranty that an optical patient signs.
class WarrantyForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit WarrantyForm(const FormPatient &patient, QWidget *parent = nullptr);
    WarrantyFormState &state() const { return static_cast<WarrantyFormState &>(formState()); }
};

} // namespace velmora
