#pragma once

#include "engine/model/department.h"
#include "engine/pages/app_users_state.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// One grant of a branch in a department.
struct PermissionEntry {
    QString permissionID; // as the server sent it
    QString department;
    QString branch;
    bool operator==(const PermissionEntry &) const = default;
};

// The branch permissions of one account at a time: Edit Permissions lists its
// grants and deletes single rows, Add Permissions grants one department and
// branch. Only an Admin or a Supervisor manages them, never an Admin's.
class UserPermissionsState : public QObject {
    Q_OBJECT
public:
    explicit UserPermissionsState(QObject *parent = nullptr);

    const QString &name() const { return _name; } // the account's, for the title
    const QList<PermissionEntry> &permissionList() const { return _permissionList; }
    bool permissionsLoaded() const { return _permissionsLoaded; }
    bool loadingPermissions() const { return _loadingPermissions; }
    const std::optional<Department> &permDept() const { return _permDept; }
    const std::optional<QString> &permBranch() const { return _permBranch; }
    void setPermDept(const std::optional<Department> &dept);
    void setPermBranch(const std::optional<QString> &branch);
    const QList<Department> &departmentOptions() const { return _departmentOptions; }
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
    void addDone();                    // Add Permissions closes

private:
    void redraw() { emit changed(); }

    UsersViewer _viewer;
    QString _selUsername;
    QString _name;
    QList<PermissionEntry> _permissionList;
    std::optional<Department> _permDept;
    QList<Department> _departmentOptions{Department::Dental, Department::Optical};
    std::optional<QString> _permBranch;
    QStringList _branchOptions;
    bool _loadingBranches = false;
    bool _branchesLoaded = false;
    bool _savingPermission = false;
    bool _permissionsLoaded = false;
    bool _loadingPermissions = false;
    LoadGuard _permissionLoads{this};
};

} // namespace velmora
