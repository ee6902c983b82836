#pragma once

#include "app/pages/inventory/stock_table.h"
#include "engine/pages/inventory/branch_stock_state.h"

#include <QCoro/QCoroTask>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

class DarkDialog;
class ScreenStack;

// The page of a branch's stock (lenses, frames): the branch bar with the search,
// the table, the round add button while a branch is chosen, and the edit,
// delete and empty-search dialogs. A kind's page adds its own add dialog.
class BranchStockPage : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString pageName;       // objectName of the page
        QString editTitle;      // "Edit Lens"
        QString deleteTitle;    // "CONFIRM LENS DELETE"
        QString deleteQuestion; // "Are you sure you want to delete this lens?"
        QString noneFound;      // "No lenses found"
    };

protected:
    BranchStockPage(QWidget *parent, BranchStockState *state, Texts texts, QList<StockTable::Column> columns);

    // Opens the kind's add dialog.
    virtual void showAddDialog() = 0;
    // The lines above the edit dialog's quantity: label and text.
    virtual QList<QPair<QString, QString>> editLines(const stock::Row &line) const = 0;
    // Follows the state in the open add dialog.
    virtual void showAddDialogState() {}

    void resizeEvent(QResizeEvent *event) override;
    // A new add dialog; null when one is open already (it is raised instead).
    DarkDialog *newAddDialog(const QString &objectName, const QString &title, int minimumWidth);
    // The open add dialog, where notices show while it is open.
    QPointer<DarkDialog> _addDialog;

    void showState();

private:
    void showEditDialog();
    void showDeleteDialog();
    void showNoneFound();
    QCoro::Task<void> runSearch();
    QWidget *noticeHost();

    BranchStockState *_state;
    Texts _texts;
    QComboBox *_branchPicker = nullptr;
    QLineEdit *_search = nullptr;
    ScreenStack *_body = nullptr;
    QWidget *_empty = nullptr; // no branch, or no lines
    StockTable *_table = nullptr;
    QPushButton *_addButton = nullptr;
    QPointer<DarkDialog> _editDialog;
};

} // namespace velmora
