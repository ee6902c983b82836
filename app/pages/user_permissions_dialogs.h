#pragma once

#include "engine/pages/user_permissions_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QStackedWidget;
class QWidget;

namespace velmora {

class ActionList;
class DarkDialog;

// The two permission dialogs of the users page over `page`: Edit Permissions
// lists a user's grants and deletes single rows, Add Permissions grants one
// department and branch. They follow `state` and forward what the user does.
class UserPermissionsDialogs : public QObject {
    Q_OBJECT
public:
    UserPermissionsDialogs(QWidget *page, UserPermissionsState *state);

    // Each opens its dialog for the row its state has begun.
    void showAlertDialogEditPermissions();
    void showAlertDialogAddPermissions();

private:
    // Shows what the state holds in the open dialogs, in place.
    void showState();
    void showEditPermissionsState();
    void showAddPermissionsState();
    void showNotice(QPointer<DarkDialog> dialog, QCoro::Task<QString> action);

    QWidget *_page;
    UserPermissionsState *_state;
    QPointer<DarkDialog> _editPermDialog;
    QPointer<DarkDialog> _addPermDialog;
    // The parts of the open dialogs that follow the state.
    QPointer<QStackedWidget> _editPermContent;
    QPointer<ActionList> _editPermList;
    QPointer<QStackedWidget> _addPermContent;
    QPointer<QComboBox> _deptCombo;
    QPointer<QComboBox> _branchCombo;
    QPointer<QStackedWidget> _branchSlot;
    QStringList _shownBranchOptions;
};

} // namespace velmora
