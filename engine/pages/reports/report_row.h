#pragma once

#include "engine/infra/query_result.h"

#include <QHash>
#include <QList>
#include <QString>

namespace velmora {

// One result row of the report lists, whole: column name to value, NULL absent.
using ReportRow = QHash<QString, SqlText>;
ReportRow rowAsMap(const QueryRow &row);
// A value as a row shows it: NULL as "".
inline QString shownText(const ReportRow &row, const QString &column) { return row.value(column).value_or(QString()); }
// "Female  |  25 y.o.  |  North/South"
QString patientSubtitle(const ReportRow &row, const QString &age);
// The "PatientID" of `rows[index]`, kept as the selected patient ("pxID") for the
// record to open; "" (and nothing kept) when the index is out of range or the row has none.
QString selectPatientAt(const QList<ReportRow> &rows, int index);

} // namespace velmora
