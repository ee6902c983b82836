/*
 * Plugs the dental chart and the medical history screens into the patient record's hooks; each
 * hook builds a new widget from the patient details passed to it.
 */
#include "pages/view_record/dental_forms/dental_forms.h"

#include "pages/view_record/dental_forms/dental_chart.h"
#include "pages/view_record/dental_forms/medical_history.h"
#include "pages/view_record/record_hooks.h"

namespace velmora {

void registerDentalForms() {
    RecordHooks &hooks = RecordHooks::instance();
    // The chart's hook takes the name before the identifier, the history's takes the identifier
    // first.
    hooks.dentalChart = [](const QString &pxName, int pxID) -> QWidget * { return new DentalChart(pxName, pxID); };
    hooks.medicalHistory = [](int pxID, const QString &pxName, const QString &pxSex, const QString &pxEmail,
                              bool isAdmin) -> QWidget * {
        return new MedicalHistory(MedicalHistoryState::Patient{pxID, pxName, pxSex, pxEmail, isAdmin});
    };
}

} // namespace velmora
