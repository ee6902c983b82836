#include "pages/branches.h"

#include "infra/db_error.h"
#include "infra/mysql_service.h"
#include "pages/insert_failure.h"
#include "utils/shared_pref/preferences.h"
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

namespace {

const QString kGenericError = QStringLiteral("An error has occurred.");
constexpr unsigned int kDuplicateKey = 1062; // ER_DUP_ENTRY

// Both rows go together or not at all.
QCoro::Task<void> deleteBranchRows(Transaction &tx, QString branch) {
    const Params params{{QStringLiteral("selBranch"), branch}};
    co_await tx.execute(QStringLiteral("DELETE FROM branches WHERE branch = :selBranch"), params);
    co_await tx.execute(QStringLiteral("DELETE FROM permissions WHERE branch = :selBranch"), params);
}

} // namespace

QCoro::Task<QStringList> branchNames() {
    // Creation order; the name's own index would sort them.
    const QueryResult result =
        co_await MySQLService::instance().execute(QStringLiteral("SELECT branch FROM branches ORDER BY branchID"));
    QStringList names;
    for (const QueryRow &row : result.rows)
        names.append(row.text(QStringLiteral("branch")));
    co_return names;
}

// --- state ---------------------------------------------------------------------------

BranchesState::BranchesState(QObject *parent) : QObject(parent) {
    _viewerRole = AccInfo::get().textOrNull(QStringLiteral("role"));
}

void BranchesState::setFlag(bool &flag, bool value) {
    flag = value;
    emit changed();
}

QCoro::Task<void> BranchesState::getBranches() {
    QPointer<BranchesState> self(this);
    _branchRows.clear();
    bool failed = false;
    try {
        QStringList names = co_await branchNames();
        if (!self)
            co_return;
        _branchRows = std::move(names);
    } catch (const std::exception &e) {
        qWarning("velmora: the branches could not be loaded: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return;
    _isLoading = false;
    emit changed();
    if (failed)
        emit message(kGenericError);
}

QCoro::Task<QString> BranchesState::addBranch() {
    if (_isAdding || !isAdmin())
        co_return QString();
    setFlag(_isAdding, true);
    const QString name = _branchName.trimmed();
    if (name.isEmpty()) {
        setFlag(_isAdding, false);
        co_return QStringLiteral("Please enter a branch name.");
    }

    // The unique key on the name decides: a twin added meanwhile, from here or
    // from another station, is refused by the server and one row stays.
    QPointer<BranchesState> self(this);
    enum class Outcome { Added, Exists, Full, Failed } outcome = Outcome::Added;
    try {
        co_await MySQLService::instance().execute(QStringLiteral("INSERT INTO branches (branch) VALUES (:newBranch)"),
                                                  {{QStringLiteral("newBranch"), name}});
    } catch (const DbError &e) {
        outcome = e.errorNumber() == kDuplicateKey ? Outcome::Exists
                  : insertFailedForSpace(e)        ? Outcome::Full
                                                   : Outcome::Failed;
        if (outcome != Outcome::Exists)
            qWarning("velmora: a branch could not be added: %s", qPrintable(e.message()));
    } catch (const std::exception &e) {
        qWarning("velmora: a branch could not be added: %s", e.what());
        outcome = Outcome::Failed;
    }
    if (!self)
        co_return QString();
    if (outcome == Outcome::Exists) {
        setFlag(_isAdding, false);
        co_return QStringLiteral("Branch already exists.");
    }
    _branchName.clear();
    if (outcome == Outcome::Full || outcome == Outcome::Failed) {
        _isAdding = false;
        emit dialogDone();
        emit changed();
        emit message(outcome == Outcome::Full ? QStringLiteral("Maximum branches reached.")
                                              : QStringLiteral("An error has occurred."));
        co_return QString();
    }
    emit dialogDone();
    co_await getBranches();
    if (!self)
        co_return QString();
    setFlag(_isAdding, false);
    emit message(QStringLiteral("New branch added."));
    co_return QString();
}

QCoro::Task<void> BranchesState::deleteBranch() {
    if (_isDeleting || !isAdmin())
        co_return;
    const QString name = _selBranch; // read once: a later choice changes nothing here
    setFlag(_isDeleting, true);
    QPointer<BranchesState> self(this);
    bool ok = true;
    try {
        co_await MySQLService::instance().transaction(
            [name](Transaction &tx) { return deleteBranchRows(tx, name); });
    } catch (const std::exception &e) {
        qWarning("velmora: a branch could not be deleted: %s", e.what());
        ok = false;
    }
    if (!self)
        co_return;
    if (!ok) {
        setFlag(_isDeleting, false);
        emit message(kGenericError);
        co_return;
    }
    emit message(QStringLiteral("Branch deleted."));
    co_await getBranches();
    if (!self)
        co_return;
    setFlag(_isDeleting, false);
}

void BranchesState::cancelAdd() {
    _branchName.clear();
    emit changed();
}

// --- page ----------------------------------------------------------------------------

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
    runLoad();
}

QCoro::Task<void> Branches::runLoad() { co_await _state->getBranches(); }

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
    DarkDialog *dialog =
        kit::pageDialog(this, QStringLiteral("addBranchDialog"), QStringLiteral("Add Branch"),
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
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"),
                                        [this] { kit::noticeOver(_addDialog, _state->addBranch()); }));

    _addDialog = dialog;
    _addField = field;
    rebuild();
    dialog->open();
    field->setFocus();
}

void Branches::showAlertDialogConfirmBranchDel() {
    DarkDialog *dialog = kit::confirmDialog(this, QStringLiteral("confirmBranchDeleteDialog"),
                                              QStringLiteral("CONFIRM BRANCH DELETE"),
                                              QStringLiteral("Are you sure you want to delete this branch?"),
                                              DarkDialog::Options{}, [this] { runDelete(); });
    kit::dialogSpinner(dialog);
    rebuild();
    dialog->open();
}

QCoro::Task<void> Branches::runDelete() { co_await _state->deleteBranch(); }

} // namespace velmora
