/*
 * Builds the branches page from a BranchesState: a list of branch names with a delete button per
 * row for admins, an add-branch dialog and a delete confirmation. User actions call state methods,
 * the state emits changed, and showState redraws the list, the add button and any open dialogs
 * from what the state holds. The branches load when the page is built and again from the retry
 * offer. Each task started here goes through run, which puts a failure it lets out into the
 * message bar.
 */
#include "app/pages/branches.h"

#include "app/utils/ui/action_list.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/message_bar.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

Branches::Branches(QWidget *parent)
    : ListPage(parent, QStringLiteral("branchesPage"), QStringLiteral("branchesList"), QMargins(16, 8, 16, 80),
               QStringLiteral("addBranchButton")) {
    _state = new BranchesState(this);
    connect(_addButton, &QPushButton::clicked, this, &Branches::showAlertDialogAddBranch);

    ActionListLook look{.icon = icons::icon(icons::Figure::House),
                        .iconSize = 28,
                        .buttonIconSize = 26,
                        .rowHeight = 57,
                        .titleFont = fonts::poppins(20, QFont::Medium)};
    _list = new ActionList(_listPage, QStringLiteral("branchesRows"), look);
    // The button name is ignored because a row has at most one button. The branch is selected in
    // the state before the confirmation opens, and deleteBranch then acts on it.
    _list->onButton = [this](const QString &branch, const QString &) {
        _state->setSelBranch(branch);
        showAlertDialogConfirmBranchDel();
    };
    _listLayout->addWidget(_list);
    _listLayout->addStretch(1);
    putAddButtonLast();

    connect(_state, &BranchesState::changed, this, &Branches::showState);
    connect(_state, &BranchesState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    // dialogDone closes the add dialog if it is still open.
    connect(_state, &BranchesState::dialogDone, this, [this] {
        if (_addDialog)
            _addDialog->close();
    });
    offerRetry([this] { run(_state->getBranches()); });
    // Draws the loading look before the first load starts.
    showState();
    run(_state->getBranches());
}

void Branches::run(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::admin(), this, [this](const QString &text) { showMessageBar(this, text); });
}

void Branches::showState() {
    // Rows are drawn only after a load that did not fail. The add button shows only for an admin
    // on that listed view.
    const bool listed = !_state->isLoading() && !_state->loadFailed();
    showLoading(_state->isLoading(), _state->loadFailed(), _state->failureText());
    if (listed)
        showRows();
    _addButton->setVisible(_state->isAdmin() && listed);
    placeAddButton();

    if (_addDialog) {
        kit::setBusy(_addDialog, _state->isAdding());
        // The text is set only when it differs, so a redraw does not reset the caret while the
        // user types.
        if (_addField && _addField->text() != _state->branchName())
            _addField->setText(_state->branchName());
        kit::markField(_addField, _state->nameTooLong());
    }
    // A confirmation opened while a deletion runs shows the spinner until it ends.
    for (auto *confirm : findChildren<DarkDialog *>(QStringLiteral("confirmBranchDeleteDialog")))
        kit::setBusy(confirm, _state->isDeleting());
}

void Branches::showRows() {
    QList<ActionListRow> rows;
    const QIcon bin = icons::icon(icons::Figure::Bin, QColor(0xE5, 0x39, 0x35));
    for (const QString &branch : _state->branchRows()) {
        ActionListRow row{.key = branch, .title = branch};
        if (_state->isAdmin())
            row.buttons << ActionListButton{
                .name = QStringLiteral("deleteBranchButton"), .icon = bin, .toolTip = QStringLiteral("Delete branch")};
        rows << row;
    }
    _list->showRows(rows);
}

void Branches::showAlertDialogAddBranch() {
    // A second request raises the open dialog rather than opening another.
    if (_addDialog && _addDialog->isVisible()) {
        _addDialog->raise();
        return;
    }
    DarkDialog *dialog = kit::pageDialog(this, QStringLiteral("addBranchDialog"), QStringLiteral("Add Branch"),
                                         DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setMinimumWidth(360);
    QLineEdit *field = kit::captionedField(dialog, QStringLiteral("Branch Name/Location"),
                                           QStringLiteral("branchNameField"), icons::Figure::House);
    field->setText(_state->branchName());
    // textEdited fires only on user edits, not on the setText in showState, so the sync does not
    // loop back into the state.
    connect(field, &QLineEdit::textEdited, _state, &BranchesState::setBranchName);
    kit::dialogSpinner(dialog);

    dialog->addAction(QStringLiteral("CANCEL"), [this, dialog] {
        _state->cancelAdd();
        dialog->close();
    });
    QPushButton *submit =
        dialog->addAction(QStringLiteral("SUBMIT"), [this] { run(kit::noticeOver(_addDialog, _state->addBranch())); });
    kit::tintAction(submit);
    // Enter in the name submits, as SUBMIT does (never while the add runs).
    connect(field, &QLineEdit::returnPressed, submit, [submit] {
        if (submit->isVisible())
            submit->click();
    });

    // The dialog and field are stored before showState so the first redraw sets the busy look and
    // the name of this dialog.
    _addDialog = dialog;
    _addField = field;
    showState();
    dialog->open();
    field->setFocus();
}

void Branches::showAlertDialogConfirmBranchDel() {
    // Confirming runs deleteBranch on the branch chosen in the row click.
    DarkDialog *dialog =
        kit::confirmDialog(this, QStringLiteral("confirmBranchDeleteDialog"), QStringLiteral("CONFIRM BRANCH DELETE"),
                           QStringLiteral("Are you sure you want to delete this branch?"), DarkDialog::Options{},
                           [this] { run(_state->deleteBranch()); });
    kit::dialogSpinner(dialog);
    // showState before open gives the confirmation the busy look at once if a deletion is already
    // running.
    showState();
    dialog->open();
}

} // namespace velmora
