#pragma once

#include "engine/model/department.h"
#include "engine/model/role.h"
#include "engine/pages/reports/day_list_model.h"
#include "engine/pages/reports/report_row.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// What tells the lists of one branch's patients of one day apart.
struct DayPatientsPolicy {
    enum class Age {
        WholeDays, // whole days since the birth date divided by 365
        Calendar,  // calendar years, one less before the birthday
    };

    bool serverToday = false; // the day is the database server's today, whatever `date` says
    bool withIncome = false;  // also loads the branch's income of the day
    bool handedOver = false;  // the branch came in `bFilter`, which is cleared after the load
    // The branch filtered on when `bFilter` holds none: "null" (the store's
    // text for a key never written) for the day's sales, "" for the patients
    // of today; either finds no one.
    QString noBranch;
    bool reportsEmpty = false; // emits empty() after a load that found no one
    Age age = Age::WholeDays;
    QString noAge = QStringLiteral("-"); // the age shown for a birth date that is no date

    // From the patients of today: the server's today, ages by days, "0" when unknown.
    static DayPatientsPolicy patientsToday();
    // From a branch of the day's sales: the day picked there, with the branch's income.
    static DayPatientsPolicy salesOfDay();
    // From a day of the summary's chart: calendar ages, no dialog when empty.
    static DayPatientsPolicy summaryDay();
};

// The patients with at least one treatment entry at one branch on one local
// calendar day, in the dental or the optical department.
class DayPatientsState : public QObject {
    Q_OBJECT
public:
    // Reads role and department, and the branch from `bFilter` when `branch` is
    // absent; `date` absent is today. `start` begins the load (not awaited).
    DayPatientsState(DayPatientsPolicy policy, std::optional<QString> branch, std::optional<QDateTime> date,
                     QObject *parent = nullptr, bool start = true);

    // NOLINTNEXTLINE(cppcoreguidelines-avoid-const-or-ref-data-members): fixed at construction, read by the screen
    const DayPatientsPolicy policy;
    QList<ReportRow> patientRows; // each with the shown "age" added
    bool isLoading = true;
    bool loadFailed = false;
    QString failureText; // what the page says of a failed load
    QString totalText;   // the branch's income, with a policy that loads it
    Role role = Role::None;
    std::optional<Department> department; // absent when none was stored and the policy allows it
    QList<Department> departments{Department::Dental, Department::Optical};
    QString selectedBranch;
    std::optional<QDateTime> date;

    bool dental() const { return department == Department::Dental; }
    bool showsIncome() const { return policy.withIncome && (role == Role::Admin || role == Role::BranchHead); }

    // Catches its own failures (loadFailed). Of overlapping loads the newest wins.
    QCoro::Task<void> getPatients();
    void chooseDepartment(Department department);
    // The rows as the list shows them: the name, "sex  |  age  |  branch", and the dental code.
    QList<DayListModel::Row> shownRows() const;
    // Writes the row's PatientID under `pxID`; returns it, empty when none.
    QString selectPatient(int index);

    // Whole days since the birth date divided by 365, rounded down; absent when it is no date.
    static std::optional<int> wholeDaysAge(const SqlText &birthdate, const QDateTime &at);
    // Calendar age in whole years on `today`; absent when `birthdate` is no date.
    static std::optional<int> calendarAge(const SqlText &birthdate, const QDate &today);

signals:
    void changed();
    void empty();

private:
    QString ageText(const SqlText &birthdate, const QDateTime &at) const;

    LoadGuard _loads{this};
};

} // namespace velmora
