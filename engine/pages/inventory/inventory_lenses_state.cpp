/*
 * Adds lenses to one branch's stock on top of the shared branch stock base, which lensKind sets up
 * with the lens table, its columns and its texts. addLens first checks the inputs while the dialog
 * stays open. It then writes one upsert through stock::write. Unless the quantity is out of range,
 * it closes and empties the dialog, and it reloads the lines when the write saved or may have
 * saved. resetAdd puts every choice back to not chosen and clears both fields.
 */
#include "engine/pages/inventory/inventory_lenses_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"

#include <QPointer>

namespace velmora {

namespace {

const QString kFillUp = QStringLiteral("Please fill up all the blanks.");
const QString kInvalidNumbers = QStringLiteral("Invalid quantity and/or price.");

// A lens line as a refusal names it: its type and grade.
QString lensName(const QString &type, const QString &grade) {
    return QStringLiteral("lens \"%1 %2\"").arg(type, grade);
}

// The table, columns and texts the base uses to list, search, edit and delete lens lines; lineName
// names a row in refusals by its type and grade.
BranchStockState::Kind lensKind() {
    return {.table = QStringLiteral("opticalInventoryLens"),
            .idColumn = QStringLiteral("LensID"),
            .listColumns = QStringLiteral("LensID, type, grade, quantity, price, branch"),
            .searchColumn = QStringLiteral("grade"),
            .edited = QStringLiteral("Lens edited."),
            .deleted = QStringLiteral("Lens deleted."),
            .alreadyGone = QStringLiteral("This lens is no longer in the list."),
            .changedMeanwhile = QStringLiteral("This lens was changed meanwhile. Please look again."),
            .lineName = [](const stock::Row &row) {
                return lensName(row.value(QStringLiteral("type")), row.value(QStringLiteral("grade")));
            }};
}

} // namespace

InventoryLensesState::InventoryLensesState(QObject *parent) : BranchStockState(lensKind(), parent) {}

void InventoryLensesState::resetAdd() {
    lensType = coating = sphere = cylinder = addition = LensKey::notChosen();
    priceText.clear();
    quantityText.clear();
    emit changed();
}

QCoro::Task<bool> InventoryLensesState::addLens() {
    // A second SUBMIT while a write runs does nothing.
    if (isSaving())
        co_return false;
    const std::optional<LensKey> lens = key();
    if (!lens || priceText.isEmpty() || quantityText.isEmpty() || !branchChosen()) {
        co_await notice(kFillUp);
        co_return false;
    }
    const QString line = lensName(lens->type, lens->grade);
    // The price is checked before the quantity, and only the first refusal shows; "3000000000" as
    // quantity gets quantityTooLarge(line, false).
    for (const QString &why : {stock::moneyRefusal(priceText), stock::quantityRefusal(quantityText, line)})
        if (!why.isEmpty()) {
            co_await notice(why); // the dialog stays with every input
            co_return false;
        }
    // The state can be destroyed during any co_await; self is then null and the coroutine returns
    // without touching members.
    QPointer<InventoryLensesState> self(this);
    setSaving(true);
    const auto quantity = stock::readQuantity(quantityText);
    const auto price = stock::readMoney(priceText);
    bool wrote = false;
    bool changedLines = false; // or may have: the lines reload
    // Texts that pass both refusals can still be unreadable ("2.5", "1,000"); the notice shows and
    // the dialog still closes below.
    if (!quantity || !price) {
        setSaving(false);
        co_await notice(kInvalidNumbers);
    } else {
        // One statement on the line's unique key: two desks adding the same
        // new lens at once make one line holding both amounts. An existing
        // line keeps its price.
        const stock::WriteOutcome out = co_await stock::write(
            db(),
            QStringLiteral("INSERT INTO opticalInventoryLens(type, grade, quantity, price, branch) "
                           "VALUES(:type, :grade, :quantity, :price, :branch) "
                           "ON DUPLICATE KEY UPDATE quantity = quantity + :quantity;"),
            {{QStringLiteral("type"), lens->type},
             {QStringLiteral("grade"), lens->grade},
             {QStringLiteral("quantity"), *quantity},
             {QStringLiteral("price"), *price},
             {QStringLiteral("branch"), selectedBranch()}},
            kInvalidNumbers, QStringLiteral("a lens could not be added"), {},
            stock::quantityTooLarge(line, *quantity < 0));
        wrote = out.saved;
        // An unconfirmed write may have changed the lines, so they reload too.
        changedLines = out.saved || out.mayHaveSaved;
        const QString failure = out.failure;
        if (!self)
            co_return wrote;
        // The range refusal is recognised by its text, built the same way as the one handed to
        // write; a negative amount picks the text for the smallest value. The dialog then stays
        // open and nothing reloads.
        if (failure == stock::quantityTooLarge(line, *quantity < 0)) {
            setSaving(false);
            co_await notice(failure); // the dialog stays with every input
            co_return false;
        }
        if (!wrote) {
            setSaving(false);
            co_await notice(failure);
        } else {
            setSaving(false);
            emit message(stock::kAdded, false);
        }
    }
    // Both success and other failures close the dialog, reset it and reload when needed.
    if (!self)
        co_return wrote;
    emit dialogDone();
    resetAdd();
    if (changedLines)
        co_await getLines();
    co_return wrote;
}

} // namespace velmora
