#pragma once

#include "pages/report_row.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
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
    QString role;       // "" when never written
    QString department; // "" when never written

    // Catches its own failures (loadFailed); of overlapping loads the newest wins.
    QCoro::Task<void> getBranches();
    // A tap on a row: hands its branch on under `bFilter`; returns it.
    QString selectBranch(int index);

signals:
    void changed();
    void empty();

private:
    quint64 _generation = 0;
};

// The patients with an entry dated today (the database server's day) at the
// branch handed over in `bFilter`.
class PxTodayBranchState : public QObject {
    Q_OBJECT
public:
    explicit PxTodayBranchState(QObject *parent = nullptr, bool start = true);

    QList<ReportRow> patientRows; // each with the added "age"
    bool isLoading = true;
    bool loadFailed = false;
    QString department;
    QString selectedBranch;

    bool dental() const { return department == QLatin1String("Dental"); }

    QCoro::Task<void> getPatientsToday();
    QString selectPatient(int index);
    // Whole days since the birth date divided by 365, rounded down; 0 when it is no date.
    static int ageOf(const SqlText &birthdate, const QDateTime &at);

signals:
    void changed();
    void empty();

private:
    quint64 _generation = 0;
};

} // namespace velmora
