/*
 * Edits a patient's branch list against the text as it was loaded. addPatientBranch and
 * removePatientBranch validate against the loaded list, build the new one with addedBranchList or
 * removedBranchList, and writeBranchList updates the row only while its stored branch text still
 * equals the loaded one. loadPatientBranches supplies that loaded text, its split list and the
 * chain's branches the patient lacks.
 */
#include "engine/pages/view_record/record_actions.h"

#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/pages/view_record/record_units.h"
#include "engine/texts/messages.h"

namespace velmora::record_actions {

using namespace units;

// An absent or empty list becomes just the branch; otherwise the branch goes after a slash, e.g.
// "Main" and "East" give "Main/East". Duplicates are checked by addPatientBranch, not here.
QString addedBranchList(const SqlText &branchList, const QString &branch) {
    if (!branchList || branchList->isEmpty())
        return branch;
    return *branchList + QLatin1Char('/') + branch;
}

// Only the first occurrence is removed and the rest is rejoined; an absent list splits like an
// empty string, so nothing is found.
std::optional<QString> removedBranchList(const SqlText &branchList, const QString &branch) {
    QStringList parts = patient_tables::splitBranchList(branchList.value_or(QString()));
    const qsizetype at = parts.indexOf(branch);
    if (at < 0)
        return std::nullopt;
    parts.removeAt(at);
    return patient_tables::joinBranchList(parts);
}

namespace {
QCoro::Task<Outcome> writeBranchList(Department department, int patientID, SqlText loaded, QString newList,
                                     QString success, MySQLService &db) {
    const DepartmentTables &t = tablesOf(department);
    auto r = std::make_shared<QueryResult>();
    // `<=>` makes NULL match NULL and BINARY compares byte for byte, so the row changes only while
    // its branch text is exactly the loaded one.
    const std::optional<QString> failure = co_await runWrite(
        db,
        QStringLiteral("UPDATE %1 SET branch = :branch WHERE PatientID = :pxID AND branch <=> BINARY :oldBranch")
            .arg(t.patients),
        {{QStringLiteral("branch"), newList},
         {QStringLiteral("pxID"), patientID},
         {QStringLiteral("oldBranch"), param(loaded)}},
        writeTexts(), logs::record(), QStringLiteral("the patient's branches were not saved"), r);
    if (failure)
        co_return Outcome::failure(*failure);
    // Zero affected rows means the patient is gone or the list changed since loading; nothing was
    // written and the generic error is shown.
    if (r->affectedRows != 1)
        co_return Outcome::failure(messages::genericError());
    co_return Outcome::success(success);
}
} // namespace

QCoro::Task<Outcome> addPatientBranch(Department department, int patientID, SqlText loaded, QString branch,
                                      MySQLService &db) {
    // An empty branch, or one the loaded list already holds, is refused before any query.
    if (branch.isEmpty() || patient_tables::splitBranchList(loaded.value_or(QString())).contains(branch))
        co_return Outcome::failure(messages::genericError());
    co_return co_await writeBranchList(department, patientID, loaded, addedBranchList(loaded, branch), msg::branchAdded,
                                       db);
}

QCoro::Task<Outcome> removePatientBranch(Department department, int patientID, SqlText loaded, QString branch,
                                         MySQLService &db) {
    // A list of one branch (or none) cannot lose one, so this refusal comes before the branch is
    // even looked for.
    if (patient_tables::splitBranchList(loaded.value_or(QString())).size() <= 1)
        co_return Outcome::failure(msg::cannotEmptyBranches);
    const auto list = removedBranchList(loaded, branch);
    if (!list)
        co_return Outcome::failure(messages::genericError());
    co_return co_await writeBranchList(department, patientID, loaded, *list, msg::branchRemoved, db);
}

// Removes one copy per taken name: a name twice in `all` and once in `taken` stays once.
QStringList availableBranches(QStringList all, const QStringList &taken) {
    for (const QString &b : taken)
        all.removeOne(b);
    return all;
}

QCoro::Task<PatientBranches> loadPatientBranches(Department department, int patientID, MySQLService &db) {
    const DepartmentTables &t = tablesOf(department);
    const QueryResult p =
        co_await db.execute(QStringLiteral("SELECT branch FROM %1 WHERE PatientID = :id;").arg(t.patients),
                            {{QStringLiteral("id"), patientID}});
    // A missing patient row is thrown as DbError; the branches table is read only afterwards.
    if (p.isEmpty())
        throw DbError(QStringLiteral("The patient is gone"));
    const QueryResult all = co_await db.execute(QStringLiteral("SELECT * FROM branches;"));
    PatientBranches out;
    // The raw text is kept, NULL as absent, because the branch writes compare the stored value
    // against it.
    out.branchText = p.first().value(QStringLiteral("branch"));
    out.branches = patient_tables::splitBranchList(out.branchText.value_or(QString()));
    QStringList names;
    for (const QueryRow &row : all.rows)
        names << row.text(QStringLiteral("branch"));
    out.available = availableBranches(names, out.branches);
    co_return out;
}

} // namespace velmora::record_actions
