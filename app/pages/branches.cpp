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
    _shownRows = _state->branchRows();
    if (!_listBuilt)
        _listLayout->addStretch(1); // under the rows, which go in above it
    _listBuilt = true;
    // The rows live for the page's life: each keeps its place and takes the
    // name now at that place; only the count of rows changes.
    while (_rows.size() > _shownRows.size()) {
        const ListRow gone = _rows.takeLast();
        for (QWidget *w : {gone.divider, gone.row}) {
            if (!w)
                continue;
            _listLayout->removeWidget(w);
            w->hide();
            w->deleteLater();
        }
    }
    while (_rows.size() < _shownRows.size())
        _rows.append(addRow());
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const ListRow &row = _rows.at(i);
        const QString &branch = _shownRows.at(i);
        row.row->setProperty("branch", branch);
        row.name->setText(branch);
        if (row.del)
            row.del->setProperty("branch", branch);
    }
}

Branches::ListRow Branches::addRow() {
    const QIcon house = icons::icon(icons::Figure::House);
    ListRow entry;
    int place = _listLayout->count() - 1; // before the stretch
    if (!_rows.isEmpty()) {
        entry.divider = kit::divider(_listPage);
        _listLayout->insertWidget(place++, entry.divider);
    }
    auto *row = new QWidget(_listPage);
    row->setObjectName(QStringLiteral("branchRow"));
    row->setMinimumHeight(56);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->addWidget(kit::rowIcon(row, house, 28));
    entry.name = kit::rowText(row, QStringLiteral("branchName"), QString(), fonts::poppins(20, QFont::Medium));
    line->addWidget(entry.name, 1);
    if (_state->isAdmin()) {
        QToolButton *del = kit::rowButton(row, QStringLiteral("deleteBranchButton"),
                                          icons::icon(icons::Figure::Bin, QColor(0xE5, 0x39, 0x35)), 26);
        del->setToolTip(QStringLiteral("Delete branch"));
        connect(del, &QToolButton::clicked, this, [this, del] {
            _state->setSelBranch(del->property("branch").toString());
            showAlertDialogConfirmBranchDel();
        });
        line->addWidget(del);
        entry.del = del;
    }
    entry.row = row;
    _listLayout->insertWidget(place, row);
    return entry;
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
