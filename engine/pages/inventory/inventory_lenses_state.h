#pragma once

#include "engine/model/lens_key.h"
#include "engine/pages/inventory/branch_stock_state.h"

#include <optional>

namespace velmora {

// A branch's lens stock: one line per lens key (type and grade) and branch.
// The patient record sells from the same lines and finds them by the same
// `LensKey`.
class InventoryLensesState : public BranchStockState {
    Q_OBJECT
public:
    explicit InventoryLensesState(QObject *parent = nullptr);

    // The add dialog's five choices ("Select" is none) and two fields; they stay
    // until CANCEL or a submitted add.
    QString lensType = LensKey::notChosen();
    QString coating = LensKey::notChosen();
    QString sphere = LensKey::notChosen();
    QString cylinder = LensKey::notChosen();
    QString addition = LensKey::notChosen();
    QString priceText;
    QString quantityText;

    // The addition picker shows for "Double Vision" and "Progressive" only.
    bool showsAddition() const { return LensKey::needsAdd(lensType); }
    // The key the add would write, absent while a choice it needs is missing.
    std::optional<LensKey> key() const { return LensKey::make(lensType, coating, sphere, cylinder, addition); }

    // SUBMIT of the add dialog. With a blank the notice is shown and the dialog
    // stays; otherwise the quantity is added to the key's line at the chosen
    // branch in one statement (a new key gets a line with the typed price, an
    // existing line keeps its price), the dialog closes, its inputs reset and
    // the lines reload. Returns true when it wrote.
    QCoro::Task<bool> addLens();
    // CANCEL of the add dialog.
    void resetAdd();
};

} // namespace velmora
