#pragma once

#include "app/utils/ui/layout_kit.h"
#include "engine/pages/app_users_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace velmora {

class ActionList;
class DarkDialog;
class UserPermissionsDialogs;
class UserPermissionsState;

// Page 11 of the main screen.
class AppUsers : public kit::ListPage {
    Q_OBJECT
public:
    explicit AppUsers(QWidget *parent = nullptr);

    AppUsersState *state() const { return _state; }

protected:
    void placeAddButton() override;

private:
    // Shows what the state holds, in place.
    void showState();
    void showRows();
    void showDialogsState();
    // The shown account of `username`, if any.
    const UserEntry *shownUser(const QString &username) const;
    void onRowButton(const QString &username, const QString &button);
    void closeDialog(AppUsersState::Dialog which);
    void showAlertDialogAddUser();
    void showAlertDialogConfirmUserDel();
    void showAlertDialogEditUserPass();
    // Starts an action of the page; a failure it lets out shows in the message bar.
    void run(QCoro::Task<void> task);
    void signInAgain();

    AppUsersState *_state = nullptr;
    UserPermissionsState *_permissionsState = nullptr;
    UserPermissionsDialogs *_permissionDialogs = nullptr;
    ActionList *_list = nullptr;
    QList<UserEntry> _shownUsers;

    QPointer<DarkDialog> _newUserDialog;
    QPointer<DarkDialog> _passwordDialog;
    // The parts of the open dialogs that follow the state.
    QPointer<QLineEdit> _passwordField;
    QPointer<QPushButton> _eye;
};

} // namespace velmora
