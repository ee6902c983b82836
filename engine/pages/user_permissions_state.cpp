/*
 * Drives the Edit and Add Permissions dialogs for one account at a time. That account is
 * _selUsername, set by the begin methods only after the viewer passes its check for that row.
 * getPermissions loads the account's grants under a LoadGuard ticket and drops them if another
 * account was chosen meanwhile. deletePermission then reloads the list, and addPermission clears
 * the form. Every change to what a dialog shows goes out as changed through redraw, and each task
 * returns the notice to show, empty when none.
 */
#include "engine/pages/user_permissions_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/logs/log.h"
#include "engine/pages/branches_state.h"
#include "engine/texts/messages.h"

#include <QPointer>

namespace velmora {

// The viewer is captured once; later sign-in changes do not reach this state.
UserPermissionsState::UserPermissionsState(QObject *parent) : QObject(parent), _viewer(UsersViewer::signedIn()) {}

bool UserPermissionsState::beginEditPermissions(const UserEntry &row) {
    if (!_viewer.managesPermissionsOf(row))
        return false;
    _name = row.name;
    // Not loaded until getPermissions finishes, so the dialog waits instead of showing an empty
    // list as the account's grants.
    _permissionsLoaded = false;
    _selUsername = row.username;
    _permissionList.clear(); // never the rows of the user shown before
    redraw();
    return true;
}

bool UserPermissionsState::beginAddPermissions(const UserEntry &row) {
    if (!_viewer.managesPermissionsOf(row))
        return false;
    // The branch options are fetched again on each opening of Add Permissions.
    _branchesLoaded = false;
    _selUsername = row.username;
    redraw();
    return true;
}

QCoro::Task<QString> UserPermissionsState::getPermissions() {
    const LoadGuard::Ticket ticket = _permissionLoads.begin();
    // Copied so the result can be matched against the account selected when the query returns.
    const QString username = _selUsername;
    _loadingPermissions = true;
    _permissionList.clear();
    redraw();
    QList<PermissionEntry> rows;
    bool failed = false;
    try {
        const QueryResult result = co_await MySQLService::instance().execute(
            // In the order the database returns them: no ordering clause.
            QStringLiteral("SELECT permissionID,department,branch FROM permissions WHERE username = BINARY :uname"),
            {{QStringLiteral("uname"), username}});
        for (const QueryRow &row : result.rows)
            rows.append({row.text(QStringLiteral("permissionID")), row.text(QStringLiteral("department")),
                         row.text(QStringLiteral("branch"))});
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "the permissions could not be loaded: %s", e.what());
        failed = true;
    }
    if (!ticket)
        co_return QString(); // gone, or a newer load decides
    _loadingPermissions = false;
    // The ticket still holds, but a different account is selected now, so these rows are dropped.
    if (username != _selUsername) {
        redraw(); // another user's dialog opened meanwhile: not its rows
        co_return QString();
    }
    _permissionList = rows;
    _permissionsLoaded = true;
    redraw();
    // After a failure the list is empty yet marked loaded, and the short error is returned.
    co_return failed ? messages::genericErrorShort() : QString();
}

QCoro::Task<QString> UserPermissionsState::deletePermission(QString permissionID) {
    bool isNumber = false;
    // For example "12" reads as 12, while "" or "12a" fails and returns the error without any
    // query.
    const qint64 id = permissionID.toLongLong(&isNumber);
    if (!isNumber)
        co_return messages::genericErrorShort();
    // Because the flag is set just below, this also blocks a second delete while one is running.
    if (_loadingPermissions)
        co_return QString(); // the list is not shown while it loads
    QPointer<UserPermissionsState> self(this);
    const QString username = _selUsername;
    _loadingPermissions = true;
    redraw();
    bool failed = false;
    try {
        co_await MySQLService::instance().write(
            QStringLiteral("DELETE FROM permissions WHERE permissionID = :permissionID AND username = BINARY :uname;"),
            {{QStringLiteral("permissionID"), id}, {QStringLiteral("uname"), username}});
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "a permission could not be deleted: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return QString();
    if (failed) {
        _loadingPermissions = false; // the list as it was
        redraw();
        co_return messages::genericErrorShort();
    }
    // _loadingPermissions stays true into the reload; getPermissions takes a new ticket, and its
    // notice becomes this call's result.
    co_return co_await getPermissions();
}

QCoro::Task<QString> UserPermissionsState::getBranches() {
    QPointer<UserPermissionsState> self(this);
    _loadingBranches = true;
    // Cleared first, so a failed load leaves no options rather than those of an earlier opening.
    _branchOptions.clear();
    redraw();
    QStringList names;
    bool failed = false;
    try {
        names = co_await branchNames();
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "the branches could not be loaded: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return QString();
    _branchOptions = names;
    _loadingBranches = false;
    _branchesLoaded = true; // also after a failure: the next opening tries again
    redraw();
    co_return failed ? messages::genericErrorShort() : QString();
}

void UserPermissionsState::setPermDept(const std::optional<Department> &dept) {
    _permDept = dept;
    redraw();
}

void UserPermissionsState::setPermBranch(const std::optional<QString> &branch) {
    _permBranch = branch;
    redraw();
}

void UserPermissionsState::cancelAddPermissions() {
    _permDept.reset();
    _permBranch.reset();
    redraw();
}

QCoro::Task<QString> UserPermissionsState::addPermission() {
    // A second press while saving does nothing and returns no notice.
    if (_savingPermission)
        co_return QString();
    _savingPermission = true;
    redraw();
    // The guard flag is already set here and has to be cleared on this early return, or the form
    // would stay locked.
    if (!_permDept || !_permBranch) {
        _savingPermission = false;
        redraw();
        co_return QStringLiteral("Fill up all fields");
    }
    QPointer<UserPermissionsState> self(this);
    const Params params{{QStringLiteral("dept"), departmentText(*_permDept)},
                        {QStringLiteral("branch"), *_permBranch},
                        {QStringLiteral("username"), _selUsername}};
    bool failed = false;
    bool unconfirmed = false;
    try {
        co_await MySQLService::instance().write(
            QStringLiteral(
                "INSERT INTO permissions (department, branch, username) VALUES (:dept, :branch, :username);"),
            params);
    } catch (const CommitOutcomeUnknown &e) {
        qCWarning(logs::admin, "a permission was added or not: %s", e.what());
        unconfirmed = true;
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "a permission could not be added: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return QString();
    _savingPermission = false;
    // Only a definite failure keeps the dialog open with its department and branch choices.
    if (failed) {
        redraw(); // the form with its choices
        co_return messages::genericErrorShort();
    }
    // The dialog is closed before its choices are reset and the message bar speaks.
    emit addDone();
    _permDept.reset();
    _permBranch.reset();
    redraw();
    emit message(unconfirmed ? messages::changeUnconfirmed() : QStringLiteral("New permission added"));
    co_return QString();
}

} // namespace velmora
