#pragma once

#include "engine/model/department.h"
#include "engine/model/role.h"
#include "engine/pages/reports/report_row.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace velmora {

// The branches a user may see, to pick the one whose patients of today show.
class PatientsTodayState : public QObject {
    Q_OBJECT
public:
    explicit PatientsTodayState(QObject *parent = nullptr, bool start = true);

    QList<ReportRow> branchRows;
    bool isLoading = true;
    bool loadFailed = false;
    QString failureText;                         // what the page says of a failed load
    Role role = Role::None;                      // None when never written
    Department department = Department::Optical; // Optical unless "Dental"

    // Catches its own failures (loadFailed); of overlapping loads the newest wins.
    QCoro::Task<void> getBranches();
    // A tap on a row: hands its branch on under `bFilter`; returns it.
    QString selectBranch(int index);

signals:
    void changed();
    void empty();

private:
    LoadGuard _loads{this};
};

} // namespace velmora
