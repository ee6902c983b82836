#pragma once

#include "engine/model/amounts.h"
#include "engine/model/branch_name.h"
#include "engine/model/department.h"
#include "engine/model/role.h"
#include "engine/pages/reports/report_row.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// The expense book of one branch: the month's rows (today's only for roles
// other than the Admin), the sum of today's rows, and adding and deleting rows.
class ExpensesState : public QObject {
    Q_OBJECT
public:
    // An expense ready to be stored.
    struct NewExpense {
        QString date; // "yyyy-MM-dd"
        QString purpose;
        Money amount;
        QString branch;
    };

    // Reads role and department; `start` begins loading the branches.
    explicit ExpensesState(QObject *parent = nullptr, bool start = true);

    QString selectedMonth; // "MMMM yyyy"
    // The options are the placeholder, then the branches; the placeholder is
    // told by that place, not by its text. Empty while none is chosen.
    QString selectedBranch;
    QStringList branchOptions{kSelectBranchChoice};
    QList<ReportRow> records; // newest first
    Money todayTotal;
    Role role = Role::None;
    std::optional<Department> department; // absent when none was stored
    bool isLoadingBranches = true;
    bool isLoadingRecords = false;
    bool canAdd = false;
    bool branchesFailed = false;
    bool recordsFailed = false;
    QString branchesFailureText, recordsFailureText; // what the page says of each failed load

    bool isAdmin() const { return role == Role::Admin; }
    bool branchChosen() const { return !selectedBranch.isEmpty(); }
    bool showsTodayTotal() const {
        return branchChosen() && !isLoadingRecords && !recordsFailed && (isAdmin() || role == Role::BranchHead);
    }
    QDate firstPickableMonth() const { return QDate(2018, 1, 1); }
    QDate lastPickableMonth() const;

    QCoro::Task<void> getBranches();
    // Catches its own failures (recordsFailed); of overlapping loads the newest wins.
    QCoro::Task<void> getExpenses();
    // The drop-down's choice: a branch, or empty for the placeholder.
    void chooseBranch(const QString &branch);
    void chooseMonth(const QDate &month); // the Admin's month picker

    // The dialog's ADD: the date as shown ("yMMMd"), the purpose, the amount as
    // typed and the branch. Absent (the dialog stays open, nothing is stored)
    // when the amount is not a plain decimal that fits the column, the date
    // cannot be read, or no branch is named (an empty one).
    std::optional<NewExpense> readNewExpense(const QString &shownDate, const QString &purpose, const QString &amount,
                                             const QString &branch) const;
    // Stores it and reloads; "Recorded" or "An error has occurred" through `message`.
    QCoro::Task<void> addExpenses(NewExpense expense);
    // Deletes the row with this key and reloads; "Record deleted" or the error.
    QCoro::Task<void> deleteExpenses(qint64 expenseId);

    // Why ADD refuses a number that breaks the amount rule; empty for any
    // other text (one that is no number is refused without a word).
    static QString amountRefusal(const QString &text);
    // What the amount field keeps of a text typed key by key: digits and points.
    static QString filterAmount(const QString &text);

signals:
    void changed();
    void message(const QString &text);

private:
    // After a change: the error if it failed, the list reloaded, then `done` if it held.
    QCoro::Task<void> reloadAfterChange(std::optional<QString> failure, QString done);

    LoadGuard _loads{this};
};

} // namespace velmora
