/*
 * Keeps the user-administration screen's state: the user list, the New User dialog, deletion and
 * password changes. Each reports back through a redraw and the message and dialogDone signals. The
 * viewer is read at construction. Admins and supervisors list every user, and anyone else lists
 * only their own row. A successful add, delete or admin password change reloads the list with
 * getUsers. Each coroutine holds a QPointer, so its result is dropped if the object is gone after
 * an await.
 */
#include "engine/pages/app_users_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/password.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/pages/insert_failure.h"
#include "engine/texts/messages.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>

namespace velmora {

namespace {

// The account and every grant of it, together or not at all.
QCoro::Task<void> deleteUserRows(Transaction &tx, QString username) {
    // BINARY makes the match byte-exact, so a name differing only in case or accents is not
    // deleted.
    const Params params{{QStringLiteral("uname"), username}};
    co_await tx.execute(QStringLiteral("DELETE FROM users WHERE username = BINARY :uname;"), params);
    // The grants go in the same transaction, so a failure leaves both the account and its
    // permissions in place.
    co_await tx.execute(QStringLiteral("DELETE FROM permissions WHERE username = BINARY :uname;"), params);
}

} // namespace

// The viewer is the signed-in account's role and username from AccInfo.
UsersViewer UsersViewer::signedIn() { return {AccInfo::role(), AccInfo::get().text(QStringLiteral("username"))}; }

// --- viewer and list ---------------------------------------------------------------------

AppUsersState::AppUsersState(QObject *parent) : QObject(parent), _viewer(UsersViewer::signedIn()) {
    // Only an administrator gets role choices; for anyone else the list stays empty.
    if (isAdmin())
        _roleOptions << Role::BranchHead << Role::Admin;
}

QCoro::Task<void> AppUsersState::getUsers() {
    QPointer<AppUsersState> self(this);
    // The list is emptied and redrawn as loading before the query runs.
    _userList.clear();
    _isLoading = true;
    _loadFailed = false;
    redraw();
    const bool everyone = isAdmin() || isSupervisor();
    const std::optional<QString> own = _viewer.username;
    QList<UserEntry> rows;
    bool failed = false;
    QString failure = messages::genericError();
    try {
        // Only what the list shows: the password column stays in the database.
        QueryResult result;
        if (everyone) {
            result = co_await MySQLService::instance().execute(
                QStringLiteral("SELECT username,name,role FROM users ORDER BY userID"));
        } else {
            result = co_await MySQLService::instance().execute(
                QStringLiteral("SELECT username,name,role FROM users WHERE username = BINARY :usern ORDER BY userID"),
                {{QStringLiteral("usern"), own ? QVariant(*own) : QVariant()}});
        }
        for (const QueryRow &row : result.rows) {
            UserEntry entry{row.text(QStringLiteral("username")), row.text(QStringLiteral("name")),
                            row.text(QStringLiteral("role"))};
            if (!everyone && entry.username != own)
                continue; // the own row, byte for byte
            rows.append(entry);
        }
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "the users could not be loaded: %s", e.what());
        failed = true;
        failure = readFailureText(e, failure);
    }
    if (!self)
        co_return;
    // On failure rows is still empty, so the list shows empty with _loadFailed set.
    _userList = rows;
    _isLoading = false;
    _loadFailed = failed;
    _failureText = failed ? failure : QString();
    redraw();
    if (failed)
        emit message(failure);
}

// --- New User ----------------------------------------------------------------------------

void AppUsersState::setNewUserRole(const std::optional<Role> &role) {
    _newUserRole = role;
    redraw();
}

void AppUsersState::clearNewUser() {
    _newName.clear();
    _newUsername.clear();
    _newPassword.clear();
    _newUserRole.reset();
}

QCoro::Task<QString> AppUsersState::addNewUser() {
    // Ignored while an add is running or for a non-administrator. An empty return means the dialog
    // shows no text.
    if (_addingUser || !isAdmin())
        co_return QString();
    if (_newName.isEmpty() || _newUsername.isEmpty() || _newPassword.isEmpty() || !_newUserRole)
        co_return QStringLiteral("Please fill in all the blanks.");
    _addingUser = true;
    redraw();

    // Texts go as typed, nothing trimmed. The unique user name decides: a twin
    // made meanwhile, here or at another station, is refused by the server.
    const Params params{{QStringLiteral("role"), roleText(*_newUserRole)},
                        {QStringLiteral("name"), _newName},
                        {QStringLiteral("username"), _newUsername}};
    const QString plain = _newPassword;
    QPointer<AppUsersState> self(this);
    // Every path below ends in one of these outcomes, and each outcome decides whether the dialog
    // stays open.
    enum class Outcome { Added, Taken, TooLong, Full, Failed, Unconfirmed } outcome = Outcome::Added;
    _tooLongField.clear();
    QString longColumn;
    try {
        Params withHash = params;
        // The plain password is hashed before the insert, and only the hash is bound.
        withHash.insert(QStringLiteral("password"), co_await password::hash(plain));
        co_await MySQLService::instance().write(
            QStringLiteral(
                "INSERT INTO users (role, name, username, password) VALUES (:role, :name, :username, :password);"),
            withHash);
    } catch (const CommitOutcomeUnknown &e) {
        qCWarning(logs::admin, "a user was added or not: %s", e.what());
        outcome = Outcome::Unconfirmed;
    } catch (const DbError &e) {
        const std::optional<QString> column = tooLongColumn(e);
        longColumn = column.value_or(QString());
        // Checked in this order: a duplicate key means the name is taken, a too-long column marks
        // that field, and a lack of space means the user table is full.
        outcome = e.errorNumber() == kDuplicateKeyError ? Outcome::Taken
                  : column                              ? Outcome::TooLong
                  : insertFailedForSpace(e)             ? Outcome::Full
                                                        : Outcome::Failed;
        // Taken and too-long are expected user errors and are not logged.
        if (outcome != Outcome::Taken && outcome != Outcome::TooLong)
            qCWarning(logs::admin, "a user could not be added: %s", qPrintable(e.message()));
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "a user could not be added: %s", e.what());
        outcome = Outcome::Failed;
    }
    if (!self)
        co_return QString();
    _addingUser = false;
    if (outcome == Outcome::Taken) {
        redraw();
        co_return QStringLiteral("Username is already taken.");
    }
    // The dialog stays with what was typed and marks the field.
    if (outcome == Outcome::TooLong) {
        // Compared case-insensitively, so "Username" and "USERNAME" both mark the username field.
        // Any other column marks nothing and gives the generic error.
        const bool username = longColumn.compare(QLatin1String("username"), Qt::CaseInsensitive) == 0;
        const bool name = longColumn.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0;
        _tooLongField = username ? QStringLiteral("username") : name ? QStringLiteral("name") : QString();
        redraw();
        co_return username ? messages::textTooLong(QStringLiteral("Username"))
        : name             ? messages::textTooLong(QStringLiteral("Name"))
                           : messages::genericError();
    }
    // From here on the dialog closes, and the typed values are cleared after a full, failed,
    // unconfirmed or successful add.
    clearNewUser();
    emit dialogDone(Dialog::NewUser);
    // No reload follows a failure, because the list has not changed.
    if (outcome == Outcome::Full || outcome == Outcome::Failed) {
        redraw();
        emit message(outcome == Outcome::Full ? QStringLiteral("Maximum users reached.") : messages::genericError());
        co_return QString();
    }
    emit message(outcome == Outcome::Unconfirmed ? messages::changeUnconfirmed() : QStringLiteral("New user added."));
    // Reloads after an unconfirmed add too, so the list shows whatever the server holds.
    co_await getUsers();
    co_return QString();
}

// --- delete ------------------------------------------------------------------------------

bool AppUsersState::beginDelete(const UserEntry &row) {
    // The selection is stored only when canDelete allows it. Otherwise nothing changes.
    if (!canDelete(row))
        return false;
    _selUsername = row.username;
    return true;
}

QCoro::Task<void> AppUsersState::deleteUser() {
    if (!isAdmin())
        co_return;
    // Copied before the await, so a later selection cannot change which account is deleted.
    const QString username = _selUsername;
    QPointer<AppUsersState> self(this);
    // runUnit returns a failure text, or nothing when the transaction succeeded.
    const std::optional<QString> failure = co_await runUnit(
        MySQLService::instance(), [username](Transaction &tx) { return deleteUserRows(tx, username); },
        UnitTexts{messages::genericError(), {}}, logs::admin(), QStringLiteral("a user could not be deleted"));
    if (!self)
        co_return;
    if (failure) {
        emit message(*failure);
        co_return;
    }
    emit message(QStringLiteral("User deleted."));
    co_await getUsers();
}

// --- Edit Password ------------------------------------------------------------------------

bool AppUsersState::beginEditPassword(const UserEntry &row) {
    if (!showsPasswordButton(row))
        return false;
    _selUsername = row.username;
    // Each edit starts with an empty field and the text hidden.
    _editPass.clear();
    _obscurePass = true;
    redraw();
    return true;
}

void AppUsersState::toggleObscurePass() {
    _obscurePass = !_obscurePass;
    redraw();
}

void AppUsersState::endEditPassword() {
    _editPass.clear();
    _obscurePass = true;
    redraw();
}

QCoro::Task<void> AppUsersState::editUserPass() {
    if (_changingPassword)
        co_return;
    const QString typed = _editPass;
    const QString username = _selUsername;
    QPointer<AppUsersState> self(this);
    // Every outcome ends through finish, which closes the dialog, clears the field, hides the text
    // again and shows the text it is given.
    auto finish = [this](const QString &text) {
        _changingPassword = false;
        _editPass.clear();
        _obscurePass = true;
        emit dialogDone(Dialog::EditPassword);
        redraw();
        emit message(text);
    };
    if (typed.isEmpty()) {
        finish(QStringLiteral("No changes were made."));
        co_return;
    }
    if (!isAdmin() && username != _viewer.username) {
        finish(messages::genericError()); // only an Admin changes someone else's password
        co_return;
    }
    _changingPassword = true;
    redraw();

    enum class Outcome { Changed, Unchanged, Failed, Unconfirmed } outcome = Outcome::Failed;
    try {
        // The one row, for the no-change test only.
        const QueryResult current = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT username, password FROM users WHERE username = BINARY :uname"),
            {{QStringLiteral("uname"), username}});
        std::optional<QString> stored;
        bool found = false;
        for (const QueryRow &row : current.rows) {
            // The username is checked again here, on top of the BINARY match in the query.
            if (row.value(QStringLiteral("username")) == std::optional<QString>(username)) {
                found = true;
                stored = row.value(QStringLiteral("password"));
                break;
            }
        }
        bool same = false;
        // A NULL stored password skips verify and counts as different, so the new one is written.
        if (found && stored)
            same = co_await password::verify(*stored, typed);
        if (!found) {
            outcome = Outcome::Failed; // deleted meanwhile
        } else if (same) {
            outcome = Outcome::Unchanged;
        } else {
            const QString hashed = co_await password::hash(typed);
            const QueryResult update = co_await MySQLService::instance().write(
                QStringLiteral("UPDATE users SET password = :newPass WHERE username = BINARY :uname;"),
                {{QStringLiteral("newPass"), hashed}, {QStringLiteral("uname"), username}});
            // Zero affected rows, for example when the row was deleted between the read and the
            // update, counts as failed.
            outcome = update.affectedRows > 0 ? Outcome::Changed : Outcome::Failed;
        }
    } catch (const CommitOutcomeUnknown &e) {
        qCWarning(logs::admin, "a password was changed or not: %s", e.what());
        outcome = Outcome::Unconfirmed;
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "a password could not be changed: %s", e.what());
        outcome = Outcome::Failed;
    }
    if (!self)
        co_return;
    if (outcome == Outcome::Unchanged) {
        finish(QStringLiteral("No changes were made."));
        co_return;
    }
    if (outcome == Outcome::Failed || outcome == Outcome::Unconfirmed) {
        finish(outcome == Outcome::Failed ? messages::genericError() : messages::changeUnconfirmed());
        co_return;
    }
    finish(QStringLiteral("Password changed"));
    // Admins and supervisors stay signed in and see the list reloaded.
    if (!isAdmin() && !isSupervisor()) {
        // Such a viewer can only change the own password: sign in again with it.
        emit signInAgain();
        co_return;
    }
    co_await getUsers();
}

} // namespace velmora
