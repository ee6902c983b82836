#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the refusal of a treatment that the dentist recommended, signed by the patient.
class RefusalFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit RefusalFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getRefusalForm() { return load(); }
    QCoro::Task<void> insertRefusalForm(QByteArray patientPicture,
                                        std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
