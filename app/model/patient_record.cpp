/*
 * Turns database query rows into PatientRecord values. Columns finds each column's position by
 * name, and read copies every field out by those positions; a column the result lacks leaves its
 * field empty. fromRows builds one Columns per run of rows that share a column-name list, and the
 * department decides whether ortho is read.
 */
#include "model/patient_record.h"

namespace velmora {

using namespace Qt::Literals::StringLiterals;

namespace {

// Where each column of the patient table is in a result; -1 where it lacks one.
struct Columns {
    explicit Columns(const QueryRow &row)
        : id(row.indexOf("PatientID"_L1)), name(row.indexOf("name"_L1)), nickname(row.indexOf("nickname"_L1)),
          sex(row.indexOf("sex"_L1)), birthdate(row.indexOf("birthdate"_L1)),
          nationality(row.indexOf("nationality"_L1)), occupation(row.indexOf("occupation"_L1)),
          address(row.indexOf("homeaddress"_L1)), mobile(row.indexOf("mobilenumber"_L1)),
          telephone(row.indexOf("telephonenumber"_L1)), email(row.indexOf("emailaddress"_L1)),
          complaint(row.indexOf("chiefcomplaint"_L1)), remarks(row.indexOf("remarks"_L1)),
          package(row.indexOf("package"_L1)), ortho(row.indexOf("ortho"_L1)), branch(row.indexOf("branch"_L1)),
          age(row.indexOf("age"_L1)) {}
    int id, name, nickname, sex, birthdate, nationality, occupation, address, mobile, telephone, email, complaint,
        remarks, package, ortho, branch, age;
};

// A negative index returns a default SqlText instead of calling row.at, so a missing column never
// indexes the row.
SqlText column(const QueryRow &row, int index) { return index < 0 ? SqlText() : row.at(index); }

PatientRecord read(const QueryRow &row, Department department, const Columns &c) {
    PatientRecord p;
    p.department = department;
    // An absent or non-numeric ID becomes 0, because QString::toInt gives 0 when parsing fails.
    p.patientID = column(row, c.id).value_or(QString()).toInt();
    p.name = column(row, c.name);
    p.nickname = column(row, c.nickname);
    p.sex = column(row, c.sex);
    p.birthdate = column(row, c.birthdate);
    p.nationality = column(row, c.nationality);
    p.occupation = column(row, c.occupation);
    p.address = column(row, c.address);
    p.mobile = column(row, c.mobile);
    p.telephone = column(row, c.telephone);
    p.email = column(row, c.email);
    p.complaint = column(row, c.complaint);
    p.remarks = column(row, c.remarks);
    p.package = column(row, c.package);
    // Only dental records read ortho; for other departments it keeps its default even when the
    // result has the column.
    if (department == Department::Dental)
        p.ortho = column(row, c.ortho);
    p.branchText = column(row, c.branch);
    bool ok = false;
    // Age is set only when the text parses as an integer; empty or non-numeric text leaves p.age
    // at its default.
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
        // Compares the address of the column-name list, not its contents, so a new result is
        // looked up afresh even when its names are the same.
        if (!columns || &row.columns() != names) { // the rows of one result share their column names
            columns.emplace(row);
            names = &row.columns();
        }
        out.append(read(row, department, *columns));
    }
    return out;
}

} // namespace velmora
