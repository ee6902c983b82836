/*
 * Declares the frame stock page: a BranchStockPage that supplies its own add dialog and edit
 * lines, keeping the InventoryFramesState it was built with.
 */
#pragma once

#include "app/pages/inventory/branch_stock_page.h"
#include "engine/pages/inventory/inventory_frames_state.h"

namespace velmora {

// Page 5 of the main screen: a branch's frame stock.
class InventoryFrames : public BranchStockPage {
    Q_OBJECT
public:
    explicit InventoryFrames(QWidget *parent = nullptr);

    InventoryFramesState *state() const { return _state; }

protected:
    void showAddDialog() override;
    QList<QPair<QString, QString>> editLines(const stock::Row &line) const override;

private:
    // Called by the public constructor with a newly made state.
    InventoryFrames(QWidget *parent, InventoryFramesState *state);

    InventoryFramesState *_state;
};

} // namespace velmora
