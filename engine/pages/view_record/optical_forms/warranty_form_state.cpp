/*
 * Gives the warranty form the shared optical layout under key "warranty", stored in table
 * opticalWarrantyForm.
 */
#include "pages/view_record/optical_forms/warranty_form_state.h"

#include "pages/view_record/optical_forms/optical_form_layout.h"

namespace velmora {

signed_form::Description WarrantyFormState::description() {
    return opticalFormDescription(QStringLiteral("warranty"), QStringLiteral("opticalWarrantyForm"));
}

// The static description() runs before the SignedFormState base is built, which receives it.
WarrantyFormState::WarrantyFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
