#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the consent to the terms of a denture or other prosthesis with its package cost, signed by the patient.
class ProsthesisFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit ProsthesisFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getProsthesisForm() { return load(); }
    QCoro::Task<void> insertProsthesisForm(QByteArray patientPicture,
                                           std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
