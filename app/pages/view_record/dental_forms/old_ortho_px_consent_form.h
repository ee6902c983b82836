#pragma once

#include "pages/view_record/dental_forms/old_ortho_px_consent_form_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the orthodontic informed consent for patients whose contract was signed in the old wording.
class OldOrthoPxConsent : public SignedFormPage {
    Q_OBJECT
public:
    explicit OldOrthoPxConsent(const FormPatient &patient, QWidget *parent = nullptr);
    OldOrthoPxConsentState &state() const { return static_cast<OldOrthoPxConsentState &>(formState()); }
};

} // namespace velmora
