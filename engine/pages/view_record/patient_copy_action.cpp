/*
 * Copies a patient record into the other department inside one unit run by runUnit. copyUnit first
 * counts matching rows in the target with a locking read and inserts only when the count reads as
 * zero. A duplicate is reported through a shared flag, not an exception, so the unit returns
 * normally and copyPatient turns the flag into "Patient already exists.".
 */
#include "engine/pages/view_record/record_actions.h"

#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/texts/messages.h"

#include <memory>

namespace velmora::record_actions {

namespace {
QCoro::Task<void> copyUnit(Transaction &tx, Department fromDepartment, PatientRecord p, bool *exists) {
    const Department target = otherDepartment(fromDepartment);
    // A locking read, so that a copy made at the same moment elsewhere waits or fails.
    const QueryResult c =
        co_await tx.execute(patient_columns::duplicateCheck(target), patient_columns::duplicateParams(p));
    bool ok = false;
    // An empty result or an unreadable count counts as a duplicate; e.g. "0" lets the insert run,
    // while "2" or "x" sets the flag.
    const qint64 count = c.isEmpty() ? 1 : c.first().at(0).value_or(QString()).toLongLong(&ok);
    if (c.isEmpty() || !ok || count != 0) {
        *exists = true;
        co_return;
    }
    if (target == Department::Dental)
        p.ortho = QStringLiteral("N-O"); // a copy starts as a new dental patient's type
    co_await tx.execute(patient_columns::insertStatement(target, u", ") + u';',
                        patient_columns::insertParams(p, target));
}
} // namespace

QCoro::Task<Outcome> copyPatient(Department fromDepartment, PatientRecord patient, MySQLService &db) {
    // The flag sits in a shared_ptr so the lambda's copyUnit and this coroutine read and write the
    // one value after runUnit returns.
    auto exists = std::make_shared<bool>(false);
    const std::optional<QString> failure = co_await runUnit(
        db,
        [fromDepartment, patient, exists](Transaction &tx) {
            return copyUnit(tx, fromDepartment, patient, exists.get());
        },
        {messages::genericError(), {}}, logs::record(), QStringLiteral("a patient was not copied"));
    if (failure)
        co_return Outcome::failure(*failure);
    if (*exists)
        co_return Outcome::failure(msg::patientExists);
    co_return Outcome::success(msg::duplicated);
}

} // namespace velmora::record_actions
