#pragma once

#include "engine/model/role.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// One account as the list shows it; the password never leaves the database
// for the list. The role is the stored text.
struct UserEntry {
    QString username;
    QString name;
    QString role;
    bool operator==(const UserEntry &) const = default;
};

// Who looks at the users page: the role and user name stored at sign-in, and
// what follows from them for a row of the list.
struct UsersViewer {
    Role role = Role::None;
    std::optional<QString> username;

    // Read from the signed-in account's preferences.
    static UsersViewer signedIn();

    bool isAdmin() const { return role == Role::Admin; }
    bool isSupervisor() const { return role == Role::Supervisor; }
    bool isOwnRow(const UserEntry &row) const { return username && row.username == *username; }
    // An Admin's or a Supervisor's, for any account but an Admin's.
    bool managesPermissionsOf(const UserEntry &row) const {
        return (isAdmin() || isSupervisor()) && roleFromText(row.role) != Role::Admin;
    }
};

// The accounts that may sign in and their passwords. What the viewer (the
// signed-in user) sees and may do follows from the role and user name stored
// at sign-in, read once when the state is made.
class AppUsersState : public QObject {
    Q_OBJECT
public:
    enum class Dialog { NewUser, EditPassword };
    Q_ENUM(Dialog)

    explicit AppUsersState(QObject *parent = nullptr);

    // --- viewer and list ---
    const UsersViewer &viewer() const { return _viewer; }
    const QList<UserEntry> &userList() const { return _userList; }
    bool isLoading() const { return _isLoading; }
    // The last load failed: the page says so and offers TRY AGAIN, not an empty list.
    bool loadFailed() const { return _loadFailed; }
    // What the page says of the last failed load.
    const QString &failureText() const { return _failureText; }
    // The user types New User offers, in the order shown.
    const QList<Role> &roleOptions() const { return _roleOptions; }

    bool isAdmin() const { return _viewer.isAdmin(); }
    bool isSupervisor() const { return _viewer.isSupervisor(); }
    bool showsNewUser() const { return isAdmin(); }
    bool showsPasswordButton(const UserEntry &row) const { return isAdmin() || _viewer.isOwnRow(row); }
    bool canDelete(const UserEntry &) const { return isAdmin(); }
    bool showsPermissionButtons(const UserEntry &row) const { return _viewer.managesPermissionsOf(row); }

    // Loads the list (all accounts for "Admin" and "Supervisor", else the own
    // one); a failure ends the spinner and says so in the message bar and on
    // the page.
    QCoro::Task<void> getUsers();

    // --- New User ---
    const QString &newName() const { return _newName; }
    const QString &newUsername() const { return _newUsername; }
    const QString &newPassword() const { return _newPassword; }
    const std::optional<Role> &newUserRole() const { return _newUserRole; }
    void setNewName(const QString &text) { _newName = text; }
    void setNewUsername(const QString &text) { _newUsername = text; }
    void setNewPassword(const QString &text) { _newPassword = text; }
    void setNewUserRole(const std::optional<Role> &role);
    bool addingUser() const { return _addingUser; }
    // SUBMIT of New User. Returns the notice for the open dialog, empty when
    // none. One save at a time; the unique user name decides twins.
    QCoro::Task<QString> addNewUser();
    // The New User field whose text the database refused as too long at the
    // last SUBMIT: "name" or "username", empty when none.
    const QString &tooLongField() const { return _tooLongField; }

    // --- delete ---
    bool beginDelete(const UserEntry &row); // an Admin's long press; false when not allowed
    // The account and all its permission rows, in one transaction; then reloads.
    QCoro::Task<void> deleteUser();

    // --- Edit Password ---
    bool beginEditPassword(const UserEntry &row); // false when not allowed
    const QString &editPass() const { return _editPass; }
    void setEditPass(const QString &text) { _editPass = text; }
    bool obscurePass() const { return _obscurePass; }
    void toggleObscurePass();
    bool changingPassword() const { return _changingPassword; }
    // The dialog closed without a change: the typed text goes.
    void endEditPassword();
    QCoro::Task<void> editUserPass();

signals:
    void changed();
    void message(const QString &text); // the message bar
    void dialogDone(AppUsersState::Dialog dialog);
    void signInAgain(); // the viewer changed the own password and signs in anew

private:
    void clearNewUser();
    void redraw() { emit changed(); }

    UsersViewer _viewer;
    QList<UserEntry> _userList;
    QString _editPass;
    QString _newName;
    QString _tooLongField;
    QString _newUsername;
    QString _newPassword;
    bool _obscurePass = true;
    QString _selUsername;
    std::optional<Role> _newUserRole;
    QList<Role> _roleOptions{Role::Doctor, Role::Receptionist, Role::Supervisor};
    bool _isLoading = true;
    bool _loadFailed = false;
    QString _failureText;
    bool _addingUser = false;
    bool _changingPassword = false;
};

} // namespace velmora
