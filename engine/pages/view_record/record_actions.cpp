/*
 * Carries out the record's entry and patient actions, each inside one database unit run by
 * runUnit. addEntry validates the typed amounts in cents before entryUnit checks the patient and
 * balance and writes the entry. deleteEntry's unit rereads the stored entry, takes its subtotal
 * back out of the balance, deletes the row, drops the balance row once no entry is left, and, for
 * optical sales, puts the quantity back into stock. deletePatient deletes the patient's rows from
 * every table patientTables lists.
 */
#include "engine/pages/view_record/record_actions.h"

#include "engine/infra/db_error.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/pages/view_record/dental_forms/medical_history_answers.h"
#include "engine/pages/view_record/record_forms.h"
#include "engine/pages/view_record/record_units.h"
#include "engine/texts/messages.h"

#include <cstdlib>

namespace velmora::record_actions {

using namespace units;

namespace {
QCoro::Task<void> entryUnit(Transaction &tx, EntryInput in, qint64 charged, qint64 paid, qint64 subtotal) {
    const DepartmentTables &t = tablesOf(in.department);
    // msg::patientGone is the text passed to lockPatient; Outcome::failure turns exactly that text
    // into patientGone for the caller.
    co_await lockPatient(tx, t, in.patientID, msg::patientGone);
    const std::optional<qint64> balance = co_await lockBalance(tx, t, in.patientID);
    checkBalanceRoom(balance, subtotal);
    // An absent balance row marks the patient's first entry, which writeEntry is told through
    // `first`.
    const bool first = !balance;
    // Administrators' entries carry the chosen day; everyone else's carry the saving moment
    // formatted yyyy-MM-dd HH:mm:ss.
    const QString date = in.isAdmin ? isoDay(in.day) : in.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    co_await writeEntry(tx, in.department, in.patientID, first, date, in.encoder, in.procedure, charged, paid, subtotal,
                        in.branch);
}
} // namespace

QCoro::Task<Outcome> addEntry(EntryInput in, MySQLService &db) {
    const auto charged = amountCents(in.charged);
    const auto paid = amountCents(in.paid);
    // Non-administrators must give charged and paid of zero or more; an administrator's amounts
    // may be negative.
    const bool signOk = in.isAdmin || ((charged && *charged >= 0) && (paid && *paid >= 0));
    // A blank or over-255-character procedure, an unparsable amount, no branch, or a missing date
    // for the user's role all give the same review message.
    if (in.procedure.isEmpty() || in.procedure.size() > 255 || !charged || !paid || !signOk || in.branch.isEmpty() ||
        (in.isAdmin && !in.day.isValid()) || (!in.isAdmin && !in.now.isValid()))
        co_return Outcome::failure(msg::reviewEntries);
    // Only a sale writes a sale text: a typed one would move stock when deleted.
    if (isSaleText(in.procedure))
        co_return Outcome::failure(msg::saleTextRefused);
    // A third decimal or an eleventh digit is refused, never rounded or cut.
    if (checkAmount(in.charged) == AmountCheck::BreaksRule || checkAmount(in.paid) == AmountCheck::BreaksRule)
        co_return Outcome::failure(msg::amountOutOfRange);
    // Computed from the rounded cents, e.g. charged 150.00 and paid 100.00 give 15000 - 10000 =
    // 5000.
    const qint64 subtotal = *charged - *paid;
    if (std::llabs(*charged) > kMaxCents || std::llabs(*paid) > kMaxCents)
        co_return Outcome::failure(msg::amountOutOfRange);
    // Each amount can be in range while the difference is not, e.g. charged at kMaxCents and paid
    // at minus kMaxCents give twice the limit.
    if (std::llabs(subtotal) > kMaxCents)
        co_return Outcome::failure(msg::entryTotalTooLarge); // each amount keeps the rule

    const std::optional<QString> failure = co_await runUnit(
        db, [in, c = *charged, p = *paid, subtotal](Transaction &tx) { return entryUnit(tx, in, c, p, subtotal); },
        recordedTexts(), logs::record(), QStringLiteral("an entry was not saved"));
    // On success the outcome carries no message; any failure text comes from recordedTexts via
    // runUnit.
    co_return failure ? Outcome::failure(*failure) : Outcome::success();
}

namespace {

// Puts a sale's quantity back into the stock line it came from. A quantity
// below 1 is no sale (only a typed text can hold one) and restocks nothing;
// a stock line that is gone takes nothing back.
QCoro::Task<void> restock(Transaction &tx, QString proce, SqlText entryBranch) {
    // An absent entry branch is matched as the empty string in the stock update.
    const QString branch = entryBranch.value_or(QString());
    QString sql;
    Params key;
    QString line;
    if (isFrameSaleText(proce)) {
        const auto sale = parseFrameSale(proce);
        // A text that looks like a sale but does not parse aborts the whole deletion, so no entry
        // goes without its restock.
        if (!sale)
            throw UnitRefused(msg::occuredError);
        if (sale->quantity < 1)
            co_return;
        sql = QStringLiteral("UPDATE opticalInventoryFrame SET quantity = quantity + :quanti WHERE framenumber = "
                             ":frameNo AND branch = :branch");
        key = {{QStringLiteral("quanti"), sale->quantity},
               {QStringLiteral("frameNo"), sale->frameNumber},
               {QStringLiteral("branch"), branch}};
        line = QStringLiteral("frame \"%1\"").arg(sale->frameNumber);
    } else if (isLensSaleText(proce)) {
        const auto sale = parseLensSale(proce);
        if (!sale)
            throw UnitRefused(msg::occuredError);
        if (sale->quantity < 1)
            co_return;
        sql = QStringLiteral("UPDATE opticalInventoryLens SET quantity = quantity + :quanti WHERE type = :type AND "
                             "grade = :grade AND branch = :branch");
        key = {{QStringLiteral("quanti"), sale->quantity},
               {QStringLiteral("type"), sale->type},
               {QStringLiteral("grade"), sale->grade},
               {QStringLiteral("branch"), branch}};
        line = QStringLiteral("lens \"%1 %2\"").arg(sale->type, sale->grade);
    } else {
        co_return;
    }
    // An update that matches no stock line changes nothing and is not checked; that is how a gone
    // line takes nothing back.
    try {
        co_await tx.execute(sql, key);
    } catch (const DbError &e) {
        // The stock line's quantity, not the balance, would pass its column.
        if (isOutOfRange(e.errorNumber()))
            throw UnitRefused(msg::restockTooLarge(line));
        // Any other database error propagates unchanged to runUnit.
        throw;
    }
}

QCoro::Task<void> deleteEntryUnit(Transaction &tx, Department department, int patientID, qint64 treatmentID) {
    const DepartmentTables &t = tablesOf(department);
    // The entry is read only after the patient is locked, and only if it belongs to this patient,
    // so another patient's treatmentID is refused.
    co_await lockPatient(tx, t, patientID, msg::occuredError);
    // The entry as stored; one deleted elsewhere in the meantime is gone here.
    const QueryResult e = co_await tx.execute(
        QStringLiteral("SELECT proce, subtotaltobal, branch FROM %1 WHERE TreatmentID = :treatmentID AND PatientID = "
                       ":id;")
            .arg(t.entries),
        {{QStringLiteral("treatmentID"), treatmentID}, {QStringLiteral("id"), patientID}});
    if (e.isEmpty())
        throw UnitRefused(msg::occuredError);
    const QueryRow &entry = e.first();
    bool ok = true;
    const SqlText subtotalText = entry.value(QStringLiteral("subtotaltobal"));
    // A NULL subtotal reads as a default AmountText; a non-NULL text readAmount cannot read aborts
    // the deletion.
    const std::optional<AmountText> subtotal = subtotalText ? readAmount(*subtotalText) : AmountText{};
    if (!subtotal)
        throw UnitRefused(msg::occuredError);
    const QueryResult b =
        co_await tx.execute(QStringLiteral("SELECT balance FROM %1 WHERE PatientID = :id FOR UPDATE;").arg(t.balances),
                            {{QStringLiteral("id"), patientID}});
    if (b.isEmpty())
        throw UnitRefused(msg::occuredError);
    const auto balanceCents = amountCents(b.first().at(0).value_or(QString()));
    const auto subtotalCents = amountCents(subtotalText.value_or(QStringLiteral("0")));
    // Checked in cents before the update, and only when both texts parse; e.g. a balance near
    // minus the maximum less a positive subtotal is refused.
    if (balanceCents && subtotalCents && std::llabs(*balanceCents - *subtotalCents) > kMaxCents)
        throw UnitRefused(msg::deletionBalanceTooLarge);
    // Takes the entry's stored subtotal back out, so the balance keeps matching the remaining
    // entries.
    co_await tx.execute(
        QStringLiteral("UPDATE %1 SET balance = balance - :recordBal WHERE PatientID = :id;").arg(t.balances),
        {{QStringLiteral("recordBal"), QVariant::fromValue(subtotal->value)}, {QStringLiteral("id"), patientID}});
    const QueryResult d =
        co_await tx.execute(QStringLiteral("DELETE FROM %1 WHERE TreatmentID = :treatmentID;").arg(t.entries),
                            {{QStringLiteral("treatmentID"), treatmentID}});
    // Exactly one deleted row is required; any other count aborts the unit along with the balance
    // change.
    if (d.affectedRows != 1)
        throw UnitRefused(msg::occuredError);
    const QueryResult c =
        co_await tx.execute(QStringLiteral("SELECT COUNT(PatientID) FROM %1 WHERE PatientID = :id;").arg(t.entries),
                            {{QStringLiteral("id"), patientID}});
    // `ok` starts true, so an empty count result passes as zero entries left; an unreadable count
    // aborts.
    const qint64 left = c.isEmpty() ? 0 : c.first().at(0).value_or(QString()).toLongLong(&ok);
    if (!ok)
        throw UnitRefused(msg::occuredError);
    // With no entry left the balance row is deleted too, so the next entry is again written as the
    // first.
    if (left == 0)
        co_await tx.execute(QStringLiteral("DELETE FROM %1 WHERE PatientID = :id;").arg(t.balances),
                            {{QStringLiteral("id"), patientID}});
    // Restocking comes last; its refusal still aborts everything done above it.
    if (department == Department::Optical)
        co_await restock(tx, entry.value(QStringLiteral("proce")).value_or(QString()),
                         entry.value(QStringLiteral("branch")));
}

QCoro::Task<void> deletePatientUnit(Transaction &tx, Department department, int patientID) {
    const DepartmentTables &t = tablesOf(department);
    co_await lockPatient(tx, t, patientID, msg::occuredError);
    // Each listed table is emptied of the patient's rows, in patientTables' order.
    for (const QString &table : patientTables(department))
        co_await tx.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE PatientID = :id;"),
                            {{QStringLiteral("id"), patientID}});
}

} // namespace

QCoro::Task<Outcome> deleteEntry(Department department, int patientID, QString treatmentID, MySQLService &db) {
    bool ok = false;
    // A treatmentID that is not a whole number is refused before any database work.
    const qint64 id = treatmentID.toLongLong(&ok);
    if (!ok)
        co_return Outcome::failure(msg::occuredError);
    const std::optional<QString> failure = co_await runUnit(
        db, [department, patientID, id](Transaction &tx) { return deleteEntryUnit(tx, department, patientID, id); },
        {.failed = msg::occuredError, .unconfirmed = {}, .outOfRange = msg::deletionBalanceTooLarge}, logs::record(),
        QStringLiteral("an entry was not deleted"));
    co_return failure ? Outcome::failure(*failure) : Outcome::success(msg::recordDeleted);
}

QStringList patientTables(Department department) {
    const DepartmentTables &t = tablesOf(department);
    // The department's patient, entry and balance tables come first, then the medical history for
    // dental only, then every form whose dental flag matches the department.
    QStringList tables{t.patients, t.entries, t.balances};
    const bool dental = department == Department::Dental;
    if (dental)
        tables << medical_history::kTable;
    for (const FormRow &form : recordForms())
        if (form.dental == dental)
            tables << form.describe().table;
    return tables;
}

QCoro::Task<Outcome> deletePatient(Department department, int patientID, MySQLService &db) {
    const std::optional<QString> failure = co_await runUnit(
        db, [department, patientID](Transaction &tx) { return deletePatientUnit(tx, department, patientID); },
        {msg::occuredError, {}}, logs::record(), QStringLiteral("a patient was not deleted"));
    co_return failure ? Outcome::failure(*failure) : Outcome::success(msg::patientDeleted);
}

} // namespace velmora::record_actions
