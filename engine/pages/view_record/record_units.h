#pragma once

#include "engine/infra/mysql_service.h"
#include "engine/infra/query_result.h"
#include "engine/infra/unit_run.h"
#include "engine/model/department.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// The steps the record's transaction units share: the locks every unit takes
// in one order (the patient's row, then the balance row, then any stock row)
// and the writing of one entry with its balance change.
namespace velmora::record_actions::units {

// A value as a statement parameter: absent stays NULL.
QVariant param(const SqlText &value);

// What the staff read when one of the record's own writes (the patient's
// info, type or branches) fails: not saved, not confirmed, or held at
// another desk.
UnitTexts writeTexts();
// The same for an entry or a sale: its rollback's message, and the balance's
// own when the server finds a number beyond its column (checkBalanceRoom
// refuses that before writing where the unit reads the balance).
UnitTexts recordedTexts();

QString encoderColumn(Department department); // "dentist" or "optometrist"
QString isoDay(const QDate &day);             // "yyyy-MM-dd"

// Locks the patient's row for the rest of the transaction: every change of the
// patient's entries, balance or row takes this lock first, so two copies of the
// program working on one patient run one after the other. Refuses the unit
// with `refusal` when the patient is gone.
QCoro::Task<void> lockPatient(Transaction &tx, DepartmentTables t, int patientID, QString refusal);

// Locks the patient's balance row, the second lock of every unit that moves
// money (after the patient's row, before any stock row), and reads it in
// cents. Absent when the patient has no entries yet, so that the row is still
// to be made (at 0). The patient must be locked already.
QCoro::Task<std::optional<qint64>> lockBalance(Transaction &tx, DepartmentTables t, int patientID);

// Refuses the unit, before anything is written, when adding `subtotal` cents
// to `balance` would take it beyond what the balance column holds.
void checkBalanceRoom(const std::optional<qint64> &balance, qint64 subtotal);

// Writes one entry and adds `subtotal` (cents, as are the amounts) to the
// balance, making the balance row with the patient's first entry. The patient
// and balance are locked already.
QCoro::Task<void> writeEntry(Transaction &tx, Department department, int patientID, bool first, QString date,
                             QString encoder, QString procedure, qint64 charged, qint64 paid, qint64 subtotal,
                             QString branch);

} // namespace velmora::record_actions::units
