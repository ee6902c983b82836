#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the consent to root canal treatment with its fee, signed by the patient (or a parent or guardian) and the dentist.
class EndodonticsFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit EndodonticsFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getEndodonticsForm() { return load(); }
    QCoro::Task<void> insertEndodonticsForm(QByteArray patientPicture,
                                            std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
