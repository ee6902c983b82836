#pragma once

#include "model/department.h"
#include "pages/report_row.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// The patients with at least one treatment entry at one branch on one local
// calendar day, in the dental or the optical department.
class PatientsFromSalesState : public QObject {
    Q_OBJECT
public:
    // Reads the department; `start` begins the load (not awaited).
    PatientsFromSalesState(const QString &branch, const QDateTime &date, QObject *parent = nullptr, bool start = true);

    QList<ReportRow> patients;
    bool isLoading = true;
    bool loadFailed = false;
    std::optional<Department> department; // absent when none was stored
    QList<Department> departments{Department::Dental, Department::Optical};
    QString bFilter; // the branch of the statement
    QDateTime date;

    bool dental() const { return department == Department::Dental; }

    // Catches its own failures (loadFailed). Of overlapping loads the newest wins.
    QCoro::Task<void> getPatients();
    void chooseDepartment(Department department);
    // Writes the row's PatientID under `pxID`; returns it, empty when none.
    QString selectPatient(int index);

    // Calendar age in whole years on `today`; absent when `birthdate` is no date.
    static std::optional<int> calculateAge(const SqlText &birthdate, const QDate &today);

signals:
    void changed();

private:
    quint64 _generation = 0;
};

} // namespace velmora
