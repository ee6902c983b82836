#pragma once

#include "engine/infra/query_result.h"
#include "engine/infra/sql_render.h"
#include "engine/model/department.h"
#include "engine/model/patient_tables.h"
#include "engine/model/role.h"
#include "engine/pages/patient_record.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// The patient list's values and its statements: which branch, which search,
// the rows loaded so far and where the next page starts.
class AllPatientsState : public QObject {
    Q_OBJECT
public:
    // One patient row: the columns the list reads, NULL kept as absent.
    using Row = PatientRecord;
    struct RowTexts {
        QString title;
        QString subtitle;
        QString trailing; // the dental `ortho`; empty for the optical department
    };
    static constexpr int kPageSize = 50;
    static const QString kAll; // "All"

    // `start` runs init() at once (not awaited), as the screen does.
    explicit AllPatientsState(QObject *parent = nullptr, bool start = true);

    Department department() const { return _department; }
    Role role() const { return _role; }
    bool dental() const { return _department == Department::Dental; }
    const QList<Row> &patients() const { return _patients; }
    const QStringList &branchOptions() const { return _branchOptions; }
    const std::optional<QString> &selectedBranch() const { return _selectedBranch; }
    const std::optional<qint64> &lastId() const { return _lastId; }
    const std::optional<QString> &searchText() const { return _searchText; }
    bool hasMore() const { return _hasMore; }
    bool isFetching() const { return _isFetching; }
    bool isLoading() const { return _isLoading; }
    // The last page request failed; the loader row offers a retry instead of asking again.
    bool loadFailed() const { return _loadFailed; }
    // What the page says of the last failed load.
    const QString &failureText() const { return _failureText; }
    // The first page could not be read: the page says so with TRY AGAIN, not an empty list.
    bool firstPageFailed() const { return _loadFailed && _patients.isEmpty(); }
    // An administrator's branch names could not be read: "All" lists on, and
    // the picker offers TRY AGAIN for the single branches.
    bool branchesFailed() const { return _branchesFailed; }
    // Moves at every reset; a page of an older generation is thrown away.
    quint64 generation() const { return _loads.generation(); }
    int requestsMade() const { return _requestsMade; }

    // The search field's text (`searchController`).
    const QString &searchFieldText() const { return _searchField; }
    void setSearchFieldText(const QString &text) { _searchField = text; }

    // getBranches, then the first page.
    QCoro::Task<void> init();
    QCoro::Task<void> getBranches();
    // TRY AGAIN of the picker: reads the branch names again, the list and the
    // choice staying as they are.
    QCoro::Task<void> rereadBranches();
    // Fetches and appends one page; `reset` starts again from the first page,
    // and a page still in flight from before is then discarded when it arrives.
    QCoro::Task<void> loadPatients(bool reset = false);
    // The trimmed search field becomes the search (absent when blank); reloads.
    void searchPatients();
    // A dropdown choice: clears the search and reloads.
    void chooseBranch(const QString &branch);
    // Stores the row's PatientID under `pxID`; returns it.
    QString selectPatient(int index);
    // The row's PatientID as text; empty when the row had none.
    static QString patientId(const Row &row);

    // The plain statement of a page: the patient table alone, scanned newest
    // first. The page statements below give exactly its rows.
    static QString buildQuery(bool dental, bool allBranches, bool hasLastId, bool searching);
    static Params plainParams(const std::optional<QString> &branch, std::optional<qint64> lastId,
                              const std::optional<QString> &search);

    // The statement a page is asked with: candidates from the branch and name
    // index tables (a branch without "/", a search of three characters or
    // more), each confirmed by the plain statement's conditions.
    struct PageQuery {
        QString sql;
        Params params;
    };
    // `branch` absent: all branches.
    static PageQuery pageQuery(bool dental, const std::optional<QString> &branch, std::optional<qint64> lastId,
                               const std::optional<QString> &search);

    static RowTexts rowTexts(const Row &row, bool dental, const QDateTime &at);
    static RowTexts rowTexts(const Row &row, bool dental, const patient_tables::AgeAt &age);

signals:
    void changed();
    void message(const QString &text); // for the message bar

private:
    // The branch a page is limited to; absent: every branch.
    std::optional<QString> branchFilter() const;
    // The statement of the next page: made once for a department, branch,
    // search and first or later page; a later page moves only its lastId.
    PageQuery nextPageQuery() const;
    struct PageKey {
        bool dental = false;
        std::optional<QString> branch;
        bool later = false;
        std::optional<QString> search;
        bool operator==(const PageKey &) const = default;
    };
    mutable std::optional<PageKey> _queryKey;
    mutable PageQuery _query;

    Department _department = Department::Optical;
    Role _role = Role::None;
    QList<Row> _patients;
    QStringList _branchOptions;
    std::optional<QString> _selectedBranch;
    std::optional<qint64> _lastId;
    std::optional<QString> _searchText;
    QString _searchField;
    bool _hasMore = true;
    bool _isFetching = false;
    bool _isLoading = true;
    bool _loadFailed = false;
    QString _failureText;
    bool _branchesRead = false;
    bool _branchesFailed = false;
    LoadGuard _loads{this};
    int _requestsMade = 0;
};

} // namespace velmora
