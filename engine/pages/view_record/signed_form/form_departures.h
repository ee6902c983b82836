#pragma once

#include "engine/pages/view_record/signed_form/signed_form.h"

// The code of the forms that depart from the common behaviour, each added to
// the form's description by its row in the registry (record_forms).
namespace velmora::signed_form {

// The surgery consent stores the patient's name and age with the form, and a
// stored age wins over the handed one (one that is not a number fails the load).
void storeNameAndAge(Description &form);

// The orthodontic contract's wording follows its date: after every load, a
// contract of the old scheme shows and prints the old texts (three pages).
void wordingByDate(Description &form);
inline const QString kOldContractTexts = QStringLiteral("ortho_contract_old");

// The orthodontic informed consent applies exactly to a patient whose
// contract has the old wording.
void onlyWithOldContract(Description &form);

} // namespace velmora::signed_form
