/*
 * Maps the two departments to and from their stored text, and to the three tables each one's
 * patients are kept in.
 */
#include "engine/model/department.h"

namespace velmora {

QString departmentText(Department department) {
    return department == Department::Dental ? QStringLiteral("Dental") : QStringLiteral("Optical");
}

std::optional<Department> departmentFromText(const QString &text) {
    if (text == QLatin1String("Dental"))
        return Department::Dental;
    if (text == QLatin1String("Optical"))
        return Department::Optical;
    return std::nullopt;
}

// Unlike departmentFromText, any text other than exactly "Dental" counts here, including "dental",
// which gives Optical.
Department departmentOrOptical(const QString &text) {
    return text == QLatin1String("Dental") ? Department::Dental : Department::Optical;
}

Department otherDepartment(Department department) {
    return department == Department::Dental ? Department::Optical : Department::Dental;
}

// Both table sets are built once on first use. The returned reference stays valid for the life of
// the program.
const DepartmentTables &tablesOf(Department department) {
    static const DepartmentTables dental{Department::Dental, QStringLiteral("patientinfo"),
                                         QStringLiteral("TreatmentRecord"), QStringLiteral("PatientBalances")};
    static const DepartmentTables optical{Department::Optical, QStringLiteral("opticalPatientInfo"),
                                          QStringLiteral("opticalTreatmentRecord"),
                                          QStringLiteral("opticalPatientBalances")};
    return department == Department::Dental ? dental : optical;
}

} // namespace velmora
