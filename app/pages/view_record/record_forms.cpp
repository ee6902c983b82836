/*
 * Keeps the registry of signed forms as one static table of rows, built on first use. Each row
 * gives a form's file name, object-name key, label, department, menu, place, description function
 * and screen function. recordForm finds a row by enum value, and formsInMenu picks one
 * department's menu and orders it by place. makeRecordForm builds a screen from a row, through the
 * row's own screen function when it has one.
 */
#include "pages/view_record/record_forms_registry.h"

#include "pages/view_record/dental_forms/braces_removal_form.h"
#include "pages/view_record/dental_forms/cosmetic_form.h"
#include "pages/view_record/dental_forms/endodontics_form.h"
#include "pages/view_record/dental_forms/informed_consent.h"
#include "pages/view_record/dental_forms/old_ortho_px_consent_form.h"
#include "pages/view_record/dental_forms/orthodontic_treatment_contract.h"
#include "pages/view_record/dental_forms/prosthesis_consent_form.h"
#include "pages/view_record/dental_forms/refusal_form.h"
#include "pages/view_record/dental_forms/surgery_form.h"
#include "pages/view_record/optical_forms/replacement_form.h"
#include "pages/view_record/optical_forms/warranty_form.h"

#include <algorithm>
#include <stdexcept>

namespace velmora {

namespace {

// Each screen class gets its own instance of this template, which turns it into a plain function
// pointer that a row's screen field can hold.
template <class Page> QWidget *screenOf(const FormPatient &patient) { return new Page(patient); }

} // namespace

const QList<FormRow> &recordForms() {
    using M = FormMenu;
    // This function-local static is built once, on the first call, and lives for the rest of the
    // program, so the returned reference stays valid. The rows are in the order they were added,
    // not menu order; `place` orders each menu. Every row here has a screen function.
    static const QList<FormRow> rows{
        {RecordForm::InformedConsent, QStringLiteral("informed_consent"), QStringLiteral("informedConsent"),
         QStringLiteral("Informed Consent"), true, M::ActionButton, 0, &InformedConsentState::description,
         &screenOf<InformedConsent>},
        {RecordForm::BracesRemoval, QStringLiteral("braces_removal"), QStringLiteral("bracesRemoval"),
         QStringLiteral("Braces Removal"), true, M::FormsDialog, 2, &BracesRemovalFormState::description,
         &screenOf<BracesRemovalForm>},
        {RecordForm::Warranty, QStringLiteral("warranty"), QStringLiteral("warranty"), QStringLiteral("Warranty"),
         false, M::ActionButton, 0, &WarrantyFormState::description, &screenOf<WarrantyForm>},
        {RecordForm::Replacement, QStringLiteral("replacement"), QStringLiteral("replacement"),
         QStringLiteral("Replacement"), false, M::ActionButton, 1, &ReplacementFormState::description,
         &screenOf<ReplacementForm>},
        {RecordForm::Refusal, QStringLiteral("refusal"), QStringLiteral("refusal"), QStringLiteral("Refusal"), true,
         M::FormsDialog, 7, &RefusalFormState::description, &screenOf<RefusalForm>},
        {RecordForm::Endodontics, QStringLiteral("endodontics"), QStringLiteral("endodontics"),
         QStringLiteral("Endodontics"), true, M::FormsDialog, 3, &EndodonticsFormState::description,
         &screenOf<EndodonticsForm>},
        {RecordForm::Surgery, QStringLiteral("surgery"), QStringLiteral("surgery"), QStringLiteral("Surgery"), true,
         M::FormsDialog, 4, &SurgeryFormState::description, &screenOf<SurgeryForm>},
        {RecordForm::Prosthesis, QStringLiteral("prosthesis"), QStringLiteral("prosthesis"),
         QStringLiteral("Prosthesis"), true, M::FormsDialog, 6, &ProsthesisFormState::description,
         &screenOf<ProsthesisForm>},
        {RecordForm::Cosmetic, QStringLiteral("cosmetic"), QStringLiteral("cosmetic"), QStringLiteral("Cosmetic"),
         true, M::FormsDialog, 5, &CosmeticFormState::description, &screenOf<CosmeticForm>},
        {RecordForm::Orthodontics, QStringLiteral("ortho_contract"), QStringLiteral("orthodontics"),
         QStringLiteral("Orthodontics"), true, M::FormsDialog, 0, &OrthodonticContractState::description,
         &screenOf<OrthodonticContract>},
        {RecordForm::OrthoInformedConsent, QStringLiteral("ortho_informed_consent"),
         QStringLiteral("orthoInformedConsent"), QStringLiteral("Ortho Informed Consent"), true, M::FormsDialog, 1,
         &OldOrthoPxConsentState::description, &screenOf<OldOrthoPxConsent>},
    };
    return rows;
}

const FormRow &recordForm(RecordForm which) {
    // A linear search where the first row with that form wins.
    for (const FormRow &row : recordForms())
        if (row.form == which)
            return row;
    // This point is reached only if an enum value has no row. Throwing here avoids returning a
    // reference to nothing.
    throw std::logic_error("a form without a row in the registry");
}

QList<FormRow> formsInMenu(bool dental, FormMenu menu) {
    QList<FormRow> found;
    for (const FormRow &row : recordForms())
        if (row.dental == dental && row.menu == menu)
            found.append(row);
    // The stable sort keeps registry order among equal places. Example: dental with FormsDialog
    // gives Orthodontics (0), OrthoInformedConsent (1), BracesRemoval (2), Endodontics (3),
    // Surgery (4), Cosmetic (5), Prosthesis (6), Refusal (7). Optical with ActionButton gives
    // Warranty (0), then Replacement (1).
    std::stable_sort(found.begin(), found.end(), [](const FormRow &a, const FormRow &b) { return a.place < b.place; });
    return found;
}

QWidget *makeRecordForm(RecordForm which, const FormPatient &patient) {
    const FormRow &row = recordForm(which);
    // Without a screen function, the common page is built over a new state made from the
    // description, and that page becomes the state's parent.
    if (row.screen)
        return row.screen(patient);
    return new SignedFormPage(new SignedFormState(row.describe(), patient));
}

} // namespace velmora
