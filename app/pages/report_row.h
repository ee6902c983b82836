#pragma once

#include "infra/query_result.h"

#include <QHash>
#include <QString>

namespace velmora {

// One result row of the report lists, whole: column name to value, NULL absent.
using ReportRow = QHash<QString, SqlText>;
ReportRow rowAsMap(const QueryRow &row);
// A value as a row shows it: NULL as "".
inline QString shownText(const ReportRow &row, const QString &column) {
    return row.value(column).value_or(QString());
}
// "Female  |  25 y.o.  |  North/South"
QString patientSubtitle(const ReportRow &row, const QString &age);

} // namespace velmora
