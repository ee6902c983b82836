/*
 * Keeps the branches page's state: the list loaded by getBranches, the add flow in addBranch and
 * the deletion in deleteBranch, each reporting back through the changed, message and dialogDone
 * signals. Each coroutine holds a QPointer to itself and stops after an await once the object is
 * gone. While _isAdding or _isDeleting is up, a second start of the same action returns at once.
 * Both a successful add and a delete end by awaiting getBranches, so the list shows the server's
 * rows before the busy flag drops.
 */
#include "engine/pages/branches_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/branch_name.h"
#include "engine/pages/insert_failure.h"
#include "engine/texts/messages.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>

namespace velmora {

namespace {

// Both rows go together or not at all.
QCoro::Task<void> deleteBranchRows(Transaction &tx, QString branch) {
    // `branch` is taken by value, so it stays valid across the awaits after the caller's copy is
    // gone; the branches row goes first, then the permission rows naming it.
    const Params params{{QStringLiteral("selBranch"), branch}};
    co_await tx.execute(QStringLiteral("DELETE FROM branches WHERE branch = :selBranch"), params);
    co_await tx.execute(QStringLiteral("DELETE FROM permissions WHERE branch = :selBranch"), params);
}

} // namespace

QCoro::Task<QStringList> branchNames() {
    // In the order the database returns them: no ordering clause.
    const QueryResult result = co_await MySQLService::instance().execute(QStringLiteral("SELECT branch FROM branches"));
    QStringList names;
    for (const QueryRow &row : result.rows)
        names.append(row.text(QStringLiteral("branch")));
    co_return names;
}

BranchesState::BranchesState(QObject *parent) : QObject(parent), _viewerRole(AccInfo::role()) {}

void BranchesState::setFlag(bool &flag, bool value) {
    flag = value;
    emit changed();
}

QCoro::Task<void> BranchesState::getBranches() {
    QPointer<BranchesState> self(this);
    _branchRows.clear();
    // The spinner is turned back on only after a failed load; the first load starts with
    // _isLoading already true.
    if (_loadFailed) {
        _loadFailed = false;
        setFlag(_isLoading, true);
    }
    bool failed = false;
    // Stays the generic error unless readFailureText gives another for the caught exception.
    QString failure = messages::genericError();
    try {
        QStringList names = co_await branchNames();
        // The object may have been destroyed during the await; writing the list then would touch
        // freed memory.
        if (!self)
            co_return;
        _branchRows = std::move(names);
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "the branches could not be loaded: %s", e.what());
        failed = true;
        failure = readFailureText(e, failure);
    }
    if (!self)
        co_return;
    // The flags are set directly and one changed() covers them all; the message bar is told only
    // after the page state is updated.
    _isLoading = false;
    _loadFailed = failed;
    _failureText = failed ? failure : QString();
    emit changed();
    if (failed)
        emit message(failure);
}

QCoro::Task<QString> BranchesState::addBranch() {
    // An empty notice means nothing shows over the dialog.
    if (_isAdding || !isAdmin())
        co_return QString();
    // The busy flag goes up before the checks, so each early return below must lower it again.
    setFlag(_isAdding, true);
    const QString name = _branchName.trimmed();
    if (name.isEmpty()) {
        setFlag(_isAdding, false);
        co_return QStringLiteral("Please enter a branch name.");
    }
    // The patient list reads "All" as every branch, the record "Branch" as none chosen.
    if (isReservedBranchName(name)) {
        setFlag(_isAdding, false);
        co_return QStringLiteral("\"%1\" cannot be a branch name.").arg(name);
    }

    // The unique key on the name decides: a twin added meanwhile, from here or
    // from another station, is refused by the server and one row stays.
    QPointer<BranchesState> self(this);
    // Outcome stays Added only when write returns without throwing.
    enum class Outcome { Added, Exists, TooLong, Full, Failed, Unconfirmed } outcome = Outcome::Added;
    _nameTooLong = false;
    try {
        co_await MySQLService::instance().write(QStringLiteral("INSERT INTO branches (branch) VALUES (:newBranch)"),
                                                {{QStringLiteral("newBranch"), name}});
    } catch (const CommitOutcomeUnknown &e) {
        qCWarning(logs::admin, "a branch was added or not: %s", e.what());
        outcome = Outcome::Unconfirmed;
    } catch (const DbError &e) {
        // Example: a second "North" hits the unique key and gives Exists; a name wider than its
        // column gives TooLong when tooLongColumn matches. Exists and TooLong come from the typed
        // input and are not logged.
        outcome = e.errorNumber() == kDuplicateKeyError ? Outcome::Exists
                  : tooLongColumn(e)                    ? Outcome::TooLong
                  : insertFailedForSpace(e)             ? Outcome::Full
                                                        : Outcome::Failed;
        if (outcome != Outcome::Exists && outcome != Outcome::TooLong)
            qCWarning(logs::admin, "a branch could not be added: %s", qPrintable(e.message()));
    } catch (const std::exception &e) {
        qCWarning(logs::admin, "a branch could not be added: %s", e.what());
        outcome = Outcome::Failed;
    }
    if (!self)
        co_return QString();
    if (outcome == Outcome::Exists) {
        setFlag(_isAdding, false);
        co_return QStringLiteral("Branch already exists.");
    }
    // The dialog stays with the name, its field marked.
    if (outcome == Outcome::TooLong) {
        _nameTooLong = true;
        setFlag(_isAdding, false);
        co_return messages::textTooLong(QStringLiteral("Branch Name/Location"));
    }
    // From here on the dialog closes, so the typed name is dropped; the Exists and TooLong returns
    // above keep it.
    _branchName.clear();
    if (outcome == Outcome::Full || outcome == Outcome::Failed) {
        // No reload for Full or Failed, since the insert was refused.
        _isAdding = false;
        emit dialogDone();
        emit changed();
        emit message(outcome == Outcome::Full ? QStringLiteral("Maximum branches reached.") : messages::genericError());
        co_return QString();
    }
    emit dialogDone();
    // The busy flag stays up through the reload, so a SUBMIT during it is turned away.
    co_await getBranches();
    if (!self)
        co_return QString();
    setFlag(_isAdding, false);
    emit message(outcome == Outcome::Unconfirmed ? messages::changeUnconfirmed() : QStringLiteral("New branch added."));
    co_return QString();
}

QCoro::Task<void> BranchesState::deleteBranch() {
    if (_isDeleting || !isAdmin())
        co_return;
    const QString name = _selBranch; // read once: a later choice changes nothing here
    setFlag(_isDeleting, true);
    QPointer<BranchesState> self(this);
    // A present text is what the message bar shows; an absent one means the transaction went
    // through.
    const std::optional<QString> failure = co_await runUnit(
        MySQLService::instance(), [name](Transaction &tx) { return deleteBranchRows(tx, name); },
        UnitTexts{messages::genericError(), {}}, logs::admin(), QStringLiteral("a branch could not be deleted"));
    if (!self)
        co_return;
    if (failure) {
        setFlag(_isDeleting, false);
        emit message(*failure);
        co_return;
    }
    // The message goes before the reload, so it shows even if the reload then fails and reports
    // its own failure.
    emit message(QStringLiteral("Branch deleted."));
    co_await getBranches();
    if (!self)
        co_return;
    setFlag(_isDeleting, false);
}

// Only the typed name goes; the too-long mark from the last SUBMIT stays until the next addBranch
// resets it.
void BranchesState::cancelAdd() {
    _branchName.clear();
    emit changed();
}

} // namespace velmora
