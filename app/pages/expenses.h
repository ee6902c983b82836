#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTableWidget;
class QToolButton;

namespace velmora {

class DarkDialog;
class ExpensesState;
class Spinner;

// Page 9 of the main screen: the expense book of a branch.
class Expenses : public QWidget {
    Q_OBJECT
public:
    explicit Expenses(QWidget *parent = nullptr);
    Expenses(QWidget *parent, bool start);

    ExpensesState *state() const { return _state; }
    QTableWidget *table() const { return _table; }

    void pickMonth();
    void showAlertDialogAddExpenses();
    // A long press on the row at `row` of the table (the Admin's delete).
    void longPressRow(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void rebuild();
    void fillTable();
    void showAlertDialogDelExpenses(qint64 expenseId);
    void submitAdd();

    ExpensesState *_state = nullptr;
    QLabel *_month = nullptr;
    QToolButton *_monthButton = nullptr;
    QComboBox *_branches = nullptr;
    Spinner *_branchSpinner = nullptr;
    QPushButton *_branchRetry = nullptr;
    QLabel *_todayTotal = nullptr;
    QStackedLayout *_stack = nullptr;
    QTableWidget *_table = nullptr;
    QPushButton *_addButton = nullptr;
    bool _syncing = false;

    QPointer<DarkDialog> _addDialog;
    QPointer<QLineEdit> _dateField, _purposeField, _amountField, _branchField;
};

} // namespace velmora
