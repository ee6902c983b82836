/*
 * Turns query rows of a department's patient table into PatientRecord values by column name. A
 * table of member pointers pairs each text field with its column. Columns finds every column's
 * position in a row, and read() copies values through those positions. fromRows reuses one Columns
 * for consecutive rows that share a column-name list, so the name lookups run once per result
 * rather than once per row.
 */
#include "model/patient_record.h"

#include <array>
#include <iterator>

namespace velmora {

using namespace Qt::Literals::StringLiterals;

namespace {

// The text columns of the patient table and where each goes in the record.
struct TextField {
    // A pointer to member, so one loop in read() fills every text field.
    SqlText PatientRecord::*member;
    QLatin1StringView column;
};
constexpr TextField kTextFields[] = {
    {&PatientRecord::name, "name"_L1},
    {&PatientRecord::nickname, "nickname"_L1},
    {&PatientRecord::sex, "sex"_L1},
    {&PatientRecord::birthdate, "birthdate"_L1},
    {&PatientRecord::nationality, "nationality"_L1},
    {&PatientRecord::occupation, "occupation"_L1},
    {&PatientRecord::address, "homeaddress"_L1},
    {&PatientRecord::mobile, "mobilenumber"_L1},
    {&PatientRecord::telephone, "telephonenumber"_L1},
    {&PatientRecord::email, "emailaddress"_L1},
    {&PatientRecord::complaint, "chiefcomplaint"_L1},
    {&PatientRecord::remarks, "remarks"_L1},
    {&PatientRecord::package, "package"_L1},
    {&PatientRecord::ortho, "ortho"_L1}, // dental only
    {&PatientRecord::branchText, "branch"_L1},
};
constexpr size_t kTextCount = std::size(kTextFields);

// Where each column is in a result; -1 where it lacks one.
struct Columns {
    explicit Columns(const QueryRow &row) : id(row.indexOf("PatientID"_L1)), age(row.indexOf("age"_L1)) {
        for (size_t i = 0; i < kTextCount; ++i)
            text[i] = row.indexOf(kTextFields[i].column);
    }
    int id, age;
    std::array<int, kTextCount> text;
};

// A negative position reads as absent instead of indexing the row.
SqlText column(const QueryRow &row, int index) { return index < 0 ? SqlText() : row.at(index); }

PatientRecord read(const QueryRow &row, Department department, const Columns &c) {
    PatientRecord p;
    p.department = department;
    // An absent or non-numeric id reads as 0, because toInt fails on such text.
    p.patientID = column(row, c.id).value_or(QString()).toInt();
    for (size_t i = 0; i < kTextCount; ++i) {
        // Outside Dental, ortho stays absent even when the row has that column.
        if (kTextFields[i].member == &PatientRecord::ortho && department != Department::Dental)
            continue;
        p.*kTextFields[i].member = column(row, c.text[i]);
    }
    // An age that does not parse leaves age absent rather than 0.
    bool ok = false;
    const int age = column(row, c.age).value_or(QString()).toInt(&ok);
    if (ok)
        p.age = age;
    return p;
}

} // namespace

PatientRecord PatientRecord::fromRow(const QueryRow &row, Department department) {
    return read(row, department, Columns(row));
}

QList<PatientRecord> PatientRecord::fromRows(const std::vector<QueryRow> &rows, Department department) {
    QList<PatientRecord> out;
    out.reserve(qsizetype(rows.size()));
    std::optional<Columns> columns;
    const QStringList *names = nullptr;
    for (const QueryRow &row : rows) {
        // Compares the address of the column-name list. A row from another result has its own list
        // and triggers a fresh lookup, so a mixed vector still reads correctly.
        if (!columns || &row.columns() != names) { // the rows of one result share their column names
            columns.emplace(row);
            names = &row.columns();
        }
        out.append(read(row, department, *columns));
    }
    return out;
}

} // namespace velmora
