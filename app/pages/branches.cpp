#include "pages/branches.h"

#include "infra/db_error.h"
#include "infra/mysql_service.h"
#include "pages/admin_ui.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/message_bar.h"
#include "utils/ui/notice.h"
#include "utils/ui/spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kGenericError = QStringLiteral("An error has occurred.");
constexpr unsigned int kDuplicateKey = 1062; // ER_DUP_ENTRY

Preferences &accInfo() { return AccInfo::acc ? *AccInfo::acc : AccInfo::init(); }

// Both rows go together or not at all.
QCoro::Task<void> deleteBranchRows(Transaction &tx, QString branch) {
    const Params params{{QStringLiteral("selBranch"), branch}};
    co_await tx.execute(QStringLiteral("DELETE FROM branches WHERE branch = :selBranch"), params);
    co_await tx.execute(QStringLiteral("DELETE FROM permissions WHERE branch = :selBranch"), params);
}

} // namespace

// --- state ---------------------------------------------------------------------------

BranchesState::BranchesState(QObject *parent) : QObject(parent) {
    _viewerRole = accInfo().textOrNull(QStringLiteral("role"));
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
        // Creation order; the name's own index would sort them.
        const QueryResult result =
            co_await MySQLService::instance().execute(QStringLiteral("SELECT branch FROM branches ORDER BY branchID"));
        if (!self)
            co_return;
        for (const QueryRow &row : result.rows)
            _branchRows.append(row.text(QStringLiteral("branch")));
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
    enum class Outcome { Added, Exists, Failed } outcome = Outcome::Added;
    try {
        co_await MySQLService::instance().execute(QStringLiteral("INSERT INTO branches (branch) VALUES (:newBranch)"),
                                                  {{QStringLiteral("newBranch"), name}});
    } catch (const DbError &e) {
        outcome = e.errorNumber() == kDuplicateKey ? Outcome::Exists : Outcome::Failed;
        if (outcome == Outcome::Failed)
            qWarning("velmora: a branch could not be added: %s", qPrintable(e.message()));
    }
    if (!self)
        co_return QString();
    if (outcome == Outcome::Exists) {
        setFlag(_isAdding, false);
        co_return QStringLiteral("Branch already exists.");
    }
    _branchName.clear();
    if (outcome == Outcome::Failed) {
        _isAdding = false;
        emit dialogDone();
        emit changed();
        emit message(QStringLiteral("Maximum branches reached."));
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

using admin::divider;
using admin::tintAction;
using admin::tintTitle;

Branches::Branches(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("branchesPage"));
    fonts::load();
    _state = new BranchesState(this);

    _stack = new QStackedLayout(this);
    _spinnerPage = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(_spinnerPage);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(new Spinner(_spinnerPage), 0, Qt::AlignCenter);
    spinnerLayout->addStretch(1);
    _stack->addWidget(_spinnerPage);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("branchesList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _listPage = new QWidget(scroll);
    _listLayout = new QVBoxLayout(_listPage);
    _listLayout->setContentsMargins(16, 8, 16, 80);
    _listLayout->setSpacing(0);
    _listLayout->addStretch(1);
    scroll->setWidget(_listPage);
    _stack->addWidget(scroll);

    _addButton = admin::floatingAddButton(this, QStringLiteral("addBranchButton"));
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
    _stack->setCurrentIndex(_state->isLoading() ? 0 : 1);
    if (!_state->isLoading() && (!_listBuilt || _shownRows != _state->branchRows()))
        rebuildList();
    _addButton->setVisible(_state->isAdmin() && !_state->isLoading());
    placeAddButton();

    if (_addDialog) {
        const bool busy = _state->isAdding();
        if (_addSpinner)
            _addSpinner->setVisible(busy);
        for (const auto &button : _addActions)
            if (button)
                button->setVisible(!busy);
        if (_addField && _addField->text() != _state->branchName())
            _addField->setText(_state->branchName());
    }
    // A confirmation opened while a deletion runs shows the spinner until it ends.
    for (auto *confirm : findChildren<DarkDialog *>(QStringLiteral("confirmBranchDeleteDialog"))) {
        const bool busy = _state->isDeleting();
        if (auto *spinner = confirm->findChild<Spinner *>(QStringLiteral("dialogSpinner")))
            spinner->setVisible(busy);
        for (auto *button : confirm->findChildren<QPushButton *>())
            button->setVisible(!busy);
    }
}

void Branches::rebuildList() {
    // Everything but the closing stretch goes.
    while (_listLayout->count() > 1) {
        QLayoutItem *item = _listLayout->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    _shownRows = _state->branchRows();
    _listBuilt = true;
    const QIcon house = admin::glyphIcon(admin::Glyph::House);
    const QIcon bin = admin::glyphIcon(admin::Glyph::Delete, QColor(0xE5, 0x39, 0x35));
    int at = 0;
    for (const QString &branch : _shownRows) {
        if (at > 0)
            _listLayout->insertWidget(at++, divider(_listPage));
        auto *row = new QWidget(_listPage);
        row->setObjectName(QStringLiteral("branchRow"));
        row->setProperty("branch", branch);
        row->setMinimumHeight(56);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        auto *icon = new QLabel(row);
        icon->setPixmap(house.pixmap(28, 28));
        line->addWidget(icon);
        auto *name = new QLabel(branch, row);
        name->setObjectName(QStringLiteral("branchName"));
        name->setTextFormat(Qt::PlainText);
        name->setFont(fonts::poppins(20, QFont::Medium));
        line->addWidget(name, 1);
        if (_state->isAdmin()) {
            auto *del = new QToolButton(row);
            del->setObjectName(QStringLiteral("deleteBranchButton"));
            del->setProperty("branch", branch);
            del->setIcon(bin);
            del->setIconSize(QSize(26, 26));
            del->setAutoRaise(true);
            del->setCursor(Qt::PointingHandCursor);
            connect(del, &QToolButton::clicked, this, [this, branch] {
                _state->setSelBranch(branch);
                showAlertDialogConfirmBranchDel();
            });
            line->addWidget(del);
        }
        _listLayout->insertWidget(at++, row);
    }
}

void Branches::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeAddButton();
}

void Branches::placeAddButton() { admin::placeFloating(_addButton); }

void Branches::showAlertDialogAddBranch() {
    if (_addDialog && _addDialog->isVisible()) {
        _addDialog->raise();
        return;
    }
    auto *dialog = new DarkDialog(this, QStringLiteral("Add Branch"),
                                  DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setObjectName(QStringLiteral("addBranchDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(360);
    tintTitle(dialog);

    auto *label = new QLabel(QStringLiteral("Branch Name/Location"), dialog);
    label->setFont(fonts::montserrat(13));
    dialog->body()->addWidget(label);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("branchNameField"));
    field->setFont(fonts::montserrat(15));
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: none;"
                                        " border-bottom: 1px solid #9E9E9E; padding: 6px; }"));
    field->addAction(admin::glyphIcon(admin::Glyph::House, Qt::white), QLineEdit::LeadingPosition);
    field->setText(_state->branchName());
    connect(field, &QLineEdit::textEdited, _state, &BranchesState::setBranchName);
    dialog->body()->addWidget(field);
    auto *spinner = new Spinner(dialog);
    spinner->setObjectName(QStringLiteral("dialogSpinner"));
    spinner->hide();
    dialog->body()->addWidget(spinner, 0, Qt::AlignRight);

    QPushButton *cancel = dialog->addAction(QStringLiteral("CANCEL"), [this, dialog] {
        _state->cancelAdd();
        dialog->close();
    });
    QPushButton *submit = dialog->addAction(QStringLiteral("SUBMIT"), [this] { submitAdd(); });
    tintAction(submit);

    _addDialog = dialog;
    _addField = field;
    _addSpinner = spinner;
    _addActions = {cancel, submit};
    rebuild();
    dialog->open();
    field->setFocus();
}

QCoro::Task<void> Branches::submitAdd() {
    QPointer<Branches> self(this);
    QPointer<DarkDialog> dialog = _addDialog;
    const QString notice = co_await _state->addBranch();
    if (!self || notice.isEmpty() || !dialog)
        co_return;
    co_await showNotice(dialog, notice);
}

void Branches::showAlertDialogConfirmBranchDel() {
    auto *dialog = new DarkDialog(this, QStringLiteral("CONFIRM BRANCH DELETE"));
    dialog->setObjectName(QStringLiteral("confirmBranchDeleteDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    tintTitle(dialog);
    dialog->addText(QStringLiteral("Are you sure you want to delete this branch?"));
    auto *spinner = new Spinner(dialog);
    spinner->setObjectName(QStringLiteral("dialogSpinner"));
    spinner->hide();
    dialog->body()->addWidget(spinner, 0, Qt::AlignRight);
    dialog->addAction(QStringLiteral("CANCEL"));
    QPushButton *yes = dialog->addAction(QStringLiteral("YES"), [this, dialog] {
        dialog->close();
        runDelete();
    });
    tintAction(yes);
    rebuild();
    dialog->open();
}

QCoro::Task<void> Branches::runDelete() { co_await _state->deleteBranch(); }

} // namespace velmora
