/*
 * Turns a query row into a column-to-value hash, and joins a patient's sex, age and branch columns
 * into one subtitle line.
 */
#include "pages/report_row.h"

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

} // namespace velmora
