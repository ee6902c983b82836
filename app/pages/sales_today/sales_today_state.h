#pragma once

#include "pages/report_row.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// The money received on one local calendar day per branch, in the signed-in
// user's department: every branch with its sum, and for the Admin the day's
// total over all branches and the choice of another day.
class SalesTodayState : public QObject {
    Q_OBJECT
public:
    // Reads role and department; `start` reads a Branch Head's branches and
    // begins the load for today (not awaited).
    explicit SalesTodayState(QObject *parent = nullptr, bool start = true);

    QList<ReportRow> branchRows;
    bool isLoading = true;
    bool loadFailed = false;
    QString totalText;
    QString role;
    QString department;
    QString dateText; // "March 4, 2025" at first, "Mar 4, 2025" once a day is picked
    std::optional<QDateTime> pickedDate;
    QStringList permittedBranches;

    bool isAdmin() const { return role == QLatin1String("Admin"); }
    bool isBranchHead() const { return role == QLatin1String("Branch Head"); }
    bool showsBranchTotals() const { return isAdmin() || isBranchHead(); }

    void getBranchPermissions();
    // The day of `date`, or today. Catches its own failures (loadFailed); of
    // overlapping loads the newest wins.
    QCoro::Task<void> getBranches(std::optional<QDateTime> date = std::nullopt);
    // The Admin's date picker: loads that day.
    void pickDay(const QDate &day);
    // A tap on a row: hands its branch on under `bFilter`; returns it.
    QString selectBranch(int index);
    // The branch page closed and handed back `date`: reloads for it when there is one.
    void branchPageClosed(const std::optional<QDateTime> &date);

    // The text of a day's or a branch's sum: "0" for NULL, else the plain
    // decimal format of the number (0 when it does not read as one).
    static QString sumText(const SqlText &sum);

signals:
    void changed();
    void empty(); // a load ended with no row: "No patients yet"

private:
    quint64 _generation = 0;
};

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
    QString role;
    QString selectedBranch;
    QString department;
    std::optional<QDateTime> date;

    bool dental() const { return department == QLatin1String("Dental"); }
    bool showsIncome() const {
        return role == QLatin1String("Admin") || role == QLatin1String("Branch Head");
    }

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
