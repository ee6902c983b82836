#pragma once

#include "model/department.h"
#include "pages/report_row.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace velmora {

// The patients with an entry dated today (the database server's day) at the
// branch handed over in `bFilter`.
class PxTodayBranchState : public QObject {
    Q_OBJECT
public:
    explicit PxTodayBranchState(QObject *parent = nullptr, bool start = true);

    QList<ReportRow> patientRows; // each with the added "age"
    bool isLoading = true;
    bool loadFailed = false;
    Department department = Department::Optical;
    QString selectedBranch;

    bool dental() const { return department == Department::Dental; }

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
