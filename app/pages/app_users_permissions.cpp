// The two permission dialogs of the users page: Edit Permissions lists a
// user's grants and deletes single rows, Add Permissions grants one department
// and branch.
#include "pages/app_users.h"

#include "infra/mysql_service.h"
#include "pages/branches.h"
#include "utils/app_colors.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/spinner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
// The permission dialogs spell it without the full stop.
const QString kPermissionError = QStringLiteral("An error has occurred");
} // namespace

// --- state ------------------------------------------------------------------------------

bool AppUsersState::beginEditPermissions(const UserEntry &row) {
    // Returns false and leaves the state untouched for a row whose permission buttons are not
    // shown.
    if (!showsPermissionButtons(row))
        return false;
    _name = row.name;
    // Clearing the loaded flag makes showAlertDialogEditPermissions start a fresh getPermissions
    // for this user when it opens.
    _permissionsLoaded = false;
    _selUsername = row.username;
    _permissionList.clear(); // never the rows of the user shown before
    redraw();
    return true;
}

bool AppUsersState::beginAddPermissions(const UserEntry &row) {
    if (!showsPermissionButtons(row))
        return false;
    // Clearing the loaded flag makes the Add Permissions dialog fetch the branches again when it
    // opens. The department and branch choices are left as they were; cancelAddPermissions and a
    // successful add reset them.
    _branchesLoaded = false;
    _selUsername = row.username;
    redraw();
    return true;
}

QCoro::Task<QString> AppUsersState::getPermissions() {
    // The QPointer tells whether the state was destroyed during the await. The username is copied
    // because _selUsername may change before the query returns.
    QPointer<AppUsersState> self(this);
    const QString username = _selUsername;
    // Each load takes a new sequence number, and only the newest one applies its rows. For
    // example, load 1 starts, the dialog is reopened and load 2 starts; when load 1 finishes, 1 !=
    // 2, so it returns without touching any flag.
    const int seq = ++_permLoadSeq;
    _loadingPermissions = true;
    // The list is emptied before the query so the dialog shows its spinner face rather than the
    // previous rows.
    _permissionList.clear();
    redraw();
    QList<PermissionEntry> rows;
    bool failed = false;
    try {
        // BINARY makes the username match exact and case-sensitive. ORDER BY permissionID keeps
        // the row order stable, which lets rebuildEditPermissions compare a new list with the one
        // it already shows.
        const QueryResult result = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT permissionID,department,branch FROM permissions WHERE username = BINARY :uname "
                           "ORDER BY permissionID"),
            {{QStringLiteral("uname"), username}});
        for (const QueryRow &row : result.rows)
            rows.append({row.text(QStringLiteral("permissionID")), row.text(QStringLiteral("department")),
                         row.text(QStringLiteral("branch"))});
    } catch (const std::exception &e) {
        qWarning("velmora: the permissions could not be loaded: %s", e.what());
        // A failure still falls through. The list ends empty but counts as loaded, and the error
        // text is returned for the caller to show.
        failed = true;
    }
    if (!self || seq != _permLoadSeq)
        co_return QString(); // gone, or a newer load decides
    // The loading flag is cleared before the username check, so the dialog leaves its spinner even
    // when these rows are dropped.
    _loadingPermissions = false;
    if (username != _selUsername) {
        redraw(); // another user's dialog opened meanwhile: not its rows
        co_return QString();
    }
    _permissionList = rows;
    _permissionsLoaded = true;
    redraw();
    co_return failed ? kPermissionError : QString();
}

// The ID must parse as an integer. For example, "42" is bound as the number 42, while "4a" returns
// the error without any query being sent.
QCoro::Task<QString> AppUsersState::deletePermission(QString permissionID) {
    bool isNumber = false;
    const qint64 id = permissionID.toLongLong(&isNumber);
    if (!isNumber)
        co_return kPermissionError;
    if (_loadingPermissions)
        co_return QString(); // the list is not shown while it loads
    QPointer<AppUsersState> self(this);
    // The delete matches both the ID and the selected user, so the ID of another user's grant
    // deletes nothing.
    const QString username = _selUsername;
    // Setting the loading flag shows the spinner, and a second delete click during this call
    // returns early at the check above.
    _loadingPermissions = true;
    redraw();
    bool failed = false;
    try {
        co_await MySQLService::instance().execute(
            QStringLiteral("DELETE FROM permissions WHERE permissionID = :permissionID AND username = BINARY :uname;"),
            {{QStringLiteral("permissionID"), id}, {QStringLiteral("uname"), username}});
    } catch (const std::exception &e) {
        qWarning("velmora: a permission could not be deleted: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return QString();
    if (failed) {
        _loadingPermissions = false; // the list as it was
        redraw();
        co_return kPermissionError;
    }
    // On success the list is reloaded. getPermissions clears it, takes a new sequence number and
    // returns its own error text, and it clears the loading flag when it finishes.
    co_return co_await getPermissions();
}

QCoro::Task<QString> AppUsersState::getBranches() {
    QPointer<AppUsersState> self(this);
    _loadingBranches = true;
    // The options are emptied so the branch slot shows its small spinner while the names load.
    _branchOptions.clear();
    redraw();
    QStringList names;
    bool failed = false;
    try {
        names = co_await branchNames();
    } catch (const std::exception &e) {
        qWarning("velmora: the branches could not be loaded: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return QString();
    // After a failure, names is empty, so the branch combo ends with no entries.
    _branchOptions = names;
    _loadingBranches = false;
    _branchesLoaded = true; // also after a failure: the next opening tries again
    redraw();
    co_return failed ? kPermissionError : QString();
}

// Each setter redraws, so rebuildAddPermissions moves the combos to the chosen value.
void AppUsersState::setPermDept(const std::optional<QString> &dept) {
    _permDept = dept;
    redraw();
}

void AppUsersState::setPermBranch(const std::optional<QString> &branch) {
    _permBranch = branch;
    redraw();
}

void AppUsersState::cancelAddPermissions() {
    _permDept.reset();
    _permBranch.reset();
    redraw();
}

QCoro::Task<QString> AppUsersState::addPermission() {
    // A submit while a save is running is ignored with an empty string, so no notice is shown.
    if (_savingPermission)
        co_return QString();
    // The saving flag is raised before the fields are checked. If either choice is missing, for
    // example a department with no branch, the flag is dropped again and "Fill up all fields" is
    // returned without any query being sent.
    _savingPermission = true;
    redraw();
    if (!_permDept || !_permBranch) {
        _savingPermission = false;
        redraw();
        co_return QStringLiteral("Fill up all fields");
    }
    QPointer<AppUsersState> self(this);
    // The parameters are copied before the await, so choices changed while the insert runs do not
    // affect it.
    const Params params{{QStringLiteral("dept"), *_permDept},
                        {QStringLiteral("branch"), *_permBranch},
                        {QStringLiteral("username"), _selUsername}};
    bool failed = false;
    try {
        co_await MySQLService::instance().execute(
            QStringLiteral("INSERT INTO permissions (department, branch, username) VALUES (:dept, :branch, :username);"),
            params);
    } catch (const std::exception &e) {
        qWarning("velmora: a permission could not be added: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return QString();
    _savingPermission = false;
    if (failed) {
        redraw(); // the form with its choices
        co_return kPermissionError;
    }
    // dialogDone is emitted first, and then the choices are cleared so the next Add Permissions
    // starts blank.
    emit dialogDone(Dialog::AddPermissions);
    _permDept.reset();
    _permBranch.reset();
    redraw();
    emit message(QStringLiteral("New permission added"));
    co_return QString();
}

// --- page -------------------------------------------------------------------------------

namespace {

using kit::centred;

struct PermissionDialog {
    DarkDialog *dialog;
    // The page switches faces by index. Index 0 is always the spinner, and the callers add their
    // own faces at 1 and 2.
    QStackedWidget *content; // the dialog's faces, the first a spinner
};

// A permission dialog in place of the one open before (`previous`). A click
// outside closes it unless it is `busy`.
PermissionDialog permissionDialog(QWidget *page, const QPointer<DarkDialog> &previous, const QString &objectName,
                                  const QString &title, bool busy, const QString &contentName, QSize contentSize) {
    // A still visible earlier dialog of the same kind is closed, so only one is shown at a time.
    // The QPointer is null once that dialog has been destroyed.
    if (previous && previous->isVisible())
        previous->close();
    // `busy` is read only here. A dialog opened during a load or save cannot be closed by a click
    // outside it, while one opened idle can be.
    DarkDialog *dialog = kit::pageDialog(page, objectName, title,
                                           DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = !busy});
    auto *content = new QStackedWidget(dialog);
    content->setObjectName(contentName);
    content->setFixedSize(contentSize);
    content->addWidget(centred(content, new Spinner));
    return {dialog, content};
}

} // namespace

// The faces are 0 spinner, 1 scrolling permission list and 2 "No permissions yet".
// rebuildEditPermissions picks one of them from the state.
void AppUsers::showAlertDialogEditPermissions() {
    const auto [dialog, content] = permissionDialog(
        this, _editPermDialog, QStringLiteral("editPermissionsDialog"),
        QStringLiteral("Edit Permissions  |  ") + _state->name(), _state->loadingPermissions(),
        QStringLiteral("editPermissionsContent"), QSize(500, 250));

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the scroll area and the widget it scrolls transparent, so the dialog's dark background
    // shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *listPage = new QWidget(scroll);
    auto *list = new QVBoxLayout(listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    scroll->setWidget(listPage);
    content->addWidget(scroll);

    auto *empty = new QLabel(QStringLiteral("No permissions yet"));
    empty->setObjectName(QStringLiteral("noPermissionsText"));
    empty->setFont(fonts::poppins(17));
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    content->addWidget(centred(content, empty));
    dialog->body()->addWidget(content);
    dialog->addAction(QStringLiteral("CLOSE"));

    _editPermDialog = dialog;
    _editPermContent = content;
    _editPermList = list;
    // Marking the list unbuilt forces the rows into this new layout, even when they equal the rows
    // shown in an earlier dialog.
    _permissionsBuilt = false;
    rebuildDialogs();
    dialog->open();
    // Only loads when the state holds no list for this user yet. beginEditPermissions clears that
    // flag.
    if (!_state->permissionsLoaded())
        kit::noticeOver(_editPermDialog, _state->getPermissions());
}

void AppUsers::rebuildEditPermissions() {
    // Nothing to do once the dialog or its list has been destroyed.
    if (!_editPermContent || !_editPermList)
        return;
    if (_state->loadingPermissions()) {
        _editPermContent->setCurrentIndex(0);
        return;
    }
    const QList<PermissionEntry> &rows = _state->permissionList();
    // Picks the list face for rows and the empty text otherwise. For example, three rows give
    // index 1 and none give index 2.
    _editPermContent->setCurrentIndex(rows.isEmpty() ? 2 : 1);
    // A redraw that changes nothing leaves the row widgets as they are.
    if (_permissionsBuilt && rows == _shownPermissions)
        return;
    _permissionsBuilt = true;
    _shownPermissions = rows;
    kit::clearLayout(_editPermList);
    QWidget *listPage = _editPermList->parentWidget();
    const QIcon house = icons::icon(icons::Figure::House, Qt::white);
    const QIcon bin = icons::icon(icons::Figure::Bin, QColor(0xE5, 0x39, 0x35));
    bool first = true;
    for (const PermissionEntry &entry : rows) {
        // A divider goes between rows, never above the first.
        if (!first)
            _editPermList->addWidget(kit::divider(listPage, QColor(0x61, 0x61, 0x61)));
        first = false;
        auto *row = new QWidget(listPage);
        row->setObjectName(QStringLiteral("permissionRow"));
        row->setProperty("permissionID", entry.permissionID);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        line->addWidget(kit::rowIcon(row, house, 24));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *branch =
            kit::rowText(row, QStringLiteral("permissionBranch"), entry.branch, fonts::poppins(17, QFont::Medium));
        branch->setStyleSheet(QStringLiteral("color: white;"));
        texts->addWidget(branch);
        QLabel *dept =
            kit::rowText(row, QStringLiteral("permissionDepartment"), entry.department, fonts::poppins(14));
        dept->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
        texts->addWidget(dept);
        line->addLayout(texts, 1);
        QToolButton *del = kit::rowButton(row, QStringLiteral("deletePermissionButton"), bin, 24);
        del->setProperty("permissionID", entry.permissionID);
        // The ID is copied by value because `entry` refers into a list that later redraws replace.
        const QString id = entry.permissionID;
        connect(del, &QToolButton::clicked, this,
                [this, id] { kit::noticeOver(_editPermDialog, _state->deletePermission(id)); });
        line->addWidget(del);
        _editPermList->addWidget(row);
    }
    // The trailing stretch keeps a short list at the top of the scroll area.
    _editPermList->addStretch(1);
}

// The faces are 0 spinner (while saving) and 1 form. Inside the form, the branch slot has 0 small
// spinner and 1 branch combo.
void AppUsers::showAlertDialogAddPermissions() {
    const auto [dialog, content] = permissionDialog(
        this, _addPermDialog, QStringLiteral("addPermissionsDialog"), QStringLiteral("Add Permissions"),
        _state->savingPermission(), QStringLiteral("addPermissionsContent"), QSize(250, 145));

    auto *form = new QWidget(content);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    auto *dept = new QComboBox(form);
    dept->setObjectName(QStringLiteral("departmentCombo"));
    dept->setFont(fonts::montserrat(14));
    dept->setPlaceholderText(QStringLiteral("Department"));
    dept->addItems(_state->departmentOptions());
    // activated fires only on a user choice, not on setCurrentIndex, so the rebuild's own index
    // changes do not call back into the state. An index outside the options becomes no choice.
    connect(dept, &QComboBox::activated, this, [this](int index) {
        const QStringList &options = _state->departmentOptions();
        _state->setPermDept(index >= 0 && index < options.size() ? std::optional<QString>(options.at(index))
                                                                 : std::nullopt);
    });
    column->addWidget(dept);

    auto *slot = new QStackedWidget(form);
    auto *small = new Spinner;
    small->setFixedSize(24, 24);
    slot->addWidget(centred(slot, small));
    auto *branch = new QComboBox(slot);
    branch->setObjectName(QStringLiteral("branchCombo"));
    branch->setFont(fonts::montserrat(14));
    branch->setPlaceholderText(QStringLiteral("Branch"));
    connect(branch, &QComboBox::activated, this, [this](int index) {
        const QStringList &options = _state->branchOptions();
        _state->setPermBranch(index >= 0 && index < options.size() ? std::optional<QString>(options.at(index))
                                                                   : std::nullopt);
    });
    slot->addWidget(branch);
    column->addWidget(slot);
    column->addStretch(1);
    content->addWidget(form);
    dialog->body()->addWidget(content);

    // CANCEL drops both choices before closing; closing by a click outside keeps them.
    dialog->addAction(QStringLiteral("CANCEL"), [this, dialog] {
        _state->cancelAddPermissions();
        dialog->close();
    });
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"),
                                        [this] { kit::noticeOver(_addPermDialog, _state->addPermission()); }));

    _addPermDialog = dialog;
    _addPermContent = content;
    _deptCombo = dept;
    _branchCombo = branch;
    _branchSlot = slot;
    // Emptying the shown copy makes the rebuild fill this new branch combo.
    _shownBranchOptions.clear();
    rebuildDialogs();
    dialog->open();
    if (!_state->branchesLoaded())
        kit::noticeOver(_addPermDialog, _state->getBranches());
}

void AppUsers::rebuildAddPermissions() {
    if (!_addPermContent)
        return;
    // The form is hidden behind the spinner while a save runs.
    _addPermContent->setCurrentIndex(_state->savingPermission() ? 0 : 1);
    if (_deptCombo) {
        // -1 shows the placeholder. This is the case with no choice, or a choice that is not among
        // the options.
        const int index = _state->permDept() ? _state->departmentOptions().indexOf(*_state->permDept()) : -1;
        if (_deptCombo->currentIndex() != index)
            _deptCombo->setCurrentIndex(index);
    }
    if (_branchSlot)
        _branchSlot->setCurrentIndex(_state->loadingBranches() ? 0 : 1);
    if (_branchCombo) {
        // The combo is refilled when the options changed or its item count differs. A new combo
        // has 0 items even if the options equal the shown copy.
        if (_shownBranchOptions != _state->branchOptions() || _branchCombo->count() != _state->branchOptions().size()) {
            _shownBranchOptions = _state->branchOptions();
            _branchCombo->clear();
            _branchCombo->addItems(_shownBranchOptions);
        }
        // The branch index is applied after any refill, because clear() drops the combo's current
        // index.
        const int index = _state->permBranch() ? _state->branchOptions().indexOf(*_state->permBranch()) : -1;
        if (_branchCombo->currentIndex() != index)
            _branchCombo->setCurrentIndex(index);
    }
}

} // namespace velmora
