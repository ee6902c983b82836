#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the acknowledgment an optical patient signs on receiving replacement eyeglasses.
class ReplacementFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit ReplacementFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getReplacementForm() { return load(); }
    QCoro::Task<void> insertReplacementForm(QByteArray patientPicture,
                                            std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
