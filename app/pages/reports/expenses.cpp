/*
 * Shows one branch's expense book for a month in a table, lets users add a line through a dialog
 * and lets admins delete one by long press or Delete. ExpensesState holds the rows and flags; each
 * of its change signals runs showState, which derives the whole page again from that state. Loads,
 * adds and deletes are started through runDetached with the state as their last argument, and the
 * page redraws when the state signals a change. ExpensesModel turns the state's rows into display
 * strings and skips the reset when nothing differs.
 */
#include "app/pages/reports/expenses.h"

#include "app/pages/reports/report_controls.h"
#include "app/utils/app_colors.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/focus_return.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/long_press.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/month_picker.h"
#include "app/utils/ui/notice.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/row_keys.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/word_capitals.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/expenses_state.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Appends a caption and an underlined edit to the dialog body, so fields stack in call order; the
// edit is parented to the dialog and dies with it.
QLineEdit *field(DarkDialog *dialog, const QString &caption, const QString &objectName) {
    auto *label = new QLabel(caption, dialog);
    label->setFont(fonts::montserrat(13));
    dialog->body()->addWidget(label);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(objectName);
    edit->setFont(fonts::montserrat(15));
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: none;"
                                       " border-bottom: 1px solid #9E9E9E; padding: 6px; }"));
    dialog->body()->addWidget(edit);
    return edit;
}

// The keys that open a drop-down, on a field that opens its picker through
// `open`: Enter, Space, F4 and Alt+Down.
void opensFromKeyboard(QLineEdit *field, QAction *open) {
    // A local filter object parented to the field, so it is deleted with the field; it installs
    // itself on construction.
    class Keys : public QObject {
    public:
        Keys(QLineEdit *field, QAction *open) : QObject(field), _open(open) { field->installEventFilter(this); }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override {
            // Non-key events, and every key once the action is gone, pass on unchanged.
            if (event->type() != QEvent::KeyPress || !_open)
                return QObject::eventFilter(watched, event);
            const auto *key = static_cast<QKeyEvent *>(event);
            // The keypad flag is masked so the keypad's Enter counts like Return.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            const bool opens =
                (mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                            key->key() == Qt::Key_Space || key->key() == Qt::Key_F4)) ||
                (mods == Qt::AltModifier && key->key() == Qt::Key_Down);
            if (!opens)
                return QObject::eventFilter(watched, event);
            // An auto-repeat is swallowed without triggering, so holding a key opens the picker
            // once.
            if (!key->isAutoRepeat())
                _open->trigger();
            // Consumed, so neither the field nor its dialog also acts on the key.
            return true;
        }

    private:
        // QPointer reads as null once the action is deleted, which the filter checks above.
        QPointer<QAction> _open;
    };
    new Keys(field, open);
}

} // namespace

// The expense book's lines as the table shows them: the day, purpose, amount,
// encoder and branch, centred, in the page's fonts.
class ExpensesModel : public QAbstractTableModel {
public:
    explicit ExpensesModel(QObject *parent) : QAbstractTableModel(parent) {}

    // Unchanged lines keep the table as it is.
    void setRows(const QList<ReportRow> &rows) {
        // All cells are built first so they can be compared with what the table already holds.
        QList<QStringList> cells;
        cells.reserve(rows.size());
        for (const ReportRow &row : rows) {
            // Only the first ten characters are parsed, so a timestamp's time part is ignored;
            // text that does not parse is shown as it stands.
            const QDate date =
                QDate::fromString(shownText(row, QStringLiteral("expenseDate")).left(10), QStringLiteral("yyyy-MM-dd"));
            cells << QStringList{date.isValid() ? report_rules::monthDay(date) : shownText(row, "expenseDate"),
                                 shownText(row, QStringLiteral("purpose")), shownText(row, QStringLiteral("amount")),
                                 shownText(row, QStringLiteral("addedBy")), shownText(row, QStringLiteral("branch"))};
        }
        // `_filled` makes the first call always reset, even with no rows, because an empty list
        // would otherwise equal the initial empty cells.
        if (_filled && cells == _cells)
            return;
        beginResetModel();
        _cells = std::move(cells);
        _filled = true;
        endResetModel();
    }

    // A flat table: only the invisible root has rows or columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_cells.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex &index, int role) const override {
        // Guards against indexes left over from before a reset.
        if (!index.isValid() || index.row() >= _cells.size() || index.column() >= kColumns)
            return {};
        switch (role) {
        case Qt::DisplayRole: return _cells.at(index.row()).at(index.column());
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        // Columns 1 and 2, purpose and amount, use the smaller font.
        case Qt::FontRole: return index.column() == 1 || index.column() == 2 ? _small : _regular;
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const QStringList headers{QStringLiteral("Date"), QStringLiteral("Purpose"), QStringLiteral("Amount"),
                                         QStringLiteral("Encoder"), QStringLiteral("Branch")};
        // Every other role, orientation or section goes to the base class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
            return headers.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    static constexpr int kColumns = 5;
    QList<QStringList> _cells;
    bool _filled = false;
    QFont _small = fonts::poppins(13);
    QFont _regular = fonts::poppins(14);
};

// Delegates with start true, so a page built this way begins loading branches at once.
Expenses::Expenses(QWidget *parent) : Expenses(parent, true) {}

Expenses::Expenses(QWidget *parent, bool start) : QWidget(parent) {
    _state = new ExpensesState(this, false);
    // Built before the signals are connected and before showState, which reads every widget.
    build();
    connect(_state, &ExpensesState::changed, this, &Expenses::showState);
    connect(_state, &ExpensesState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    // Draws the starting state before any load has answered.
    showState();
    if (start)
        runDetached(_state->getBranches(), logs::reports(), _state);
}

void Expenses::build() {
    page_parts::setUpWhitePage(this, QStringLiteral("expenses"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 12);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    _month = new QLabel(this);
    _month->setObjectName(QStringLiteral("monthText"));
    _month->setFont(fonts::poppins(20, QFont::Light));
    header->addWidget(_month);
    _monthButton = report_controls::pickerArrow(this, QStringLiteral("monthButton"), AppColors::calendarButton());
    connect(_monthButton, &QToolButton::clicked, this, &Expenses::pickMonth);
    header->addWidget(_monthButton);
    header->addSpacing(20);
    // Choosing a branch goes to the state; the picker's retry reloads the branch list.
    _branchPicker = report_controls::BranchPicker::add(
        this, header, 18, [this](const QString &branch) { _state->chooseBranch(branch); },
        [this] { runDetached(_state->getBranches(), logs::reports(), _state); });
    header->addStretch(1);
    _todayTotal = new QLabel(this);
    _todayTotal->setObjectName(QStringLiteral("todayTotal"));
    _todayTotal->setFont(fonts::poppins(18, QFont::Light));
    _todayTotal->setStyleSheet(QStringLiteral("color: black;"));
    header->addWidget(_todayTotal);
    layout->addLayout(header);
    layout->addWidget(report_controls::headerDivider(this));

    _stack = new ScreenStack(this);
    _noBranch = new QWidget(_stack);
    _stack->addWidget(_noBranch);
    _table = new QTableView(_stack);
    _table->setObjectName(QStringLiteral("expensesTable"));
    // Parented to the table, so it lives as long as the table does.
    _model = new ExpensesModel(_table);
    _table->setModel(_model);
    _table->horizontalHeader()->setFont(fonts::poppins(15, QFont::Medium));
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->horizontalHeader()->setMinimumSectionSize(90);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(80);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setItemDelegate(new RowFrameDelegate(_table));
    _table->setWordWrap(true);
    _table->setStyleSheet(QStringLiteral("QTableView { border: none; gridline-color: #E0E0E0; color: black; }"
                                         "QHeaderView::section { background: white; border: none;"
                                         " border-bottom: 1px solid #BDBDBD; padding: 8px; }"));
    // rowAt gives -1 below the last row, which longPressRow rejects.
    new LongPress(_table->viewport(), [this](QPoint at) { longPressRow(_table->rowAt(at.y())); });
    // From the keyboard, Delete stands for the long press.
    auto *keys = new RowKeys(_table);
    keys->onLongPress = [this](int row) { longPressRow(row); };
    // The hint is set once here, from the admin flag at build time.
    if (_state->isAdmin())
        _table->viewport()->setToolTip(QStringLiteral("Long-press a row to delete it"));
    _stack->setContent(_table);
    QPushButton *retry = report_controls::retryButton(_stack, QStringLiteral("retryButton"));
    // The branch list's failure shows on the same face: TRY AGAIN reads what failed.
    _branchPicker.failureOnPage = true;
    // A branch failure is retried first, since the records cannot load without a branch.
    connect(retry, &QPushButton::clicked, _state, [this] {
        runDetached(_state->branchesFailed ? _state->getBranches() : _state->getExpenses(), logs::reports(), _state);
    });
    _stack->failedLayout()->insertWidget(2, retry, 0, Qt::AlignHCenter);
    _stack->failedLayout()->setStretch(3, 2);
    layout->addWidget(_stack, 1);

    _addButton = kit::floatingAddButton(this, QStringLiteral("addExpenseButton"));
    connect(_addButton, &QPushButton::clicked, this, &Expenses::showAlertDialogAddExpenses);
    // A reload hides the table and the button: the keyboard comes back to them.
    returnFocusAfterHide(_addButton);
    returnFocusAfterHide(_table);
}

void Expenses::showState() {
    const ExpensesState &s = *_state;
    _month->setText(s.selectedMonth);
    // The month arrow shows only for admins; pickMonth checks again.
    _monthButton->setVisible(s.isAdmin());
    _branchPicker.show(s.isLoadingBranches, s.branchesFailed, s.branchOptions, s.selectedBranch, s.branchesFailureText);
    _todayTotal->setVisible(s.showsTodayTotal());
    _todayTotal->setText(QStringLiteral("Today: ") + s.todayTotal.text());
    // Checks run in priority order: branch failure once its load has ended, then no branch, then
    // loading records, then their failure, then the table.
    if (s.branchesFailed && !s.isLoadingBranches)
        _stack->showFailed(s.branchesFailureText);
    else if (!s.branchChosen())
        _stack->setCurrentWidget(_noBranch);
    else if (s.isLoadingRecords)
        _stack->showLoading();
    else if (s.recordsFailed)
        _stack->showFailed(s.recordsFailureText);
    else {
        // The rows are copied only on the content path, so the table keeps its last rows while
        // loading or failed.
        _model->setRows(_state->records);
        _stack->showContent();
        // Away from any input; a drop-down or a button keeps it.
        if (QWidget *f = focusWidget(); f && f->testAttribute(Qt::WA_InputMethodEnabled))
            f->clearFocus();
    }
    // The add button stays while a statement runs and hides for the reload.
    _addButton->setVisible(s.canAdd && s.branchChosen());
    // Placed after the visibility change, and again on each resize.
    kit::placeFloating(_addButton);
}

void Expenses::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    kit::placeFloating(_addButton);
}

void Expenses::longPressRow(int row) {
    // Rejects non-admins, any press during a reload and rows outside the state's records, whose
    // order matches the table's.
    if (!_state->isAdmin() || _state->isLoadingRecords || row < 0 || row >= _state->records.size())
        return;
    bool ok = false;
    const qint64 id = shownText(_state->records.at(row), QStringLiteral("expenseId")).toLongLong(&ok);
    // An id that does not parse as a number opens no dialog.
    if (ok)
        showAlertDialogDelExpenses(id);
}

void Expenses::showAlertDialogDelExpenses(qint64 expenseId) {
    // The dialog may answer after the state is gone; the callback checks for that before deleting.
    QPointer<ExpensesState> state(_state);
    DarkDialog *dialog = kit::confirmDialog(
        this, QStringLiteral("confirmExpenseDeleteDialog"), QStringLiteral("CONFIRM RECORD DELETE"),
        QStringLiteral("Are you sure you want to delete this record?"), DarkDialog::Options{}, [state, expenseId] {
            if (state)
                runDetached(state->deleteExpenses(expenseId), logs::reports(), state);
        });
    dialog->open();
}

void Expenses::pickMonth() {
    if (!_state->isAdmin())
        return;
    // The picker may answer after the page is destroyed, so the callback checks first.
    QPointer<Expenses> self(this);
    MonthPicker::pick(this, patient_tables::now().date(), _state->firstPickableMonth(), _state->lastPickableMonth(),
                      [self](QDate month) {
                          if (self)
                              self->_state->chooseMonth(month);
                      });
}

void Expenses::showAlertDialogAddExpenses() {
    // An add dialog already showing is raised instead of opening a second.
    if (_addDialog && _addDialog->isVisible()) {
        _addDialog->raise();
        return;
    }
    DarkDialog *dialog = kit::pageDialog(this, QStringLiteral("addExpensesDialog"), QStringLiteral("Add Expenses"),
                                         DarkDialog::Options{.upperCaseTitle = false,
                                                             .closeOnOutsideClick = true,
                                                             .opensChildWindows = true}); // the date picker
    dialog->setMinimumWidth(380);
    _dateField = field(dialog, QStringLiteral("Date"), QStringLiteral("dateField"));
    // Read-only: non-admins always submit today, while admins change the day only through the
    // picker.
    _dateField->setReadOnly(true);
    _dateField->setText(report_rules::shortDate(patient_tables::now().date()));
    if (_state->isAdmin()) {
        QAction *pick =
            _dateField->addAction(icons::icon(icons::Figure::ChevronDown, Qt::white), QLineEdit::TrailingPosition);
        pick->setObjectName(QStringLiteral("pickExpenseDate"));
        pick->setToolTip(QStringLiteral("Choose a day"));
        // The picker may answer after the dialog and its field are gone.
        QPointer<QLineEdit> dateField = _dateField;
        connect(pick, &QAction::triggered, dialog, [dialog, dateField] {
            pickDate(dialog, patient_tables::now().date(), [dateField](QDate day) {
                if (dateField)
                    dateField->setText(report_rules::shortDate(day));
            });
        });
        // From the keyboard the field itself opens the picker, as a drop-down
        // does: Enter, Space, F4 or Alt+Down; it shows its focus.
        opensFromKeyboard(_dateField, pick);
        _dateField->setAccessibleName(QStringLiteral("Date"));
        _dateField->setAccessibleDescription(QStringLiteral("Enter, Space, F4 or Alt+Down chooses a day"));
        _dateField->setStyleSheet(
            _dateField->styleSheet() +
            QStringLiteral("QLineEdit:focus { border-bottom: 2px solid %1; }").arg(AppColors::mainColor().name()));
    }
    _purposeField = field(dialog, QStringLiteral("Purpose"), QStringLiteral("purposeField"));
    _purposeField->setValidator(new SentenceCapitals(_purposeField));
    _amountField = field(dialog, QStringLiteral("Amount"), QStringLiteral("amountField"));
    installAmountFilter(_amountField, &ExpensesState::filterAmount);
    _branchField = field(dialog, QStringLiteral("Branch"), QStringLiteral("branchField"));
    _branchField->setReadOnly(true);
    // The branch is fixed to the one now selected on the page.
    _branchField->setText(_state->selectedBranch);

    dialog->addAction(QStringLiteral("CANCEL"), [dialog] { dialog->close(); });
    // ADD does not close the dialog itself; submitAdd closes it only once the input is accepted.
    kit::tintAction(dialog->addAction(QStringLiteral("ADD"), [this] { submitAdd(); }));
    _addDialog = dialog;
    dialog->open();
    // Focus goes to the purpose field, since the date and branch need no typing.
    _purposeField->setFocus();
}

void Expenses::submitAdd() {
    // Does nothing once the dialog is gone.
    if (!_addDialog)
        return;
    const QString purpose = _purposeField->text();
    const std::optional<ExpensesState::NewExpense> expense =
        _state->readNewExpense(_dateField->text(), purpose, _amountField->text(), _branchField->text());
    if (!expense) {
        // The dialog stays open with what was typed; nothing is stored. A
        // number beyond the amount rule is told why.
        if (const QString why = ExpensesState::amountRefusal(_amountField->text()); !why.isEmpty())
            runDetached(showNotice(_addDialog, why), logs::reports());
        return;
    }
    // Closed before the add starts; the table updates when the state signals its change.
    _addDialog->close();
    runDetached(_state->addExpenses(*expense), logs::reports(), _state);
}

} // namespace velmora
