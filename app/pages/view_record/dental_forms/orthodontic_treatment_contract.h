#pragma once

#include "pages/view_record/dental_forms/orthodontic_treatment_contract_state.h"
#include "pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

// The screen of the orthodontic treatment contract with its fees, signed by the patient, in the wording of its date.
class OrthodonticContract : public SignedFormPage {
    Q_OBJECT
public:
    explicit OrthodonticContract(const FormPatient &patient, QWidget *parent = nullptr);
    OrthodonticContractState &state() const { return static_cast<OrthodonticContractState &>(formState()); }
};

} // namespace velmora
