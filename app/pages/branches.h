#pragma once

#include "pages/branches_state.h"
#include "utils/ui/layout_kit.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velmora {

class DarkDialog;

// Page 7 of the main screen.
class Branches : public kit::ListPage {
    Q_OBJECT
public:
    explicit Branches(QWidget *parent = nullptr);

    BranchesState *state() const { return _state; }

private:
    void rebuild();
    void rebuildList();
    // One entry of the list and the line above it (none above the first).
    struct ListRow {
        QWidget *divider = nullptr;
        QWidget *row = nullptr;
        QLabel *name = nullptr;
        QToolButton *del = nullptr;
    };
    ListRow addRow();
    void showAlertDialogAddBranch();
    void showAlertDialogConfirmBranchDel();
    // Starts an action of the page; a failure it lets out shows in the message bar.
    void run(QCoro::Task<void> task);

    BranchesState *_state = nullptr;
    QStringList _shownRows;
    bool _listBuilt = false;
    QList<ListRow> _rows;

    QPointer<DarkDialog> _addDialog;
    QPointer<QLineEdit> _addField;
};

} // namespace velmora
