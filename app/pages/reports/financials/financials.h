#pragma once

#include "app/pages/reports/report_controls.h"
#include "app/utils/line_chart.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace velmora {

class FinancialsState;

// Page 10 of the main screen: one branch's month in figures, with the chart of
// its days and the month's totals.
class Financials : public QWidget {
    Q_OBJECT
public:
    explicit Financials(QWidget *parent = nullptr);
    // For tests: a state that does not load on its own.
    Financials(QWidget *parent, bool start);

    FinancialsState *state() const { return _state; }
    VLLineChart *chart() const { return _chart; }
    // Opens the month picker, as the header's arrow does.
    void pickMonth();

private:
    void build();
    void showState();
    void openDay(const QString &branch, const QDateTime &day);

    FinancialsState *_state = nullptr;
    QLabel *_month = nullptr;
    QToolButton *_monthButton = nullptr;
    report_controls::BranchPicker _branchPicker;
    QLabel *_dailyTitle = nullptr;
    QWidget *_chartBox = nullptr;
    QStackedLayout *_chartStack = nullptr;
    QLabel *_errorText = nullptr; // what a failed load of the month says
    QWidget *_chartHolder = nullptr;
    QPointer<VLLineChart> _chart;
    int _chartVersion = -1;
    QWidget *_legend = nullptr;
    QWidget *_summary = nullptr;
    QLabel *_summaryTitle = nullptr;
    QLabel *_revenue = nullptr;
    QLabel *_totalSales = nullptr;
    QLabel *_expenses = nullptr;
    QLabel *_dental = nullptr;
    QLabel *_optical = nullptr;
};

} // namespace velmora
