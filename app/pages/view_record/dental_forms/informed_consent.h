#pragma once

#include "pages/view_record/dental_forms/informed_consent_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the clinic's general treatment consent, signed by the patient (or a parent or guardian) and the dentist.
class InformedConsent : public SignedFormPage {
    Q_OBJECT
public:
    explicit InformedConsent(const FormPatient &patient, QWidget *parent = nullptr);
    InformedConsentState &state() const { return static_cast<InformedConsentState &>(formState()); }
};

} // namespace velmora
