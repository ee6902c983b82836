#include "engine/pages/view_record/record_units.h"

#include "engine/infra/db_error.h"
#include "engine/infra/unit_run.h"
#include "engine/model/amounts.h"
#include "engine/pages/view_record/record_actions.h"
#include "engine/texts/messages.h"

#include <cstdlib>

namespace velmora::record_actions::units {

namespace {

// A plain read: the patient's lock already keeps every other writer of this
// patient's entries out, and a locking read here would lock the gaps beside
// other patients' entries and deadlock their first entries against each other.
QCoro::Task<qint64> countEntries(Transaction &tx, DepartmentTables t, int patientID) {
    const QueryResult r =
        co_await tx.execute(QStringLiteral("SELECT COUNT(PatientID) FROM %1 WHERE PatientID = :id;").arg(t.entries),
                            {{QStringLiteral("id"), patientID}});
    bool ok = false;
    const qint64 n = r.isEmpty() ? 0 : r.first().at(0).value_or(QString()).toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("The entry count could not be read"));
    co_return n;
}

} // namespace

UnitTexts writeTexts() {
    return UnitTexts{.failed = messages::genericError(),
                     .unconfirmed = messages::saveUnconfirmed(),
                     .heldElsewhere = messages::patientHeldElsewhere()};
}

UnitTexts recordedTexts() {
    return UnitTexts{.failed = messages::rolledBack(),
                     .unconfirmed = messages::saveUnconfirmed(),
                     .heldElsewhere = messages::patientHeldElsewhere(),
                     .outOfRange = msg::balanceTooLarge};
}

QVariant param(const SqlText &value) { return value ? QVariant(*value) : QVariant(); }

QString encoderColumn(Department department) {
    return department == Department::Dental ? QStringLiteral("dentist") : QStringLiteral("optometrist");
}

QCoro::Task<void> lockPatient(Transaction &tx, DepartmentTables t, int patientID, QString refusal) {
    const QueryResult r = co_await tx.execute(
        QStringLiteral("SELECT PatientID FROM %1 WHERE PatientID = :id FOR UPDATE;").arg(t.patients),
        {{QStringLiteral("id"), patientID}});
    if (r.isEmpty())
        throw UnitRefused(refusal);
}

QCoro::Task<std::optional<qint64>> lockBalance(Transaction &tx, DepartmentTables t, int patientID) {
    const qint64 count = co_await countEntries(tx, t, patientID);
    if (count == 0)
        co_return std::nullopt; // no row to lock: none can appear while the patient is locked
    const QueryResult b =
        co_await tx.execute(QStringLiteral("SELECT balance FROM %1 WHERE PatientID = :id FOR UPDATE;").arg(t.balances),
                            {{QStringLiteral("id"), patientID}});
    if (b.isEmpty())
        throw DbError(QStringLiteral("The patient has entries but no balance row"));
    const auto cents = amountCents(b.first().at(0).value_or(QString()));
    if (!cents)
        throw DbError(QStringLiteral("The balance could not be read"));
    co_return *cents;
}

void checkBalanceRoom(const std::optional<qint64> &balance, qint64 subtotal) {
    // Both within the columns' range, so the sum cannot overflow.
    if (std::llabs(balance.value_or(0) + subtotal) > kMaxCents)
        throw UnitRefused(msg::balanceTooLarge);
}

QCoro::Task<void> writeEntry(Transaction &tx, Department department, int patientID, bool first, QString date,
                             QString encoder, QString procedure, qint64 charged, qint64 paid, qint64 subtotal,
                             QString branch) {
    const DepartmentTables &t = tablesOf(department);
    // Found absent under the patient's lock; on a cluster another node's first
    // entry may still arrive meanwhile, and the unit then runs again and finds it.
    if (first)
        co_await tx.insertChecked(QStringLiteral("INSERT INTO %1(PatientID, balance) VALUES(:id, 0);").arg(t.balances),
                                  {{QStringLiteral("id"), patientID}});
    co_await tx.execute(
        QStringLiteral("INSERT INTO %1(treatmentdate, %2, proce, amountcharged, amountpaid, PatientID, subtotaltobal, "
                       "branch) VALUES(:strdate, :rawname, :procedure, :amountCharged, :amountPaid, :id, :addToBal, "
                       ":recBranch);")
            .arg(t.entries, encoderColumn(department)),
        {{QStringLiteral("strdate"), date},
         {QStringLiteral("rawname"), encoder},
         {QStringLiteral("procedure"), procedure},
         {QStringLiteral("amountCharged"), QVariant::fromValue(Money::fromCents(charged))},
         {QStringLiteral("amountPaid"), QVariant::fromValue(Money::fromCents(paid))},
         {QStringLiteral("id"), patientID},
         {QStringLiteral("addToBal"), QVariant::fromValue(Money::fromCents(subtotal))},
         {QStringLiteral("recBranch"), branch}});
    const QueryResult u = co_await tx.execute(
        QStringLiteral("UPDATE %1 SET balance = balance + :addToBal WHERE PatientID = :id;").arg(t.balances),
        {{QStringLiteral("addToBal"), QVariant::fromValue(Money::fromCents(subtotal))},
         {QStringLiteral("id"), patientID}});
    // A zero amount leaves the row as it was, which the server reports as no change.
    if (u.affectedRows != 1 && subtotal != 0)
        throw DbError(QStringLiteral("The balance was not updated"));
}

QString isoDay(const QDate &day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace velmora::record_actions::units
