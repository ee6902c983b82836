#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the consent to cosmetic treatment (bleaching, whitening, bonding, veneers), signed by the patient (or a parent or guardian) and the dentist.
class CosmeticFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit CosmeticFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getCosmeticForm() { return load(); }
    QCoro::Task<void> insertContract(QByteArray patientPicture,
                                     std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
