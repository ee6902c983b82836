#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the clinic's general treatment consent, signed by the patient (or a parent or guardian) and the dentist.
class InformedConsentState : public SignedFormState {
    Q_OBJECT
public:
    explicit InformedConsentState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getConsent() { return load(); }
    QCoro::Task<void> insertConsent(QByteArray patientPicture,
                                    std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
