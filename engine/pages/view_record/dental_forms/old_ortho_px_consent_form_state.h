#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the orthodontic informed consent for patients whose contract was signed in the old wording.
class OldOrthoPxConsentState : public SignedFormState {
    Q_OBJECT
public:
    explicit OldOrthoPxConsentState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getContract() { return load(); }
    QCoro::Task<void> insertContract(QByteArray patientPicture,
                                     std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
