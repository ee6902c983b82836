/*
 * Drives a stock page for one kind of line: the branch drop-down, the chosen branch's lines with
 * an optional search, and the quantity edit and deletion of a line. getBranches fills the
 * drop-down from the branches table for an Admin, otherwise from the permission list stored for
 * the account's department. chooseBranch and the search go through loadLines, whose LoadGuard
 * ticket lets only the newest load write the rows. An edit writes only while the line still holds
 * the shown quantity, and edit and delete reload the lines before telling the outcome.
 */
#include "engine/pages/inventory/branch_stock_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/texts/messages.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>

namespace velmora {

namespace {

// Only while the line still holds what the dialog showed: a sale or another
// desk in between is not undone. A line that already holds the new quantity
// counts as written.
QCoro::Task<void> editQuantityUnit(Transaction &tx, QString table, QString idColumn, Params params, int quantity,
                                   QString gone, QString changed) {
    // Example: the dialog showed 5 and the user enters 8; if a sale made it 4, no row matches and
    // the read below finds 4 and refuses. If another desk already set 8, the read finds 8 and the
    // unit ends without error.
    const QueryResult r = co_await tx.execute(
        QStringLiteral("UPDATE %1 SET quantity = :quantity WHERE %2 = :id AND branch = :branch AND quantity = :shown;")
            .arg(table, idColumn),
        params);
    if (r.affectedRows == 1)
        co_return;
    const QueryResult now = co_await tx.execute(
        QStringLiteral("SELECT quantity FROM %1 WHERE %2 = :id AND branch = :branch;").arg(table, idColumn), params);
    // No row for the id and branch: the line was deleted meanwhile.
    if (now.isEmpty())
        throw UnitRefused(gone);
    if (now.first().text(QStringLiteral("quantity")) != QString::number(quantity))
        throw UnitRefused(changed);
}

} // namespace

BranchStockState::BranchStockState(Kind kind, QObject *parent)
    : QObject(parent), _kind(std::move(kind)), _db(&MySQLService::instance()) {
    // Read once here, so a later role change applies only to a new state.
    _isAdmin = AccInfo::role() == Role::Admin;
    // Only an account of one of the two departments sees its branches.
    _department = departmentFromText(AccInfo::get().textOrNull(QStringLiteral("department")));
}

void BranchStockState::setSaving(bool saving) {
    _isSaving = saving;
    emit changed();
}

QCoro::Task<void> BranchStockState::notice(QString text) {
    // With no handler set, the text is not shown.
    if (_showNotice)
        co_await _showNotice(std::move(text));
}

QCoro::Task<void> BranchStockState::getBranches() {
    QPointer<BranchStockState> self(this);
    QStringList options;
    bool failed = false;
    QString failure = messages::genericError();
    if (_isAdmin) {
        // True only for a retry after a failed read; changed() then lets the page show the retry
        // before the await.
        _rereadingBranches = _branchesFailed;
        _branchesFailed = false;
        if (_rereadingBranches)
            emit changed();
        try {
            // The statement, and so the order, of every other branch drop-down
            // of the reports and stock pages.
            const QueryResult rows = co_await db().execute(QStringLiteral("SELECT * FROM branches;"));
            for (const QueryRow &row : rows.rows)
                options.append(row.text(QStringLiteral("branch")));
        } catch (const std::exception &e) {
            qCWarning(logs::stock, "the branches of the stock page could not be loaded: %s", e.what());
            failed = true;
            failure = readFailureText(e, failure);
        }
        if (!self)
            co_return;
        // The select entry is put first even after a failure, so the drop-down keeps its
        // placeholder.
        options.prepend(stock::kSelect);
    } else if (_department) {
        const QString key = *_department == Department::Dental ? QStringLiteral("dentalPermissions")
                                                               : QStringLiteral("opticalPermissions");
        options = AccInfo::get().list(key).value_or(QStringList());
        options.prepend(stock::kSelect);
    }
    _branchOptions = options;
    _branchesFailed = failed;
    // A successful read leaves the last failure text in place; the page goes by _branchesFailed.
    if (failed)
        _failureText = failure;
    _rereadingBranches = false;
    emit changed();
    if (failed)
        emit message(failure, false);
}

QCoro::Task<void> BranchStockState::retryLoad() {
    // Branches come first: without them no branch can be chosen, so the lines are retried only
    // when the branches are loaded.
    if (_branchesFailed)
        co_await getBranches();
    else if (_linesFailed && branchChosen())
        co_await getLines();
}

QCoro::Task<void> BranchStockState::chooseBranch(QString branch) {
    _selectedBranch = branch;
    _searchText.clear();
    _linesFailed = false;
    emit changed();
    if (branchChosen())
        co_await getLines();
}

QCoro::Task<void> BranchStockState::getLines() { co_await loadLines(QString()); }

QCoro::Task<bool> BranchStockState::loadLines(QString searchPattern) {
    // Taken before any await, so every earlier load still running drops its result when it
    // resumes.
    const LoadGuard::Ticket ticket = _loads.begin();
    // Read now: a branch chosen during the await does not change which branch this load asks for.
    const QString branch = _selectedBranch;
    _isLoading = true;
    _linesFailed = false;
    _rows.clear();
    emit changed();
    QString sql = QStringLiteral("SELECT %1\nFROM %2\nWHERE branch = :branch\n").arg(_kind.listColumns, _kind.table);
    Params params{{QStringLiteral("branch"), branch}};
    // A null pattern, as getLines passes, leaves out the LIKE clause.
    if (!searchPattern.isNull()) {
        sql += QStringLiteral("AND %1 LIKE :search\n").arg(_kind.searchColumn);
        params.insert(QStringLiteral("search"), searchPattern);
    }
    QList<stock::Row> rows;
    bool failed = false;
    QString failure = messages::genericError();
    try {
        rows = stock::rowsOf(co_await db().execute(sql, params));
    } catch (const std::exception &e) {
        qCWarning(logs::stock, "the lines of %s could not be loaded: %s", qPrintable(_kind.table), e.what());
        failed = true;
        failure = readFailureText(e, failure);
    }
    if (!ticket)
        co_return false; // gone, or a later load took over
    _rows = rows;
    _isLoading = false;
    _linesFailed = failed;
    if (failed)
        _failureText = failure;
    emit changed();
    if (failed)
        emit message(failure, false);
    // True only when rows were read and stored, so a caller can tell an empty result from a
    // failure.
    co_return !failed;
}

QCoro::Task<bool> BranchStockState::searchLines() {
    if (_searchText.isEmpty() || !branchChosen())
        co_return false;
    QPointer<BranchStockState> self(this);
    // The text goes as typed: neither trimmed nor escaped.
    const bool loaded = co_await loadLines(QStringLiteral("%") + _searchText + QStringLiteral("%"));
    if (!self || !loaded)
        co_return false; // a failure has been said
    // True tells the page the search found nothing.
    co_return _rows.isEmpty();
}

QCoro::Task<void> BranchStockState::clearSearch() {
    _searchText.clear();
    emit changed();
    co_await getLines();
}

bool BranchStockState::beginEdit(int index) {
    if (index < 0 || index >= _rows.size())
        return false;
    _editing = _rows.at(index);
    // The field starts with the stored quantity, so an unchanged SUBMIT writes the same number.
    _editQuantity = _editing.value(QStringLiteral("quantity"));
    return true;
}

QCoro::Task<bool> BranchStockState::submitEdit() {
    QPointer<BranchStockState> self(this);
    const stock::Row line = _editing;
    const auto quantity = stock::readQuantity(_editQuantity);
    // The shown quantity is what the UPDATE compares against, so both it and the entry must read
    // as numbers.
    const auto shown = stock::readQuantity(line.value(QStringLiteral("quantity")));
    bool wrote = false;
    bool reload = true;
    const QString beyond = stock::quantityRefusal(_editQuantity, _kind.lineName ? _kind.lineName(line) : QString());
    // An out-of-range entry is refused before any database work and without a reload.
    if (!beyond.isEmpty()) {
        co_await notice(beyond);
        co_return false;
    }
    if (!quantity || !shown) {
        // An unreadable entry gets the review notice; the lines are still reloaded.
        co_await notice(stock::kReviewEntries);
    } else {
        const Params params{{QStringLiteral("quantity"), *quantity},
                            {QStringLiteral("id"), line.value(_kind.idColumn).toLongLong()},
                            {QStringLiteral("branch"), line.value(QStringLiteral("branch"))},
                            {QStringLiteral("shown"), *shown}};
        const std::optional<QString> refusal = co_await runUnit(
            db(),
            [params, quantity = *quantity, kind = _kind](Transaction &tx) {
                return editQuantityUnit(tx, kind.table, kind.idColumn, params, quantity, kind.alreadyGone,
                                        kind.changedMeanwhile);
            },
            UnitTexts{.failed = messages::genericError(),
                      .unconfirmed = stock::kUnconfirmed,
                      .refusedValue = stock::kReviewEntries},
            logs::stock(), QStringLiteral("a quantity of %1 could not be edited").arg(_kind.table));
        wrote = !refusal;
        // A failure left the lines as they were; a refusal means they changed.
        reload = wrote || refusal == _kind.alreadyGone || refusal == _kind.changedMeanwhile ||
                 refusal == stock::kUnconfirmed;
        if (!self)
            co_return wrote;
        if (refusal)
            co_await notice(*refusal);
    }
    if (!self)
        co_return wrote;
    if (reload)
        co_await getLines();
    // The success message waits for the reload, so it appears with the new quantity in place.
    if (self && wrote)
        emit message(_kind.edited, true);
    co_return wrote;
}

bool BranchStockState::beginDelete(int index) {
    if (!_isAdmin || index < 0 || index >= _rows.size())
        return false;
    // Copied now: a reload before YES does not change which line is deleted.
    _deleting = _rows.at(index);
    return true;
}

QCoro::Task<void> BranchStockState::deleteLine() {
    if (!_isAdmin)
        co_return;
    QPointer<BranchStockState> self(this);
    const stock::Row line = _deleting;
    const stock::WriteOutcome out = co_await stock::write(
        db(), QStringLiteral("DELETE FROM %1 WHERE %2 = :id AND branch = :branch;").arg(_kind.table, _kind.idColumn),
        {{QStringLiteral("id"), line.value(_kind.idColumn).toLongLong()},
         {QStringLiteral("branch"), line.value(QStringLiteral("branch"))}},
        QString(), QStringLiteral("a line of %1 could not be deleted").arg(_kind.table));
    // A saved DELETE that touched no row means another desk removed the line first: affectedRows
    // is 0 and the already-gone text is shown.
    const QString outcome =
        out.saved ? (out.result.affectedRows == 1 ? _kind.deleted : _kind.alreadyGone) : out.failure;
    if (!self)
        co_return;
    if (!out.saved && !out.mayHaveSaved) { // nothing changed: the message alone, at once
        emit message(outcome, false);
        co_return;
    }
    // The statement may have run, so the lines reload first and the message shows only when that
    // reload was the newest and succeeded.
    const bool loaded = co_await loadLines(QString());
    if (self && loaded)
        emit message(outcome, false);
}

} // namespace velmora
