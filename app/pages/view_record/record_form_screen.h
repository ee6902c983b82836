#pragma once

#include "engine/pages/view_record/record_forms.h"

namespace velmora {

class SignedFormPage;

// The screen of the form `which` for `patient`, not yet shown. Throws
// std::logic_error when the registry has no form of that name.
SignedFormPage *makeRecordForm(const RecordForm &which, const FormPatient &patient);

} // namespace velmora
