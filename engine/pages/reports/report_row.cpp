/*
 * Helpers shared by the report lists: a query row becomes a column-to-value hash, a patient gets a
 * one-line subtitle, and a tapped row's PatientID is stored as the selected patient.
 */
#include "engine/pages/reports/report_row.h"

#include "engine/utils/shared_pref/preferences.h"

namespace velmora {

ReportRow rowAsMap(const QueryRow &row) {
    ReportRow out;
    for (const auto &[name, value] : row.toMap())
        out.insert(name, value);
    return out;
}

QString patientSubtitle(const ReportRow &row, const QString &age) {
    return shownText(row, QStringLiteral("sex")) + QStringLiteral("  |  ") + age + QStringLiteral(" y.o.  |  ") +
           shownText(row, QStringLiteral("branch"));
}

QString selectPatientAt(const QList<ReportRow> &rows, int index) {
    if (index < 0 || index >= rows.size())
        return {};
    QString id = shownText(rows.at(index), QStringLiteral("PatientID"));
    // With an empty or NULL id the stored pxID keeps its previous value.
    if (!id.isEmpty()) {
        Preferences &selected = SelectedPatient::get();
        selected.setText(QStringLiteral("pxID"), id);
    }
    return id;
}

} // namespace velmora
