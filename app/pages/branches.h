#pragma once

#include "app/utils/ui/layout_kit.h"
#include "engine/pages/branches_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace velmora {

class ActionList;
class DarkDialog;

// Page 7 of the main screen.
class Branches : public kit::ListPage {
    Q_OBJECT
public:
    explicit Branches(QWidget *parent = nullptr);

    BranchesState *state() const { return _state; }

private:
    // Shows what the state holds, in place.
    void showState();
    void showRows();
    void showAlertDialogAddBranch();
    void showAlertDialogConfirmBranchDel();
    // Starts an action of the page; a failure it lets out shows in the message bar.
    void run(QCoro::Task<void> task);

    BranchesState *_state = nullptr;
    ActionList *_list = nullptr;

    QPointer<DarkDialog> _addDialog;
    QPointer<QLineEdit> _addField;
};

} // namespace velmora
