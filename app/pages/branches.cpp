#include "pages/branches.h"

#include "infra/log.h"
#include "utils/detached_task.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

Branches::Branches(QWidget *parent)
    : ListPage(parent, QStringLiteral("branchesPage"), QStringLiteral("branchesList"), QMargins(16, 8, 16, 80),
               QStringLiteral("addBranchButton")) {
    _state = new BranchesState(this);
    connect(_addButton, &QPushButton::clicked, this, &Branches::showAlertDialogAddBranch);

    connect(_state, &BranchesState::changed, this, &Branches::rebuild);
    connect(_state, &BranchesState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    connect(_state, &BranchesState::dialogDone, this, [this] {
        if (_addDialog)
            _addDialog->close();
    });
    rebuild();
    run(_state->getBranches());
}

void Branches::run(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::admin(), this, [this](const QString &text) { showMessageBar(this, text); });
}

void Branches::rebuild() {
    showLoading(_state->isLoading());
    if (!_state->isLoading() && (!_listBuilt || _shownRows != _state->branchRows()))
        rebuildList();
    _addButton->setVisible(_state->isAdmin() && !_state->isLoading());
    placeAddButton();

    if (_addDialog) {
        kit::setBusy(_addDialog, _state->isAdding());
        if (_addField && _addField->text() != _state->branchName())
            _addField->setText(_state->branchName());
    }
    // A confirmation opened while a deletion runs shows the spinner until it ends.
    for (auto *confirm : findChildren<DarkDialog *>(QStringLiteral("confirmBranchDeleteDialog")))
        kit::setBusy(confirm, _state->isDeleting());
}

void Branches::rebuildList() {
    kit::clearLayout(_listLayout);
    _shownRows = _state->branchRows();
    _listBuilt = true;
    const QIcon house = icons::icon(icons::Figure::House);
    const QIcon bin = icons::icon(icons::Figure::Bin, QColor(0xE5, 0x39, 0x35));
    for (const QString &branch : _shownRows) {
        if (_listLayout->count() > 0)
            _listLayout->addWidget(kit::divider(_listPage));
        auto *row = new QWidget(_listPage);
        row->setObjectName(QStringLiteral("branchRow"));
        row->setProperty("branch", branch);
        row->setMinimumHeight(56);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->addWidget(kit::rowIcon(row, house, 28));
        QLabel *name = kit::rowText(row, QStringLiteral("branchName"), branch, fonts::poppins(20, QFont::Medium));
        line->addWidget(name, 1);
        if (_state->isAdmin()) {
            QToolButton *del = kit::rowButton(row, QStringLiteral("deleteBranchButton"), bin, 26);
            del->setToolTip(QStringLiteral("Delete branch"));
            del->setProperty("branch", branch);
            connect(del, &QToolButton::clicked, this, [this, branch] {
                _state->setSelBranch(branch);
                showAlertDialogConfirmBranchDel();
            });
            line->addWidget(del);
        }
        _listLayout->addWidget(row);
    }
    _listLayout->addStretch(1);
}

void Branches::showAlertDialogAddBranch() {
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

    _addDialog = dialog;
    _addField = field;
    rebuild();
    dialog->open();
    field->setFocus();
}

void Branches::showAlertDialogConfirmBranchDel() {
    DarkDialog *dialog =
        kit::confirmDialog(this, QStringLiteral("confirmBranchDeleteDialog"), QStringLiteral("CONFIRM BRANCH DELETE"),
                           QStringLiteral("Are you sure you want to delete this branch?"), DarkDialog::Options{},
                           [this] { run(_state->deleteBranch()); });
    kit::dialogSpinner(dialog);
    rebuild();
    dialog->open();
}

} // namespace velmora
