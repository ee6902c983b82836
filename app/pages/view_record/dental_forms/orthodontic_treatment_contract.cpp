/*
 * Builds the page on SignedFormPage, passing it a new OrthodonticContractState made for the given
 * patient.
 */
#include "pages/view_record/dental_forms/orthodontic_treatment_contract.h"

namespace velmora {

OrthodonticContract::OrthodonticContract(const FormPatient &patient, QWidget *parent)
    : SignedFormPage(new OrthodonticContractState(patient), parent) {}

} // namespace velmora
