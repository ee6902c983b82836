#include "model/patient_record.h"

namespace velmora {

namespace {
SqlText column(const QueryRow &row, const char *name) {
    const SqlText *v = row.find(QString::fromLatin1(name));
    return v ? *v : SqlText();
}
} // namespace

PatientRecord PatientRecord::fromRow(const QueryRow &row, Department department) {
    PatientRecord p;
    p.department = department;
    p.patientID = column(row, "PatientID").value_or(QString()).toInt();
    p.name = column(row, "name");
    p.nickname = column(row, "nickname");
    p.sex = column(row, "sex");
    p.birthdate = column(row, "birthdate");
    p.nationality = column(row, "nationality");
    p.occupation = column(row, "occupation");
    p.address = column(row, "homeaddress");
    p.mobile = column(row, "mobilenumber");
    p.telephone = column(row, "telephonenumber");
    p.email = column(row, "emailaddress");
    p.complaint = column(row, "chiefcomplaint");
    p.remarks = column(row, "remarks");
    p.package = column(row, "package");
    if (department == Department::Dental)
        p.ortho = column(row, "ortho");
    p.branchText = column(row, "branch");
    bool ok = false;
    const int age = column(row, "age").value_or(QString()).toInt(&ok);
    if (ok)
        p.age = age;
    return p;
}

} // namespace velmora
