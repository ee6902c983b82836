#include "pages/view_record/record_forms.h"

#include "pages/view_record/dental_forms/braces_removal_form_state.h"
#include "pages/view_record/dental_forms/cosmetic_form_state.h"
#include "pages/view_record/dental_forms/endodontics_form_state.h"
#include "pages/view_record/dental_forms/informed_consent_state.h"
#include "pages/view_record/dental_forms/old_ortho_px_consent_form_state.h"
#include "pages/view_record/dental_forms/orthodontic_treatment_contract_state.h"
#include "pages/view_record/dental_forms/prosthesis_consent_form_state.h"
#include "pages/view_record/dental_forms/refusal_form_state.h"
#include "pages/view_record/dental_forms/surgery_form_state.h"
#include "pages/view_record/optical_forms/replacement_form_state.h"
#include "pages/view_record/optical_forms/warranty_form_state.h"

#include <algorithm>
#include <stdexcept>

namespace velmora {

namespace {

template <class State>
SignedFormState *stateOf(const FormPatient &patient) {
    return new State(patient);
}

// A row for the form whose description and state are those of `State`.
template <class State>
FormRow row(RecordForm form, const char *name, const char *key, const char *title, bool dental, FormMenu menu,
            int place) {
    return FormRow{form,  QString::fromLatin1(name), QString::fromLatin1(key), QString::fromLatin1(title), dental, menu,
                   place, &State::description,       &stateOf<State>};
}

} // namespace

const QList<FormRow> &recordForms() {
    using F = RecordForm;
    using M = FormMenu;
    constexpr bool dental = true;
    constexpr bool optical = false;
    static const QList<FormRow> rows{
        row<InformedConsentState>(F::InformedConsent, "informed_consent", "informedConsent", "Informed Consent", dental,
                                  M::ActionButton, 0),
        row<BracesRemovalFormState>(F::BracesRemovalForm, "braces_removal", "bracesRemoval", "Braces Removal", dental,
                                    M::FormsDialog, 2),
        row<WarrantyFormState>(F::WarrantyForm, "warranty", "warranty", "Warranty", optical, M::ActionButton, 0),
        row<ReplacementFormState>(F::ReplacementForm, "replacement", "replacement", "Replacement", optical,
                                  M::ActionButton, 1),
        row<RefusalFormState>(F::RefusalForm, "refusal", "refusal", "Refusal", dental, M::FormsDialog, 7),
        row<EndodonticsFormState>(F::EndodonticsForm, "endodontics", "endodontics", "Endodontics", dental,
                                  M::FormsDialog, 3),
        row<SurgeryFormState>(F::SurgeryForm, "surgery", "surgery", "Surgery", dental, M::FormsDialog, 4),
        row<ProsthesisFormState>(F::ProsthesisForm, "prosthesis", "prosthesis", "Prosthesis", dental, M::FormsDialog,
                                 6),
        row<CosmeticFormState>(F::CosmeticForm, "cosmetic", "cosmetic", "Cosmetic", dental, M::FormsDialog, 5),
        row<OrthodonticContractState>(F::OrthodonticContract, "ortho_contract", "orthodontics", "Orthodontics", dental,
                                      M::FormsDialog, 0),
        row<OldOrthoPxConsentState>(F::OldOrthoPxConsent, "ortho_informed_consent", "orthoInformedConsent",
                                    "Ortho Informed Consent", dental, M::FormsDialog, 1),
    };
    return rows;
}

const FormRow &recordForm(RecordForm which) {
    for (const FormRow &r : recordForms())
        if (r.form == which)
            return r;
    throw std::logic_error("a form without a row in the registry");
}

QList<FormRow> formsInMenu(bool dental, FormMenu menu) {
    QList<FormRow> found;
    for (const FormRow &r : recordForms())
        if (r.dental == dental && r.menu == menu)
            found.append(r);
    std::stable_sort(found.begin(), found.end(), [](const FormRow &a, const FormRow &b) { return a.place < b.place; });
    return found;
}

} // namespace velmora
