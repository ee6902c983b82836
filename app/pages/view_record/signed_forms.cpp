/*
 * Fills the record's form table: registerSignedForms stores a factory for each of eleven
 * RecordForm values, and each factory builds the matching screen from a FormPatient. The factory
 * template turns a screen type into a lambda that creates that screen from the patient.
 * RecordHooks therefore holds only callables and never needs the screen types. Each line assigns
 * through hooks.form, so registering a form again replaces its earlier factory.
 */
#include "pages/view_record/signed_forms.h"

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
#include "pages/view_record/record_hooks.h"

namespace velmora {

namespace {
// The lambda captures nothing, and each call makes a new screen from the patient alone, with no
// parent passed. Whoever calls the factory takes the widget over.
template <class Screen>
RecordHooks::FormFactory factory() {
    return [](const FormPatient &patient) -> QWidget * { return new Screen(patient); };
}
} // namespace

void registerSignedForms() {
    RecordHooks &hooks = RecordHooks::instance();
    hooks.form(RecordForm::InformedConsent) = factory<InformedConsent>();
    hooks.form(RecordForm::BracesRemoval) = factory<BracesRemovalForm>();
    hooks.form(RecordForm::Refusal) = factory<RefusalForm>();
    hooks.form(RecordForm::Endodontics) = factory<EndodonticsForm>();
    hooks.form(RecordForm::Surgery) = factory<SurgeryForm>();
    hooks.form(RecordForm::Prosthesis) = factory<ProsthesisForm>();
    hooks.form(RecordForm::Cosmetic) = factory<CosmeticForm>();
    hooks.form(RecordForm::Orthodontics) = factory<OrthodonticContract>();
    hooks.form(RecordForm::OrthoInformedConsent) = factory<OldOrthoPxConsent>();
    hooks.form(RecordForm::Warranty) = factory<WarrantyForm>();
    hooks.form(RecordForm::Replacement) = factory<ReplacementForm>();
}

} // namespace velmora
