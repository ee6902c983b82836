/*
 * Holds the fixed registry of signed forms and finds rows in it by name, or by department and
 * menu. recordForms builds the list on its first call, and each lookup walks it. describe loads a
 * row's description file and then lets the row's departures function adjust it. state wraps that
 * description and the patient in a new SignedFormState.
 */
#include "engine/pages/view_record/record_forms.h"

#include "engine/pages/view_record/signed_form/form_departures.h"
#include "engine/pages/view_record/signed_form/signed_form_state.h"

#include <algorithm>
#include <stdexcept>

namespace velmora {

signed_form::Description FormRow::describe() const {
    signed_form::Description d = signed_form::Description::load(texts);
    // A row without departures keeps the description exactly as loaded from its file.
    if (departures)
        departures(d);
    return d;
}

// Each call reloads the description and returns a newly allocated state, which the caller must
// own.
SignedFormState *FormRow::state(const FormPatient &patient) const { return new SignedFormState(describe(), patient); }

const QList<FormRow> &recordForms() {
    using M = FormMenu;
    using namespace signed_form;
    // Named flags for the department column, so each row reads dental or optical instead of a bare
    // bool.
    constexpr bool dental = true;
    constexpr bool optical = false;
    auto row = [](const char *form, const char *name, const char *key, const char *title, bool department, M menu,
                  int place, const char *texts, void (*departures)(Description &) = nullptr) {
        return FormRow{QString::fromLatin1(form),
                       QString::fromLatin1(name),
                       QString::fromLatin1(key),
                       QString::fromLatin1(title),
                       department,
                       menu,
                       place,
                       QString::fromLatin1(texts),
                       departures};
    };
    // A function-local static, built on the first call only, so the returned reference stays
    // valid; this is registry order, and the place column gives menu order.
    static const QList<FormRow> rows{
        row("InformedConsent", "informed_consent", "informedConsent", "Informed Consent", dental, M::ActionButton, 0,
            "informed_consent"),
        row("BracesRemovalForm", "braces_removal", "bracesRemoval", "Braces Removal", dental, M::FormsDialog, 2,
            "braces_removal"),
        row("WarrantyForm", "warranty", "warranty", "Warranty", optical, M::ActionButton, 0, "warranty"),
        row("ReplacementForm", "replacement", "replacement", "Replacement", optical, M::ActionButton, 1, "replacement"),
        row("RefusalForm", "refusal", "refusal", "Refusal", dental, M::FormsDialog, 7, "refusal"),
        row("EndodonticsForm", "endodontics", "endodontics", "Endodontics", dental, M::FormsDialog, 3, "endodontics"),
        row("SurgeryForm", "surgery", "surgery", "Surgery", dental, M::FormsDialog, 4, "surgery", &storeNameAndAge),
        row("ProsthesisForm", "prosthesis", "prosthesis", "Prosthesis", dental, M::FormsDialog, 6, "prosthesis"),
        row("CosmeticForm", "cosmetic", "cosmetic", "Cosmetic", dental, M::FormsDialog, 5, "cosmetic"),
        row("OrthodonticContract", "ortho_contract", "orthodontics", "Orthodontics", dental, M::FormsDialog, 0,
            "ortho_contract_new", &wordingByDate),
        row("OldOrthoPxConsent", "ortho_informed_consent", "orthoInformedConsent", "Ortho Informed Consent", dental,
            M::FormsDialog, 1, "ortho_informed_consent", &onlyWithOldContract),
    };
    return rows;
}

const FormRow &recordForm(const RecordForm &which) {
    for (const FormRow &r : recordForms())
        if (r.form == which)
            return r;
    // A name that no row holds is a programming error, so it throws rather than returning a
    // failure.
    throw std::logic_error("no form named " + which.toStdString() + " in the registry");
}

QList<FormRow> formsInMenu(bool dental, FormMenu menu) {
    QList<FormRow> found;
    for (const FormRow &r : recordForms())
        if (r.dental == dental && r.menu == menu)
            found.append(r);
    // Stable, so rows sharing a place keep their registry order; e.g. optical action buttons come
    // out Warranty (0), then Replacement (1).
    std::stable_sort(found.begin(), found.end(), [](const FormRow &a, const FormRow &b) { return a.place < b.place; });
    return found;
}

} // namespace velmora
