#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the consent to a tooth extraction or other oral surgery, signed by the patient (or a parent or guardian) and the dentist.
class SurgeryFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit SurgeryFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getSurgeryForm() { return load(); }
    QCoro::Task<void> insertSurgeryForm(QByteArray patientPicture,
                                        std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
