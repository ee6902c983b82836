#pragma once

#include "pages/view_record/record_forms.h"

namespace velmora {

class SignedFormPage;

// The screen of the form `which` for `patient`, not yet shown.
SignedFormPage *makeRecordForm(RecordForm which, const FormPatient &patient);

} // namespace velmora
