#pragma once

#include "engine/dto/expenses.h"
#include "engine/dto/raw_sales.h"
#include "engine/model/branch_name.h"
#include "engine/model/role.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace velmora {

// One month of one branch as the summary and its chart show it: the day totals
// of the dental and the optical payments and of the expenses, and the totals
// and revenue per day that follow from them.
struct FinancialFigures {
    QList<RawSales> dentalSales;
    QList<RawSales> opticalSales;
    QList<RawSales> totalSales;
    QList<RawSales> dailyRevenue;
    QList<ExpensesRecords> dailyExpenses;
    double highestSale = 0; // the best day's sales as the chart draws its scale
    int lastDay = 31;
    QString branch;    // the branch the day totals are of
    QString monthText; // "MMMM yyyy"
};

// The financial summary of one branch and one calendar month: its figures,
// and the month's totals that follow from them.
class FinancialsState : public QObject, public FinancialFigures {
    Q_OBJECT
public:
    // Reads the role; `start` begins loading the branch list (not awaited).
    explicit FinancialsState(QObject *parent = nullptr, bool start = true);

    Role role = Role::None;
    // The list is the placeholder, then the branches; the placeholder is told
    // by that place, not by its text. Empty while none is chosen.
    QString selectedBranch;
    QStringList branchList{kSelectBranchChoice};
    bool loadingBranches = true;
    bool loadingData = true;
    bool branchesFailed = false;                  // the branch list could not be read; getBranches tries again
    bool dataFailed = false;                      // the last load of the month failed; queries tries again
    QString branchesFailureText, dataFailureText; // what the page says of each failed load
    QString revenueString, totalSalesString, expensesString, dentalSalesString, opticalSalesString;

    bool branchChosen() const { return !selectedBranch.isEmpty(); }
    // Moves whenever new figures are in place (the chart is drawn anew).
    int figuresVersion() const { return _figuresVersion; }

    // The month picker's range for this role.
    QDate firstPickableMonth() const;
    QDate lastPickableMonth() const;

    QCoro::Task<void> getBranches();
    // Loads the chosen month for the chosen branch. A load overtaken by a newer
    // choice leaves the figures to the newer one.
    QCoro::Task<void> queries();

    // The drop-down's choice (empty: none, the placeholder); starts `queries` (not awaited).
    void chooseBranch(const QString &branch);
    // The month picker's choice (any day of the month); loads when a branch is chosen.
    void chooseMonth(const QDate &month);

    // Day totals of both departments added per day, ascending by day.
    static QList<RawSales> addDays(const QList<RawSales> &dental, const QList<RawSales> &optical);
    // Per day with sales: that day's sales minus that day's expenses.
    static QList<RawSales> revenueDays(const QList<RawSales> &totals, const QList<ExpensesRecords> &expenses);
    static Money highest(const QList<RawSales> &totals);

signals:
    void changed();

private:
    LoadGuard _loads{this};
    int _figuresVersion = 0;
};

} // namespace velmora
