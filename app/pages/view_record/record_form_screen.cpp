/*
 * Builds the signed-form screen over the state that the registry row makes for the patient.
 */
#include "app/pages/view_record/record_form_screen.h"

#include "app/pages/view_record/signed_form/signed_form_page.h"

namespace velmora {

SignedFormPage *makeRecordForm(const RecordForm &which, const FormPatient &patient) {
    return new SignedFormPage(recordForm(which).state(patient));
}

} // namespace velmora
