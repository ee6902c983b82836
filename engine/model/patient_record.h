#pragma once

#include "infra/query_result.h"
#include "model/department.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace velmora {

// One patient as the registry stores it: the columns the record, its dialogs
// and the patient lists share, each absent where the column is NULL.
struct PatientRecord {
    Department department = Department::Dental;
    int patientID = 0;
    SqlText name, nickname, sex, birthdate /* "yyyy-MM-dd" */, nationality, occupation, address, mobile, telephone,
        email, complaint, remarks, package;
    SqlText ortho;          // dental only: "O" or "N-O"
    SqlText branchText;     // branch names joined by "/"
    std::optional<int> age; // the age column (typed at registration)

    // Reads a row of the department's patient table (SELECT *). A column the
    // row lacks reads as absent; a PatientID that is not a number reads as 0.
    static PatientRecord fromRow(const QueryRow &row, Department department);
    // The same for every row of a result, finding each column once.
    static QList<PatientRecord> fromRows(const std::vector<QueryRow> &rows, Department department);
};

} // namespace velmora
