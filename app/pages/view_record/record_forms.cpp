#include "pages/view_record/record_forms.h"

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

namespace velmora {

QWidget *makeRecordForm(RecordForm which, const FormPatient &patient) {
    switch (which) {
    case RecordForm::InformedConsent: return new InformedConsent(patient);
    case RecordForm::BracesRemoval: return new BracesRemovalForm(patient);
    case RecordForm::Refusal: return new RefusalForm(patient);
    case RecordForm::Endodontics: return new EndodonticsForm(patient);
    case RecordForm::Surgery: return new SurgeryForm(patient);
    case RecordForm::Prosthesis: return new ProsthesisForm(patient);
    case RecordForm::Cosmetic: return new CosmeticForm(patient);
    case RecordForm::Orthodontics: return new OrthodonticContract(patient);
    case RecordForm::OrthoInformedConsent: return new OldOrthoPxConsent(patient);
    case RecordForm::Warranty: return new WarrantyForm(patient);
    case RecordForm::Replacement: return new ReplacementForm(patient);
    }
    return nullptr;
}

} // namespace velmora
