#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the consent to take off braces that another clinic put on, countersigned by the dentist.
class BracesRemovalFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit BracesRemovalFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getBracesRemovalForm() { return load(); }
    QCoro::Task<void> insertBracesRemovalForm(QByteArray patientPicture,
                                              std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
