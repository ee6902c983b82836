#pragma once

#include "pages/view_record/dental_forms/braces_removal_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the consent to take off braces that another clinic put on, countersigned by the dentist.
class BracesRemovalForm : public SignedFormPage {
    Q_OBJECT
public:
    explicit BracesRemovalForm(const FormPatient &patient, QWidget *parent = nullptr);
    BracesRemovalFormState &state() const { return static_cast<BracesRemovalFormState &>(formState()); }
};

} // namespace velmora
