#pragma once

#include "pages/view_record/signed_form/signed_form.h"

namespace velmora {

// The optical forms share one layout: the patient's name, signature and date
// in one row, and a single fixed page with bold headings.
signed_form::Description opticalFormDescription(QString key, QString table);

} // namespace velmora
