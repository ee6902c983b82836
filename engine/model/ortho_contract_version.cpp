/*
 * Tells old from new orthodontic contracts: a signed one is old when its date, or now if undated,
 * precedes the cut-off.
 */
#include "engine/model/ortho_contract_version.h"

namespace velmora {

QDateTime oldContractCutOff() { return QDateTime(QDate(2026, 1, 6), QTime(0, 0)); }

bool isOldContract(bool isSigned, const QDateTime &signDate, const QDateTime &now) {
    if (!isSigned)
        return false;
    return (signDate.isValid() ? signDate : now) < oldContractCutOff();
}

} // namespace velmora
