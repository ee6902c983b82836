#pragma once

#include "model/department.h"
#include "model/role.h"
#include "pages/report_row.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// The patients treated at the branch handed over in `bFilter` on the day of
// `date` (today when none), with the branch's income of that day.
class SalesTodayBranchState : public QObject {
    Q_OBJECT
public:
    // Reads role, department and `bFilter`; `start` begins the load.
    explicit SalesTodayBranchState(std::optional<QDateTime> date, QObject *parent = nullptr, bool start = true);

    QList<ReportRow> patientRows;
    bool isLoading = true;
    bool loadFailed = false;
    QString totalText;
    Role role = Role::None;
    QString selectedBranch;
    Department department = Department::Optical;
    std::optional<QDateTime> date;

    bool dental() const { return department == Department::Dental; }
    bool showsIncome() const { return role == Role::Admin || role == Role::BranchHead; }

    QCoro::Task<void> getPatientsToday();
    QString selectPatient(int index);
    // Whole days since the birth date divided by 365, rounded down.
    static std::optional<int> calculateAge(const SqlText &birthdate, const QDateTime &at);

signals:
    void changed();
    void empty();

private:
    quint64 _generation = 0;
};

} // namespace velmora
