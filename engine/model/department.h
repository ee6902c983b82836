#pragma once

#include <QString>
#include <optional>

namespace velmora {

// The two clinics a patient can belong to. Stored texts are "Dental" and
// "Optical"; each department keeps its patients in tables of its own.
enum class Department { Dental, Optical };

// The tables one department's patients live in.
struct DepartmentTables {
    Department department;
    QString patients; // patientinfo / opticalPatientInfo
    QString entries;  // TreatmentRecord / opticalTreatmentRecord
    QString balances; // PatientBalances / opticalPatientBalances
};

// "Dental" or "Optical", as stored and shown.
QString departmentText(Department department);
// The department a text names exactly; absent for any other text.
std::optional<Department> departmentFromText(const QString &text);
// How the registry reads a stored department: "Dental" is the dental clinic,
// any other text the optical one.
Department departmentOrOptical(const QString &text);
Department otherDepartment(Department department);
const DepartmentTables &tablesOf(Department department);

} // namespace velmora
