#pragma once

#include "engine/infra/sql_render.h"
#include "engine/model/department.h"
#include "engine/model/role.h"
#include "engine/pages/reports/report_row.h"
#include "engine/utils/load_guard.h"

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
    QString failureText; // what the page says of a failed load
    QString totalText;
    Role role = Role::None;
    Department department = Department::Optical;
    QString dateText; // "March 4, 2025" at first, "Mar 4, 2025" once a day is picked
    std::optional<QDateTime> pickedDate;
    QStringList permittedBranches;

    bool isAdmin() const { return role == Role::Admin; }
    bool isBranchHead() const { return role == Role::BranchHead; }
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
    // The local calendar day of `date` (today when none) as :start and :end.
    static Params dayParams(const std::optional<QDateTime> &date);

signals:
    void changed();
    void empty(); // a load ended with no row: "No patients yet"

private:
    LoadGuard _loads{this};
};

} // namespace velmora
