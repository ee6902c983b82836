#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"

namespace velmora {

// The state of the orthodontic treatment contract with its fees, signed by the
// patient. Its wording follows its date: a contract signed before the cut-off
// keeps the old text and the old document.
class OrthodonticContractState : public SignedFormState {
    Q_OBJECT
public:
    explicit OrthodonticContractState(FormPatient patient, QObject *parent = nullptr);
    static signed_form::Description description();
    static const QString kNewTexts; // resource names of the two wordings
    static const QString kOldTexts;

    // The loaded contract is of the old wording (set by a load, never cleared).
    bool isOldContract = false;

    QCoro::Task<void> getContract() { return load(); }
    QCoro::Task<void> insertContract(QByteArray patientPicture,
                                     std::optional<QByteArray> dentistPicture = std::nullopt) {
        return save(std::move(patientPicture), std::move(dentistPicture));
    }
};

} // namespace velmora
