/*
 * Holds the patient list screen's state. It reads the branch choices, then pages through patients
 * newest first, keyed on PatientID: each page asks for IDs below the last one seen. init runs
 * getBranches before the first loadPatients because a page needs a selected branch. pageQuery
 * builds either the plain patient-table statement or a join that draws candidates from trigram,
 * short-piece and branch index tables. nextPageQuery caches that statement per department, branch,
 * search and first-or-later page. Every reset goes through the LoadGuard, so a page from a
 * replaced list is dropped when it arrives.
 */
#include "engine/pages/all_patients_state.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/pages/branch_names.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>
#include <QStringBuilder>

namespace velmora {

using namespace Qt::Literals::StringLiterals;

const QString AllPatientsState::kAll = QStringLiteral("All");

namespace {

// An absent column shows as the word "null" in the row texts.
QString orNull(const SqlText &value) { return value.value_or(QStringLiteral("null")); }

} // namespace

AllPatientsState::AllPatientsState(QObject *parent, bool start) : QObject(parent) {
    const Preferences &store = Preferences::store();
    // Any stored department but the dental one lists the optical patients.
    _department = departmentOrOptical(store.textOrNull(QStringLiteral("department")));
    _role = roleFromText(store.textOrNull(QStringLiteral("role")));
    // With start set, init runs detached, and any failure text it reports goes out through the
    // message signal.
    if (start)
        runDetached(init(), logs::patients(), this, [this](const QString &text) { emit message(text); });
}

QCoro::Task<void> AllPatientsState::init() {
    // The object may be destroyed during an await. The QPointer then turns null and everything
    // after the await is skipped.
    QPointer<AllPatientsState> self(this);
    co_await getBranches();
    if (!self)
        co_return;
    // The first page waits for the branches, since loadPatients lists nothing until
    // _selectedBranch is set.
    co_await loadPatients(true);
}

QCoro::Task<void> AllPatientsState::getBranches() {
    QPointer<AllPatientsState> self(this);
    // Cleared first, so a failed or empty read leaves no stale choices or selection behind.
    _branchOptions.clear();
    _selectedBranch.reset();
    if (_role == Role::Admin) {
        _branchOptions << kAll;
        _selectedBranch = kAll;
        const BranchNames read = co_await readBranchNames();
        if (!self)
            co_return;
        // Without the names "All" still lists every patient; the single branches are missing.
        _branchesFailed = !read.names;
        if (read.names)
            _branchOptions << *read.names;
        else
            emit message(read.failure);
    } else {
        const Preferences &store = Preferences::store();
        // A non-administrator's choices are the stored permission list of the department in use.
        // The first entry is selected, and an empty list leaves nothing selected.
        const QString key = dental() ? QStringLiteral("dentalPermissions") : QStringLiteral("opticalPermissions");
        _branchOptions = store.list(key).value_or(QStringList());
        if (!_branchOptions.isEmpty())
            _selectedBranch = _branchOptions.first();
    }
    // Lets loadPatients tell "no permitted branch" apart from "choices not read yet" when nothing
    // is selected.
    _branchesRead = true;
    emit changed();
}

QCoro::Task<void> AllPatientsState::rereadBranches() {
    // Only an administrator's failed read is retried. Any other call returns at once.
    if (_role != Role::Admin || !_branchesFailed)
        co_return;
    QPointer<AllPatientsState> self(this);
    // Cleared and redrawn before the read, so the picker leaves its TRY AGAIN state while the
    // names are read.
    _branchesFailed = false;
    emit changed();
    const BranchNames read = co_await readBranchNames();
    if (!self)
        co_return;
    _branchesFailed = !read.names;
    if (read.names)
        _branchOptions = QStringList{kAll} + *read.names;
    else
        emit message(read.failure);
    emit changed();
}

QString AllPatientsState::buildQuery(bool dental, bool allBranches, bool hasLastId, bool searching) {
    const QString nl = QStringLiteral("\n");
    const QString search = QStringLiteral("name LIKE :search ESCAPE '!'");
    QString sql = (dental ? QStringLiteral("SELECT PatientID, name, nickname, ortho, birthdate, mobilenumber, branch\n")
                          : QStringLiteral("SELECT PatientID, name, nickname, birthdate, mobilenumber, branch\n")) +
                  QStringLiteral("FROM %1\n").arg(tablesOf(dental ? Department::Dental : Department::Optical).patients);
    // With all branches and neither lastId nor a search, no WHERE is written, only a blank line.
    // The branch case always writes its WHERE, so later conditions start with AND.
    if (allBranches) {
        if (!hasLastId) {
            sql += (searching ? QStringLiteral("WHERE ") + search : QString()) + nl;
        } else {
            sql += QStringLiteral("WHERE PatientID < :lastId\n");
            sql += (searching ? QStringLiteral("AND ") + search : QString()) + nl;
        }
    } else {
        // Whole names between the separators of the BranchList.
        sql += QStringLiteral("WHERE CONCAT('/', branch, '/') LIKE :branch ESCAPE '!'\n");
        if (hasLastId)
            sql += QStringLiteral("AND PatientID < :lastId\n");
        sql += (searching ? QStringLiteral("AND ") + search : QString()) + nl;
    }
    // Newest first, so the next page continues below the smallest PatientID already shown.
    sql += QStringLiteral("ORDER BY PatientID DESC\nLIMIT :limit\n");
    return sql;
}

Params AllPatientsState::plainParams(const std::optional<QString> &branch, std::optional<qint64> lastId,
                                     const std::optional<QString> &search) {
    Params p;
    p.insert(QStringLiteral("limit"), kPageSize);
    // Each parameter is present exactly when its placeholder is written: lastId for a later page,
    // search when searching, branch unless every branch is listed.
    if (lastId)
        p.insert(QStringLiteral("lastId"), *lastId);
    if (search)
        p.insert(QStringLiteral("search"), patient_tables::containsPattern(*search));
    if (branch)
        p.insert(QStringLiteral("branch"), patient_tables::branchPattern(*branch));
    return p;
}

namespace {

// More pieces narrow the candidates further; a handful spread over the text
// is enough, and each is one more index lookup per candidate.
constexpr int kMaxTrigrams = 6;

QStringList spreadTrigrams(const QString &search) {
    QStringList all = patient_tables::trigrams(search);
    if (all.size() <= kMaxTrigrams)
        return all;
    QStringList picked;
    for (int i = 0; i < kMaxTrigrams; ++i)
        picked << all.at(qsizetype(i) * (all.size() - 1) / (kMaxTrigrams - 1));
    return picked;
}

} // namespace

AllPatientsState::PageQuery AllPatientsState::pageQuery(bool dental, const std::optional<QString> &branch,
                                                        std::optional<qint64> lastId,
                                                        const std::optional<QString> &search) {
    PageQuery q;
    q.params = plainParams(branch, lastId, search);
    // A name holding "/" spans two entries of the branch table: the plain filter alone.
    const bool byBranchTable = branch && !branch->contains(u'/');
    const QStringList pieces = search ? spreadTrigrams(*search) : QStringList();
    // A search of one or two characters is itself one of the name's short pieces.
    const qsizetype searchChars = search ? search->toUcs4().size() : 0;
    // Counted in code points through toUcs4, so a character outside the Basic Multilingual Plane
    // counts once, not twice.
    const bool shortSearch = searchChars == 1 || searchChars == 2;
    const QString &patients = tablesOf(dental ? Department::Dental : Department::Optical).patients;
    const QString branchesTable = dental ? QStringLiteral("patientBranches") : QStringLiteral("opticalPatientBranches");
    const QString trigramsTable = dental ? QStringLiteral("patientTrigrams") : QStringLiteral("opticalPatientTrigrams");
    const QString shortTable =
        dental ? QStringLiteral("patientShortPieces") : QStringLiteral("opticalPatientShortPieces");
    // With no index table to start from, the plain statement is used unchanged, with the same
    // parameters.
    if (!byBranchTable && pieces.isEmpty() && !shortSearch) {
        q.sql = buildQuery(dental, !branch, lastId.has_value(), search.has_value());
        return q;
    }
    QString sql =
        dental ? QStringLiteral("SELECT p.PatientID, p.name, p.nickname, p.ortho, p.birthdate, p.mobilenumber, "
                                "p.branch\n")
               : QStringLiteral("SELECT p.PatientID, p.name, p.nickname, p.birthdate, p.mobilenumber, p.branch\n");
    // Each piece of the search must be a piece of the name, and the branch one
    // of the patient's. The index tables come first and the patient row last,
    // so a candidate is read only once every index table holds it; the server
    // starts from whichever index table is the most selective and keeps key order.
    struct Index {
        QString table, alias, column, param;
    };
    QList<Index> indexes;
    // The order of the index tables is trigrams, then the short piece, then the branch. The first
    // one becomes the FROM table, and every later join matches its PatientID. For example, branch
    // "North" with no search gives FROM opticalPatientBranches AS b, then a join to the patient
    // table.
    for (int i = 0; i < pieces.size(); ++i) {
        const QString name = QStringLiteral("tri%1").arg(i + 1);
        indexes.append(
            {trigramsTable, QStringLiteral("t%1").arg(i + 1), QStringLiteral("tri"), QStringLiteral(":") + name});
        q.params.insert(name, pieces.at(i));
    }
    if (shortSearch && search) { // shortSearch holds only with a search
        indexes.append({shortTable, QStringLiteral("s"), QStringLiteral("piece"), QStringLiteral(":piece")});
        q.params.insert(QStringLiteral("piece"), *search);
    }
    if (byBranchTable) {
        indexes.append(
            {branchesTable, QStringLiteral("b"), QStringLiteral("branch"), QStringLiteral("LEFT(:branchName, 255)")});
        q.params.insert(QStringLiteral("branchName"), *branch);
    }
    // indexes is never empty here: the early return covers the case where no trigram, short piece
    // or branch applies.
    const QString first = indexes.first().alias;
    QStringList conditions;
    conditions << QStringLiteral("%1.%2 = %3").arg(first, indexes.first().column, indexes.first().param);
    sql += QStringLiteral("FROM %1 AS %2\n").arg(indexes.first().table, first);
    for (qsizetype i = 1; i < indexes.size(); ++i) {
        const Index &x = indexes.at(i);
        sql += QStringLiteral("JOIN %1 AS %2 ON %2.%3 = %4 AND %2.PatientID = %5.PatientID\n")
                   .arg(x.table, x.alias, x.column, x.param, first);
    }
    sql += QStringLiteral("JOIN %1 AS p ON p.PatientID = %2.PatientID\n").arg(patients, first);
    // The plain conditions still check each candidate row, so the result matches the rows of
    // buildQuery's statement.
    if (branch)
        conditions << QStringLiteral("CONCAT('/', p.branch, '/') LIKE :branch ESCAPE '!'");
    if (lastId)
        conditions << QStringLiteral("p.PatientID < :lastId");
    if (search)
        conditions << QStringLiteral("p.name LIKE :search ESCAPE '!'");
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral("\nAND ")) + QStringLiteral("\n");
    sql += QStringLiteral("ORDER BY p.PatientID DESC\nLIMIT :limit\n");
    q.sql = sql;
    return q;
}

std::optional<QString> AllPatientsState::branchFilter() const {
    // Only an administrator's "All" means every branch; anyone else's "All" is
    // a branch of that name, and sees only its patients.
    if (_role == Role::Admin && _selectedBranch == kAll)
        return std::nullopt;
    return _selectedBranch;
}

AllPatientsState::PageQuery AllPatientsState::nextPageQuery() const {
    // later records only whether a lastId exists, not its value. The key therefore separates the
    // first page's statement from later pages' without rebuilding for each page.
    PageKey key{dental(), branchFilter(), _lastId.has_value(), _searchText};
    if (_queryKey != key) {
        _query = pageQuery(key.dental, key.branch, _lastId, key.search);
        _queryKey = std::move(key);
    } else if (_lastId) {
        _query.params.insert(QStringLiteral("lastId"), *_lastId);
    }
    return _query;
}

QCoro::Task<void> AllPatientsState::loadPatients(bool reset) {
    if (reset) {
        // Whatever is in flight belongs to the old list now.
        _loads.drop();
        _patients.clear();
        _lastId.reset();
        _hasMore = true;
        _isLoading = true;
        _isFetching = false;
        _loadFailed = false;
        emit changed();
    } else if (_isFetching) {
        co_return;
    }
    if (!_hasMore)
        co_return;
    if (!_selectedBranch) {
        // No branch to list (no permissions, or the choices are not read yet).
        if (_branchesRead)
            _hasMore = false;
        // Before the branches are read, the list keeps showing loading. Once they are read, it
        // shows empty with no more pages.
        _isLoading = !_branchesRead;
        emit changed();
        co_return;
    }

    // Joined before the request, so a reset made while this page is awaited turns this ticket
    // false.
    const LoadGuard::Ticket ticket = _loads.join();
    _isFetching = true;
    _loadFailed = false;
    ++_requestsMade;
    const PageQuery query = nextPageQuery();
    const QString &sql = query.sql;
    const Params &params = query.params;
    QueryResult result;
    bool failed = false;
    // The default text stays unless readFailureText finds a more specific one in the exception.
    QString failure = messages::genericError();
    try {
        result = co_await MySQLService::instance().execute(sql, params);
    } catch (const std::exception &e) {
        qCWarning(logs::patients, "a page of the patient list could not be read: %s", e.what());
        failed = true;
        failure = readFailureText(e, failure);
    }
    if (!ticket)
        co_return; // the screen is gone, or a newer search or branch replaced this list
    _isFetching = false;
    _isLoading = false;
    if (failed) {
        // The rows, lastId and hasMore stay: a retry asks for the same page.
        _loadFailed = true;
        _failureText = failure;
        emit message(failure);
        emit changed();
        co_return;
    }
    // An empty page ends paging and appends nothing.
    if (result.rows.empty()) {
        _hasMore = false;
        emit changed();
        co_return;
    }
    _patients.append(PatientRecord::fromRows(result.rows, _department));
    bool ok = false;
    // The last row has the smallest PatientID and becomes the bound for the next page. After rows
    // 500 down to 451, the next page asks for PatientID < 451.
    const qint64 last = result.rows.back().value(QStringLiteral("PatientID")).value_or(QString()).toLongLong(&ok);
    if (ok)
        _lastId = last;
    else
        _hasMore = false; // cannot page on past an unreadable key
    emit changed();
}

void AllPatientsState::searchPatients() {
    // A field that is blank or only spaces means no search.
    const QString trimmed = _searchField.trimmed();
    if (trimmed.isEmpty())
        _searchText.reset();
    else
        _searchText = trimmed;
    runDetached(loadPatients(true), logs::patients(), this, [this](const QString &text) { emit message(text); });
}

void AllPatientsState::chooseBranch(const QString &branch) {
    _selectedBranch = branch;
    // The new branch starts unfiltered, and the field is emptied to match.
    _searchField.clear();
    _searchText.reset();
    runDetached(loadPatients(true), logs::patients(), this, [this](const QString &text) { emit message(text); });
    emit changed();
}

QString AllPatientsState::selectPatient(int index) {
    // An out-of-range index, or a row without a key, returns empty and stores nothing.
    if (index < 0 || index >= _patients.size())
        return {};
    QString id = patientId(_patients.at(index));
    if (id.isEmpty())
        return {};
    Preferences &store = SelectedPatient::get();
    store.setText(QStringLiteral("pxID"), id); // saved in the background
    return id;
}

QString AllPatientsState::patientId(const Row &row) {
    return row.patientID > 0 ? QString::number(row.patientID) : QString(); // keys start at 1
}

AllPatientsState::RowTexts AllPatientsState::rowTexts(const Row &row, bool dental, const QDateTime &at) {
    // Ages are counted at the given moment. The other overload takes the AgeAt directly.
    return rowTexts(row, dental, patient_tables::AgeAt(at));
}

AllPatientsState::RowTexts AllPatientsState::rowTexts(const Row &row, bool dental, const patient_tables::AgeAt &ageAt) {
    RowTexts t;
    t.title = orNull(row.name);
    const SqlText &birthdate = row.birthdate;
    // With no birthdate, or when ageAt gives no age, the age shows as "-".
    const std::optional<int> age = birthdate ? ageAt(*birthdate) : std::nullopt;
    const QString years = age ? QString::number(*age) : QStringLiteral("-");
    // For example: "Ann  |  34 y.o.  |  null  |  North" when the nickname and branch are set and
    // the mobile number is absent.
    t.subtitle = orNull(row.nickname) % "  |  "_L1 % years % " y.o.  |  "_L1 % orNull(row.mobile) % "  |  "_L1 %
                 orNull(row.branchText);
    if (dental)
        t.trailing = row.ortho.value_or(QString());
    return t;
}

} // namespace velmora
