#pragma once

#include "utils/ui/layout_kit.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class DarkDialog;

// One account as the list shows it; the password never leaves the database
// for the list.
struct UserEntry {
    QString username;
    QString name;
    QString role;
    bool operator==(const UserEntry &) const = default;
};

// One grant of a branch in a department.
struct PermissionEntry {
    QString permissionID; // as the server sent it
    QString department;
    QString branch;
    bool operator==(const PermissionEntry &) const = default;
};

// The accounts that may sign in, their passwords and their branch permissions.
// What the viewer (the signed-in user) sees and may do follows from the role
// and user name stored at sign-in, read once when the state is made.
class AppUsersState : public QObject {
    Q_OBJECT
public:
    enum class Dialog { NewUser, EditPassword, AddPermissions };
    Q_ENUM(Dialog)

    explicit AppUsersState(QObject *parent = nullptr);

    // --- viewer and list ---
    const QString &viewerRole() const { return _viewerRole; }
    const std::optional<QString> &viewerUsername() const { return _viewerUsername; }
    const QList<UserEntry> &userList() const { return _userList; }
    bool isLoading() const { return _isLoading; }
    const QStringList &roleOptions() const { return _roleOptions; }

    bool isAdmin() const { return _viewerRole == QLatin1String("Admin"); }
    bool isSupervisor() const { return _viewerRole == QLatin1String("Supervisor"); }
    bool isOwnRow(const UserEntry &row) const { return _viewerUsername && row.username == *_viewerUsername; }
    bool showsNewUser() const { return isAdmin(); }
    bool showsPasswordButton(const UserEntry &row) const { return isAdmin() || isOwnRow(row); }
    bool canDelete(const UserEntry &) const { return isAdmin(); }
    bool showsPermissionButtons(const UserEntry &row) const {
        return (isAdmin() || isSupervisor()) && row.role != QLatin1String("Admin");
    }

    // Loads the list (all accounts for "Admin" and "Supervisor", else the own
    // one); a failure ends the spinner and says so in the message bar.
    QCoro::Task<void> getUsers();

    // --- New User ---
    const QString &newName() const { return _newName; }
    const QString &newUsername() const { return _newUsername; }
    const QString &newPassword() const { return _newPassword; }
    const std::optional<QString> &newUserRole() const { return _newUserRole; }
    void setNewName(const QString &text) { _newName = text; }
    void setNewUsername(const QString &text) { _newUsername = text; }
    void setNewPassword(const QString &text) { _newPassword = text; }
    void setNewUserRole(const std::optional<QString> &role);
    bool addingUser() const { return _addingUser; }
    // SUBMIT of New User. Returns the notice for the open dialog, empty when
    // none. One save at a time; the unique user name decides twins.
    QCoro::Task<QString> addNewUser();

    // --- delete ---
    const QString &selUsername() const { return _selUsername; }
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

    // --- permissions ---
    const QString &name() const { return _name; }
    const QList<PermissionEntry> &permissionList() const { return _permissionList; }
    bool permissionsLoaded() const { return _permissionsLoaded; }
    bool loadingPermissions() const { return _loadingPermissions; }
    const std::optional<QString> &permDept() const { return _permDept; }
    const std::optional<QString> &permBranch() const { return _permBranch; }
    void setPermDept(const std::optional<QString> &dept);
    void setPermBranch(const std::optional<QString> &branch);
    const QStringList &departmentOptions() const { return _departmentOptions; }
    const QStringList &branchOptions() const { return _branchOptions; }
    bool loadingBranches() const { return _loadingBranches; }
    bool branchesLoaded() const { return _branchesLoaded; }
    bool savingPermission() const { return _savingPermission; }

    // The buttons of a row: false when the viewer may not manage its permissions.
    bool beginEditPermissions(const UserEntry &row);
    bool beginAddPermissions(const UserEntry &row);
    // Each returns the notice for the open dialog, empty when none.
    QCoro::Task<QString> getPermissions();
    QCoro::Task<QString> deletePermission(QString permissionID);
    QCoro::Task<QString> getBranches();
    QCoro::Task<QString> addPermission();
    void cancelAddPermissions(); // CANCEL: the choices go

signals:
    void changed();
    void message(const QString &text); // the message bar
    void dialogDone(AppUsersState::Dialog dialog);
    void signInAgain(); // the viewer changed the own password and signs in anew

private:
    void clearNewUser();
    void redraw() { emit changed(); }

    QList<UserEntry> _userList;
    QList<PermissionEntry> _permissionList;
    QString _editPass;
    QString _newName;
    QString _newUsername;
    QString _newPassword;
    bool _obscurePass = true;
    QString _selUsername;
    std::optional<QString> _newUserRole;
    QString _viewerRole;
    std::optional<QString> _viewerUsername;
    QStringList _roleOptions{QStringLiteral("Doctor"), QStringLiteral("Receptionist"), QStringLiteral("Supervisor")};
    bool _isLoading = true;
    bool _addingUser = false;
    bool _changingPassword = false;

    std::optional<QString> _permDept;
    QStringList _departmentOptions{QStringLiteral("Dental"), QStringLiteral("Optical")};
    std::optional<QString> _permBranch;
    QStringList _branchOptions;
    bool _loadingBranches = false;
    bool _branchesLoaded = false;
    bool _savingPermission = false;
    bool _permissionsLoaded = false;
    bool _loadingPermissions = false;
    int _permLoadSeq = 0;
    QString _name;
};

// Page 11 of the main screen.
class AppUsers : public kit::ListPage {
    Q_OBJECT
public:
    explicit AppUsers(QWidget *parent = nullptr);

    AppUsersState *state() const { return _state; }

protected:
    void placeAddButton() override;

private:
    void rebuild();
    void rebuildList();
    void closeDialog(AppUsersState::Dialog which);
    void showAlertDialogAddUser();
    void showAlertDialogConfirmUserDel();
    void showAlertDialogEditUserPass();
    void showAlertDialogEditPermissions();
    void showAlertDialogAddPermissions();
    void rebuildEditPermissions();
    void rebuildAddPermissions();
    void rebuildDialogs();
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runDelete();
    QCoro::Task<void> submitPassword();
    void signInAgain();

    AppUsersState *_state = nullptr;
    QList<QWidget *> _buttonBoxes;
    QList<UserEntry> _shownUsers;
    bool _listBuilt = false;

    QPointer<DarkDialog> _newUserDialog;
    QPointer<DarkDialog> _passwordDialog;
    QPointer<DarkDialog> _editPermDialog;
    QPointer<DarkDialog> _addPermDialog;
    // The parts of the open dialogs that follow the state.
    QPointer<QLineEdit> _passwordField;
    QPointer<QPushButton> _eye;
    QPointer<QStackedWidget> _editPermContent;
    QPointer<QVBoxLayout> _editPermList;
    QPointer<QStackedWidget> _addPermContent;
    QPointer<QComboBox> _deptCombo;
    QPointer<QComboBox> _branchCombo;
    QPointer<QStackedWidget> _branchSlot;
    QStringList _shownBranchOptions;
    QList<PermissionEntry> _shownPermissions;
    bool _permissionsBuilt = false;
};

} // namespace velmora
