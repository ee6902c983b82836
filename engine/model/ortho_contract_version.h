#pragma once

#include <QDateTime>

namespace velmora {

// Orthodontic contracts signed before this moment (6 January 2026, 00:00 local
// time) keep the old wording; every other contract has the new one.
QDateTime oldContractCutOff();

// The version rule: a contract is old when it is signed and dated strictly
// before the cut-off. A signed contract without a date (invalid `signDate`)
// is judged by `now`. Used by the contract's screen and document and by the
// orthodontic informed consent, which applies exactly to old contracts.
bool isOldContract(bool isSigned, const QDateTime &signDate, const QDateTime &now = QDateTime::currentDateTime());

} // namespace velmora
