/*
 * Keeps the dental supplies list for its page. It loads every row into _allItems, filters them in
 * memory into _shownItems with a blank filler row last, and runs the add, edit and delete dialogs
 * through five shared text fields. Writes go through db(), which is the program's MySQLService
 * unless useDatabase swapped it. A successful write closes the dialog, clears the fields and
 * reloads through getInventory. The LoadGuard lets only the latest load write its rows back, and
 * the write coroutines check a QPointer to themselves after the database call before touching
 * members.
 */
#include "engine/pages/inventory/inventory_dental_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/texts/messages.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>

namespace velmora {

namespace {

// Shown for blank or unreadable fields and for a value the database refused, and also the fallback
// when no more specific reason is found.
const QString kReview = QStringLiteral("Please review your entries.");

// An item as a refusal names it.
QString lineName(const QString &item) { return QStringLiteral("\"%1\"").arg(item); }
// editItemUnit throws these two texts as UnitRefused, and editItem compares them by value to tell
// a refusal (the dialog closes and the list reloads) from a failure (the dialog stays).
const QString kChangedMeanwhile = QStringLiteral("This item was changed meanwhile. Please look again.");
const QString kGone = QStringLiteral("This item is no longer in the list.");

// Only while the item still holds what the dialog was opened with: a change
// from another desk in between is not overwritten. An item that already holds
// the new values counts as written.
QCoro::Task<void> editItemUnit(Transaction &tx, Params params, QString note, int quantity, QString capital,
                               QString srp) {
    // The WHERE repeats every value the dialog was opened with, and IFNULL lets a NULL note match
    // the empty text the row showed; if any of them changed since, no row matches.
    const QueryResult r = co_await tx.execute(
        QStringLiteral("UPDATE dentalInventory SET Items = :item, Note = :note, Quantity = :quantity, "
                       "Capital = :capital, SRP = :srp WHERE ItemID = :itemID AND IFNULL(Note, '') = :shownNote "
                       "AND Quantity = :shownQuantity AND Capital = :shownCapital AND SRP = :shownSRP;"),
        params);
    // Zero affected rows can also mean the row already held every new value, which MySQL does not
    // count as changed, so the row is read back below.
    if (r.affectedRows == 1)
        co_return;
    const QueryResult now = co_await tx.execute(
        QStringLiteral("SELECT IFNULL(Note, '') AS Note, Quantity, Capital, SRP FROM dentalInventory "
                       "WHERE ItemID = :itemID;"),
        params);
    // No row with that ID: it was deleted from another desk after the dialog opened.
    if (now.isEmpty())
        throw UnitRefused(kGone);
    const QueryRow &row = now.first();
    // Quantity is compared as text with the int printed by QString::number (12 against "12");
    // capital and SRP are compared as the texts the fields were read into.
    const bool holdsNew = row.text(QStringLiteral("Note")) == note &&
                          row.text(QStringLiteral("Quantity")) == QString::number(quantity) &&
                          row.text(QStringLiteral("Capital")) == capital && row.text(QStringLiteral("SRP")) == srp;
    // A value differs from both the shown and the new one, so another desk changed the row and
    // nothing is overwritten.
    if (!holdsNew)
        throw UnitRefused(kChangedMeanwhile);
}

} // namespace

// The admin flag is read once here, so a later role change does not reach this state.
InventoryDentalState::InventoryDentalState(QObject *parent) : QObject(parent), _db(&MySQLService::instance()) {
    _isAdmin = AccInfo::role() == Role::Admin;
}

// Built once and shared: five column names with empty values and no ItemID, which is what isFiller
// tests for.
stock::Row InventoryDentalState::fillerRow() {
    static const stock::Row filler{
        QueryRow(std::make_shared<const QStringList>(QStringList{QStringLiteral("Items"), QStringLiteral("Note"),
                                                                 QStringLiteral("Quantity"), QStringLiteral("Capital"),
                                                                 QStringLiteral("SRP")}),
                 std::vector<SqlText>(5, QString()))};
    return filler;
}

// Every busy flag goes through here, so the page redraws on each change.
void InventoryDentalState::setFlag(bool &flag, bool value) {
    flag = value;
    emit changed();
}

// Without a shower the notice is skipped at once; with one, the caller resumes only when the
// shower's task completes.
QCoro::Task<void> InventoryDentalState::notice(QString text) {
    if (_showNotice)
        co_await _showNotice(std::move(text));
}

// The ticket is taken first: if another getInventory starts while this one awaits the query, the
// ticket turns false and this load returns without touching state.
QCoro::Task<void> InventoryDentalState::getInventory() {
    const LoadGuard::Ticket ticket = _loads.begin();
    // The lists empty and changed is emitted before the query, so the page shows the spinner, not
    // stale rows.
    _isLoading = true;
    _lastLoadFailed = false;
    _allItems.clear();
    _shownItems.clear();
    emit changed();
    QList<stock::Row> rows;
    bool failed = false;
    QString failure = messages::genericError();
    try {
        rows = stock::rowsOf(co_await db().execute(
            QStringLiteral("SELECT ItemID, Items, Note, Quantity, Capital, SRP FROM dentalInventory")));
    } catch (const std::exception &e) {
        qCWarning(logs::stock, "the dental supplies could not be loaded: %s", e.what());
        failed = true;
        failure = readFailureText(e, failure);
    }
    // A newer load took over, and its result wins.
    if (!ticket)
        co_return;
    // After a failure the rows are empty, so the table holds only the filler while the page shows
    // failureText.
    _allItems = rows;
    _shownItems = rows;
    _shownItems.append(fillerRow());
    // This also ends the add and edit busy flags, which addItem and editItem leave set on success
    // and rely on this reload to clear.
    _isLoading = _isAdding = _isEditing = false;
    _lastLoadFailed = failed;
    _failureText = failed ? failure : QString();
    emit changed();
    if (failed)
        emit message(failure);
}

// Filters the loaded rows with no query. For example "  Gloves " becomes "gloves" and keeps
// "Nitrile GLOVES"; an empty or all-blank text keeps every row.
void InventoryDentalState::searchInventory() {
    const QString wanted = searchText.trimmed().toLower();
    _shownItems.clear();
    for (const stock::Row &row : _allItems)
        if (wanted.isEmpty() || row.value(QStringLiteral("Items")).toLower().contains(wanted))
            _shownItems.append(row);
    _shownItems.append(fillerRow());
    emit searchDone();
    emit changed();
}

bool InventoryDentalState::anyFieldEmpty() const {
    // A field of blanks counts as filled.
    return item.isEmpty() || note.isEmpty() || quantity.isEmpty() || capital.isEmpty() || srp.isEmpty();
}

// The checks run in order: a blank field, then capital and SRP against the money rule, then the
// quantity, which names the item in quotes (Gauze gives "Gauze"). The first reason found wins.
QString InventoryDentalState::fieldsRefusal() const {
    if (anyFieldEmpty())
        return kReview;
    for (const QString *money : {&capital, &srp})
        if (QString why = stock::moneyRefusal(*money); !why.isEmpty())
            return why;
    if (QString why = stock::quantityRefusal(quantity, lineName(item)); !why.isEmpty())
        return why;
    // Reached when every rule passed yet readFields still failed.
    return kReview;
}

std::optional<InventoryDentalState::Values> InventoryDentalState::readFields() const {
    const auto q = stock::readQuantity(quantity);
    const auto c = stock::readMoney(capital);
    const auto s = stock::readMoney(srp);
    if (!q || !c || !s)
        return std::nullopt;
    return Values{item, note, *c, *s, *q};
}

void InventoryDentalState::clearFields() {
    _tooLongColumn.clear();
    item.clear();
    note.clear();
    quantity.clear();
    capital.clear();
    srp.clear();
    emit changed();
}

QCoro::Task<std::optional<InventoryDentalState::Values>> InventoryDentalState::acceptedFields() {
    // A blank field, or a number beyond what its column holds.
    const auto values = anyFieldEmpty() ? std::nullopt : readFields();
    if (!values)
        co_await notice(fieldsRefusal());
    co_return values;
}

QCoro::Task<bool> InventoryDentalState::addItem() {
    // Refuses a second SUBMIT while the first is still writing.
    if (_isAdding)
        co_return false;
    const auto values = co_await acceptedFields();
    if (!values)
        co_return false;
    // The state may be destroyed while the statement runs; self then turns null, and the code
    // after the await returns without touching members.
    QPointer<InventoryDentalState> self(this);
    setFlag(_isAdding, true);
    // One statement on the unique name: two desks adding the same new item at
    // once make one row with both amounts. An existing item keeps its note,
    // capital and SRP.
    const stock::WriteOutcome out = co_await stock::write(
        db(),
        QStringLiteral("INSERT INTO dentalInventory(Items, Note, Quantity, Capital, SRP) "
                       "VALUES(:item, :note, :quantity, :capital, :srp) "
                       "ON DUPLICATE KEY UPDATE Quantity = Quantity + :quantity;"),
        {{QStringLiteral("item"), values->item},
         {QStringLiteral("note"), values->note},
         {QStringLiteral("quantity"), values->quantity},
         {QStringLiteral("capital"), values->capital},
         {QStringLiteral("srp"), values->srp}},
        kReview, QStringLiteral("a dental item could not be added"),
        {{QStringLiteral("Items"), QStringLiteral("Item")}, {QStringLiteral("Note"), QStringLiteral("Note")}},
        stock::quantityTooLarge(lineName(values->item), values->quantity < 0));
    // One row changed: a new item; two (or none, for a quantity of 0): an existing one.
    const QString outcome = out.result.affectedRows == 1 ? stock::kAdded : QStringLiteral("Updated inventory.");
    const QString failure = out.failure;
    if (!self)
        co_return false;
    // Set before the failure check, so the dialog that stays open can mark the too-long field
    // (Items or Note).
    _tooLongColumn = out.tooLongColumn;
    if (!failure.isEmpty()) {
        setFlag(_isAdding, false);
        co_await notice(failure);
        co_return false;
    }
    // On success _isAdding stays true here; getInventory's reload clears it.
    emit dialogDone();
    emit message(outcome);
    clearFields();
    co_await getInventory();
    co_return true;
}

bool InventoryDentalState::beginEdit(int index) {
    // Out-of-range indexes and the filler row, which has no ItemID, are refused.
    if (index < 0 || index >= _shownItems.size() || isFiller(_shownItems.at(index)))
        return false;
    _editing = _shownItems.at(index);
    item = _editing.value(QStringLiteral("Items"));
    note = _editing.value(QStringLiteral("Note"));
    quantity = _editing.value(QStringLiteral("Quantity"));
    capital = _editing.value(QStringLiteral("Capital"));
    srp = _editing.value(QStringLiteral("SRP"));
    return true;
}

QCoro::Task<bool> InventoryDentalState::editItem() {
    if (_isEditing)
        co_return false;
    const auto values = co_await acceptedFields();
    if (!values)
        co_return false;
    QPointer<InventoryDentalState> self(this);
    // A copy, so the WHERE uses the row as shown even if another tap replaces _editing during the
    // awaits.
    const stock::Row was = _editing;
    setFlag(_isEditing, true);
    // The name written back is the shown row's, not the item field; the shown values feed the
    // WHERE of editItemUnit.
    const Params params{{QStringLiteral("item"), was.value(QStringLiteral("Items"))},
                        {QStringLiteral("note"), values->note},
                        {QStringLiteral("quantity"), values->quantity},
                        {QStringLiteral("capital"), values->capital},
                        {QStringLiteral("srp"), values->srp},
                        {QStringLiteral("itemID"), was.value(QStringLiteral("ItemID")).toLongLong()},
                        {QStringLiteral("shownNote"), was.value(QStringLiteral("Note"))},
                        {QStringLiteral("shownQuantity"), was.value(QStringLiteral("Quantity"))},
                        {QStringLiteral("shownCapital"), was.value(QStringLiteral("Capital"))},
                        {QStringLiteral("shownSRP"), was.value(QStringLiteral("SRP"))}};
    // Shared, so the tooLong callback copied into UnitTexts can tell this frame that the note was
    // the text refused.
    auto noteTooLong = std::make_shared<bool>(false);
    const std::optional<QString> ended = co_await runUnit(
        db(),
        [params, note = values->note, quantity = values->quantity, capital = values->capital,
         srp = values->srp](Transaction &tx) { return editItemUnit(tx, params, note, quantity, capital, srp); },
        UnitTexts{.failed = messages::genericError(),
                  .unconfirmed = stock::kUnconfirmed,
                  .refusedValue = kReview,
                  .tooLong =
                      [noteTooLong](const QString &column) {
                          // The edit writes no other text.
                          if (column.compare(QLatin1String("Note"), Qt::CaseInsensitive) != 0)
                              return kReview;
                          *noteTooLong = true;
                          return messages::textTooLong(QStringLiteral("Note"));
                      }},
        logs::stock(), QStringLiteral("a dental item could not be edited"));
    // The line changed or went meanwhile: nothing written.
    const bool refused = ended == kGone || ended == kChangedMeanwhile;
    const QString refusal = refused ? *ended : QString();
    const QString failure = refused ? QString() : ended.value_or(QString());
    if (!self)
        co_return false;
    _tooLongColumn = *noteTooLong ? QStringLiteral("Note") : QString();
    // A failure leaves the dialog open with the fields as typed.
    if (!failure.isEmpty()) {
        setFlag(_isEditing, false);
        co_await notice(failure);
        co_return false;
    }
    // A refusal closes the dialog and reloads, so the user sees the row as it stands now; self is
    // checked again because the notice was awaited.
    if (!refusal.isEmpty()) {
        setFlag(_isEditing, false);
        co_await notice(refusal);
        if (!self)
            co_return false;
        emit dialogDone();
        clearFields();
        co_await getInventory();
        co_return false;
    }
    emit dialogDone();
    emit message(QStringLiteral("Item updated."));
    clearFields();
    co_await getInventory();
    co_return true;
}

bool InventoryDentalState::beginDelete(int index) {
    if (!_isAdmin || index < 0 || index >= _shownItems.size() || isFiller(_shownItems.at(index)))
        return false;
    _deleting = _shownItems.at(index);
    return true;
}

QCoro::Task<void> InventoryDentalState::deleteItem() {
    // The admin rule is checked again here as well as in beginDelete.
    if (!_isAdmin)
        co_return;
    QPointer<InventoryDentalState> self(this);
    const stock::WriteOutcome out =
        co_await stock::write(db(), QStringLiteral("DELETE FROM dentalInventory WHERE ItemID = :itemID;"),
                              {{QStringLiteral("itemID"), _deleting.value(QStringLiteral("ItemID")).toLongLong()}},
                              QString(), QStringLiteral("a dental item could not be deleted"));
    // Saved with no affected row means the item was already deleted elsewhere, and it is reported
    // as kGone.
    const QString outcome =
        out.saved ? (out.result.affectedRows == 1 ? QStringLiteral("Item deleted.") : kGone) : out.failure;
    if (!self)
        co_return;
    if (!out.saved && !out.mayHaveSaved) { // nothing changed: the message alone, at once
        emit message(outcome);
        co_return;
    }
    // The list reloads first, and the message shows only if that load succeeded, since a failed
    // load already put its own message on the bar.
    co_await getInventory();
    if (self && !_lastLoadFailed)
        emit message(outcome);
}

} // namespace velmora
