#pragma once

#include "engine/infra/query_result.h"
#include "engine/infra/sql_render.h"
#include "engine/model/department.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>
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

// One column of the patient tables: the record's field that holds it, what a
// new row (a registration or a copy) gives it, and whether the copy's
// duplicate check and the patient-info edit use it.
struct PatientColumn {
    enum class Made {
        Generated, // by the database (the key), named by no insert
        Default,   // named by no insert: the schema's default
        Bound,     // the record's field, bound under `param`
        Null,      // bound under `param`, always absent
        Literal,   // the SQL literal `literal`
    };
    enum class Edit {
        No,
        Filled,       // a changed value may not be empty
        EmailAddress, // a changed value is empty or a valid address
    };

    QLatin1StringView name; // as in the schema
    // The field that holds the value, one of the three (none for a column the
    // record does not read).
    SqlText PatientRecord::*text = nullptr;
    std::optional<int> PatientRecord::*number = nullptr;
    int PatientRecord::*key = nullptr; // a value that is not a number reads as 0
    Made made = Made::Bound;
    QLatin1StringView param;   // Bound, Null
    QLatin1StringView literal; // Literal
    bool dentalOnly = false;   // a column of patientinfo alone
    bool identifies = false;   // compared by the copy's duplicate check, bound under `name`
    Edit edit = Edit::No;
    // The edit's parameter for the new value; the loaded one is bound under
    // "old" and this name with a capital first letter.
    QLatin1StringView editParam;
};

namespace patient_columns {

using namespace Qt::Literals::StringLiterals;
using Made = PatientColumn::Made;
using Edit = PatientColumn::Edit;

// Every column of patientinfo, in the order of the inserts; opticalPatientInfo
// has those that are not dental only. A new column is a row here, its field
// above, and its place in the schema and its upgrade.
inline constexpr PatientColumn kAll[] = {
    {.name = "PatientID"_L1, .key = &PatientRecord::patientID, .made = Made::Generated},
    {.name = "name"_L1, .text = &PatientRecord::name, .param = "name"_L1, .identifies = true},
    {.name = "nickname"_L1, .text = &PatientRecord::nickname, .param = "nickname"_L1, .identifies = true},
    {.name = "sex"_L1, .text = &PatientRecord::sex, .param = "gender"_L1, .identifies = true},
    {.name = "birthdate"_L1, .text = &PatientRecord::birthdate, .param = "birthdate"_L1, .identifies = true},
    {.name = "age"_L1, .number = &PatientRecord::age, .param = "age"_L1},
    {.name = "nationality"_L1, .text = &PatientRecord::nationality, .param = "nationality"_L1, .identifies = true},
    {.name = "occupation"_L1, .text = &PatientRecord::occupation, .made = Made::Null, .param = "occupation"_L1},
    {.name = "homeaddress"_L1, .text = &PatientRecord::address, .param = "address"_L1, .identifies = true},
    {.name = "mobilenumber"_L1,
     .text = &PatientRecord::mobile,
     .param = "mobilenumber"_L1,
     .identifies = true,
     .edit = Edit::Filled,
     .editParam = "mobnum"_L1},
    {.name = "telephonenumber"_L1, .text = &PatientRecord::telephone, .param = "telephone"_L1, .identifies = true},
    {.name = "emailaddress"_L1,
     .text = &PatientRecord::email,
     .param = "email"_L1,
     .identifies = true,
     .edit = Edit::EmailAddress,
     .editParam = "emailAdd"_L1},
    {.name = "chiefcomplaint"_L1,
     .text = &PatientRecord::complaint,
     .made = Made::Literal,
     .literal = "'None'"_L1,
     .edit = Edit::Filled,
     .editParam = "chiefcomp"_L1},
    {.name = "remarks"_L1,
     .text = &PatientRecord::remarks,
     .made = Made::Literal,
     .literal = "'None'"_L1,
     .edit = Edit::Filled,
     .editParam = "remarks"_L1},
    {.name = "package"_L1,
     .text = &PatientRecord::package,
     .made = Made::Literal,
     .literal = "'None'"_L1,
     .edit = Edit::Filled,
     .editParam = "package"_L1},
    {.name = "ortho"_L1, .text = &PatientRecord::ortho, .param = "type"_L1, .dentalOnly = true},
    {.name = "branch"_L1, .text = &PatientRecord::branchText, .param = "branch"_L1},
    {.name = "dentalChart"_L1, .made = Made::Default, .dentalOnly = true}, // the chart's own
};

// Whether the department's table has the column.
bool inTable(const PatientColumn &column, Department department);

// The names of the columns of the department's table, in order.
QStringList names(Department department);

// The insert of a new patient row into the department's table:
// "INSERT INTO <table>(<columns>) VALUES(<values>)", the columns and values
// joined by `separator`, with the values `insertParams` binds.
QString insertStatement(Department department, QStringView separator = u",");
Params insertParams(const PatientRecord &row, Department department);

// How many rows of the department's table equal `row` in every identifying
// column (absent equal to absent), locking what it reads, with the values
// `duplicateParams` binds.
QString duplicateCheck(Department department);
Params duplicateParams(const PatientRecord &row);

// The columns the patient-info edit changes, in order.
QList<const PatientColumn *> edited();
// The edit: every edited column set, written only while each still holds,
// byte for byte, the loaded value (bound under `oldParam`).
QString editStatement(Department department);
QString oldParam(const PatientColumn &column);
// "SELECT <the edited columns> FROM <table> WHERE PatientID = :id".
QString editedSelect(Department department);

} // namespace patient_columns

} // namespace velmora
