/*
 * The general consent screen: a signed form page built around its own state.
 */
#include "pages/view_record/dental_forms/informed_consent.h"

namespace velmora {

InformedConsent::InformedConsent(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new InformedConsentState(patient), parent) {}

} // namespace velmora
