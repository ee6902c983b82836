#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the one-year lens warranty that an optical patient signs.
class WarrantyFormState : public SignedFormState {
    Q_OBJECT
public:
    explicit WarrantyFormState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();

    QCoro::Task<void> getWarrantyForm() { return load(); }
    QCoro::Task<void> insertWarrantyForm(QByteArray patientPicture,
                                         std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
