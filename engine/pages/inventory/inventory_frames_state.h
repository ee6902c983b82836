#pragma once

#include "engine/pages/inventory/branch_stock_state.h"

namespace velmora {

// A branch's frame stock: one line per frame number and branch, as the patient
// record's frame sale finds it.
class InventoryFramesState : public BranchStockState {
    Q_OBJECT
public:
    explicit InventoryFramesState(QObject *parent = nullptr);

    // The add dialog's five fields; they stay until CANCEL or SUBMIT.
    QString frameNumberText;
    QString brandText;
    QString typeText;
    QString priceText;
    QString quantityText;

    // SUBMIT of the add dialog: adds the quantity to the frame number's line at
    // the chosen branch in one statement (a new frame number gets a line with
    // the typed brand, type and price; an existing line keeps its own). The
    // dialog then closes and empties, whatever the outcome, and the lines
    // reload; only a text too long for its column keeps the dialog open, with
    // every input and that field named (tooLongColumn). Returns true when it
    // wrote.
    QCoro::Task<bool> addFrame();
    // CANCEL of the add dialog.
    void resetAdd();
    // "framenumber", "brand" or "type" after a SUBMIT that the database refused
    // for that text's length; empty otherwise.
    const QString &tooLongColumn() const { return _tooLongColumn; }

private:
    QString _tooLongColumn;
};

} // namespace velmora
