/*
 * Gives the replacement acknowledgment the shared optical layout under key "replacement", stored
 * in table opticalReplacementForm.
 */
#include "pages/view_record/optical_forms/replacement_form_state.h"

#include "pages/view_record/optical_forms/optical_form_layout.h"

namespace velmora {

signed_form::Description ReplacementFormState::description() {
    return opticalFormDescription(QStringLiteral("replacement"), QStringLiteral("opticalReplacementForm"));
}

// The description is built by a static method so it exists before the SignedFormState base is
// constructed.
ReplacementFormState::ReplacementFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
