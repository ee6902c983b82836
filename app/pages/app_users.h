#pragma once

#include "pages/app_users_state.h"
#include "utils/ui/layout_kit.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace velmora {

class DarkDialog;
class UserPermissionsDialogs;
class UserPermissionsState;

// Page 11 of the main screen.
class AppUsers : public kit::ListPage {
    Q_OBJECT
public:
    explicit AppUsers(QWidget *parent = nullptr);

    AppUsersState *state() const { return _state; }
    UserPermissionsState *permissionsState() const { return _permissionsState; }

protected:
    void placeAddButton() override;

private:
    void rebuild();
    void rebuildList();
    // One account's row, its buttons' box sized with the window.
    struct UserRow {
        UserEntry user;
        QWidget *row = nullptr;
        QWidget *box = nullptr;
    };
    UserRow userRow(const UserEntry &user);
    void closeDialog(AppUsersState::Dialog which);
    void showAlertDialogAddUser();
    void showAlertDialogConfirmUserDel();
    void showAlertDialogEditUserPass();
    void rebuildDialogs();
    // Starts an action of the page; a failure it lets out shows in the message bar.
    void run(QCoro::Task<void> task);
    void signInAgain();

    AppUsersState *_state = nullptr;
    UserPermissionsState *_permissionsState = nullptr;
    UserPermissionsDialogs *_permissionDialogs = nullptr;
    QList<QWidget *> _buttonBoxes;
    QList<UserEntry> _shownUsers;
    bool _listBuilt = false;
    QList<UserRow> _userRows;
    QList<QWidget *> _dividers;
    QWidget *_filler = nullptr;

    QPointer<DarkDialog> _newUserDialog;
    QPointer<DarkDialog> _passwordDialog;
    // The parts of the open dialogs that follow the state.
    QPointer<QLineEdit> _passwordField;
    QPointer<QPushButton> _eye;
};

} // namespace velmora
