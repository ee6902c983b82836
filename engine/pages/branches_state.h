#pragma once

#include "engine/model/role.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

namespace velmora {

// The chain's branches in the order they were added; throws when the server
// does not answer.
QCoro::Task<QStringList> branchNames();

// The chain's branches: the list, the add under a new name, and the deletion of
// a branch with the permission rows that name it. The page only lays out what
// this state holds and forwards the user's actions.
class BranchesState : public QObject {
    Q_OBJECT
public:
    // Reads the viewer's role; the list loads when `getBranches` is started
    // (the page does so at once).
    explicit BranchesState(QObject *parent = nullptr);

    const QStringList &branchRows() const { return _branchRows; }
    const QString &branchName() const { return _branchName; } // the add dialog's field
    // The database refused the last name added as too long for its column.
    bool nameTooLong() const { return _nameTooLong; }
    void setBranchName(const QString &text) { _branchName = text; }
    Role viewerRole() const { return _viewerRole; }
    bool isAdmin() const { return _viewerRole == Role::Admin; }
    const QString &selBranch() const { return _selBranch; }
    void setSelBranch(const QString &branch) { _selBranch = branch; }
    bool isLoading() const { return _isLoading; }
    // The last load failed: the page says so and offers TRY AGAIN, not an empty list.
    bool loadFailed() const { return _loadFailed; }
    // What the page says of the last failed load.
    const QString &failureText() const { return _failureText; }
    bool isAdding() const { return _isAdding; }
    bool isDeleting() const { return _isDeleting; }

    // Loads the list; a failure ends the spinner and says so in the message bar
    // and on the page. A load after a failed one shows the spinner again.
    QCoro::Task<void> getBranches();
    // SUBMIT of the add dialog. Returns the notice to show over the open dialog,
    // empty when none; closing the dialog and the message bar go through the
    // signals. A second SUBMIT while one runs does nothing.
    QCoro::Task<QString> addBranch();
    // YES of the confirmation: deletes `selBranch` and its permission rows in one
    // transaction, then reloads.
    QCoro::Task<void> deleteBranch();
    // CANCEL of the add dialog.
    void cancelAdd();

signals:
    void changed();
    void message(const QString &text); // the message bar
    void dialogDone();                 // the add dialog closes

private:
    void setFlag(bool &flag, bool value);

    QStringList _branchRows;
    QString _branchName;
    Role _viewerRole = Role::None;
    QString _selBranch;
    bool _isLoading = true;
    bool _loadFailed = false;
    QString _failureText;
    bool _isAdding = false;
    bool _nameTooLong = false;
    bool _isDeleting = false;
};

} // namespace velmora
