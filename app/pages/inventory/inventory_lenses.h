/*
 * Declares the lens stock page: a BranchStockPage with its own add dialog, edit lines and
 * add-dialog refresh, keeping its InventoryLensesState and guarded pointers to the add dialog's
 * addition widgets.
 */
#pragma once

#include "app/pages/inventory/branch_stock_page.h"
#include "engine/pages/inventory/inventory_lenses_state.h"

class QComboBox;
class QLabel;

namespace velmora {

// Page 6 of the main screen: a branch's lens stock.
class InventoryLenses : public BranchStockPage {
    Q_OBJECT
public:
    explicit InventoryLenses(QWidget *parent = nullptr);

    InventoryLensesState *state() const { return _state; }

protected:
    void showAddDialog() override;
    QList<QPair<QString, QString>> editLines(const stock::Row &line) const override;
    void showAddDialogState() override;

private:
    InventoryLensesState *_state;
    InventoryLenses(QWidget *parent, InventoryLensesState *state);

    // QPointer, as these widgets are destroyed with the add dialog and then read as null.
    QPointer<QComboBox> _addition;
    QPointer<QLabel> _additionLabel;
};

} // namespace velmora
