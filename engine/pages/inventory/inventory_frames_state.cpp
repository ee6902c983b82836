/*
 * Configures BranchStockState for the frames table and adds the frame add dialog on top of it.
 * frameKind supplies the table, columns and texts the base class uses to list, search, edit and
 * delete lines. addFrame checks the typed inputs and writes one INSERT into the selected branch.
 * When that insert hits a duplicate key, it adds the quantity to the existing row. Afterwards it
 * reloads the branch's lines through getLines whenever rows may have changed.
 */
#include "engine/pages/inventory/inventory_frames_state.h"

#include "engine/infra/mysql_service.h"

#include <QPointer>

namespace velmora {

namespace {

BranchStockState::Kind frameKind() {
    return {.table = QStringLiteral("opticalInventoryFrame"),
            .idColumn = QStringLiteral("frameID"),
            .listColumns = QStringLiteral("frameID, brand, framenumber, type, quantity, price, branch"),
            .searchColumn = QStringLiteral("framenumber"),
            .edited = QStringLiteral("Frame edited."),
            .deleted = QStringLiteral("Frame deleted."),
            .alreadyGone = QStringLiteral("This frame is no longer in the list."),
            .changedMeanwhile = QStringLiteral("This frame was changed meanwhile. Please look again."),
            .lineName = [](const stock::Row &row) {
                // The lambda captures nothing, so it converts to Kind's function pointer;
                // framenumber F-77 gives frame "F-77".
                return QStringLiteral("frame \"%1\"").arg(row.value(QStringLiteral("framenumber")));
            }};
}

} // namespace

InventoryFramesState::InventoryFramesState(QObject *parent) : BranchStockState(frameKind(), parent) {}

// Empties the add inputs and the too-long marker; addFrame calls it once the dialog closes.
void InventoryFramesState::resetAdd() {
    _tooLongColumn.clear();
    frameNumberText.clear();
    brandText.clear();
    typeText.clear();
    priceText.clear();
    quantityText.clear();
    emit changed();
}

QCoro::Task<bool> InventoryFramesState::addFrame() {
    // A SUBMIT is ignored while a write is running.
    if (isSaving())
        co_return false;
    const QString line = QStringLiteral("frame \"%1\"").arg(frameNumberText);
    // Price is checked first, then quantity. The first non-empty reason is shown, and the dialog
    // stays with its inputs.
    for (const QString &why : {stock::moneyRefusal(priceText), stock::quantityRefusal(quantityText, line)})
        if (!why.isEmpty()) {
            co_await notice(why); // the dialog stays with every input
            co_return false;
        }
    QPointer<InventoryFramesState> self(this);
    _tooLongColumn.clear();
    setSaving(true);
    // Texts as typed, not trimmed: the frame number is the key the sale types.
    const QString frameNumber = frameNumberText;
    const QString brand = brandText;
    const QString type = typeText;
    const auto price = stock::readMoney(priceText);
    const auto quantity = stock::readQuantity(quantityText);
    bool wrote = false;
    bool changedLines = false; // or may have: the lines reload
    // A blank text, an unreadable number or the placeholder branch gets the review notice. The
    // code below then still closes the dialog and clears the inputs, with nothing written.
    if (frameNumber.isEmpty() || brand.isEmpty() || type.isEmpty() || !price || !quantity || !branchChosen()) {
        co_await notice(stock::kReviewEntries);
    } else {
        const stock::WriteOutcome out = co_await stock::write(
            db(),
            QStringLiteral("INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch) "
                           "VALUES(:brand, :framenumber, :type, :quantity, :price, :branch) "
                           "ON DUPLICATE KEY UPDATE quantity = quantity + :quantity;"),
            {{QStringLiteral("brand"), brand},
             {QStringLiteral("framenumber"), frameNumber},
             {QStringLiteral("type"), type},
             {QStringLiteral("quantity"), *quantity},
             {QStringLiteral("price"), *price},
             {QStringLiteral("branch"), selectedBranch()}},
            stock::kReviewEntries, QStringLiteral("a frame could not be added"),
            {{QStringLiteral("framenumber"), QStringLiteral("Frame Number")},
             {QStringLiteral("brand"), QStringLiteral("Brand")},
             {QStringLiteral("type"), QStringLiteral("Type")}},
            stock::quantityTooLarge(line, *quantity < 0));
        // The quantity-too-large failure is recognized by its text, built the same way as the one
        // passed to stock::write.
        const bool quantityBeyond = out.failure == stock::quantityTooLarge(line, *quantity < 0);
        wrote = out.saved;
        // A write whose outcome is unknown still reloads the lines.
        changedLines = out.saved || out.mayHaveSaved;
        if (!self)
            co_return wrote;
        // Only a too-long text or a quantity beyond the column keeps the dialog open; any other
        // failure is noticed below, and then the dialog closes.
        if (!out.tooLongColumn.isEmpty() || quantityBeyond) {
            // The dialog stays with every input, a text too long marked.
            _tooLongColumn = out.tooLongColumn;
            setSaving(false);
            co_await notice(out.failure);
            co_return false;
        }
        if (!wrote)
            co_await notice(out.failure);
    }
    if (!self)
        co_return wrote;
    // Reached after a success, the review notice or another failure.
    setSaving(false);
    emit dialogDone();
    resetAdd();
    if (wrote)
        emit message(stock::kAdded, false);
    // The lines reload only when rows may differ from the table.
    if (changedLines)
        co_await getLines();
    co_return wrote;
}

} // namespace velmora
