#pragma once

#include "app/pages/reports/report_controls.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace velmora {

class DarkDialog;
class ExpensesModel;
class ExpensesState;
class ScreenStack;

// Page 9 of the main screen: the expense book of a branch.
class Expenses : public QWidget {
    Q_OBJECT
public:
    explicit Expenses(QWidget *parent = nullptr);
    Expenses(QWidget *parent, bool start);

    ExpensesState *state() const { return _state; }
    QTableView *table() const { return _table; }

    void pickMonth();
    void showAlertDialogAddExpenses();
    // A long press on the row at `row` of the table (the Admin's delete).
    void longPressRow(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void showState();
    void showAlertDialogDelExpenses(qint64 expenseId);
    void submitAdd();

    ExpensesState *_state = nullptr;
    QLabel *_month = nullptr;
    QToolButton *_monthButton = nullptr;
    report_controls::BranchPicker _branchPicker;
    QLabel *_todayTotal = nullptr;
    ScreenStack *_stack = nullptr;
    QWidget *_noBranch = nullptr;
    QTableView *_table = nullptr;
    ExpensesModel *_model = nullptr;
    QPushButton *_addButton = nullptr;

    QPointer<DarkDialog> _addDialog;
    QPointer<QLineEdit> _dateField, _purposeField, _amountField, _branchField;
};

} // namespace velmora
