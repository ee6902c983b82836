#pragma once

#include "engine/infra/query_result.h"
#include "engine/model/branch_name.h"
#include "engine/model/department.h"
#include "engine/model/role.h"
#include "engine/pages/patient_record.h"
#include "engine/pages/view_record/record_drafts.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace velmora {

// One treatment entry as the record lists it. Every value may be absent (NULL).
struct RecordEntry {
    SqlText treatmentID;
    SqlText treatmentdate;
    SqlText encoder; // dentist or optometrist
    SqlText proce;
    SqlText amountcharged;
    SqlText amountpaid;
    SqlText subtotaltobal;
    SqlText branch;
    QList<QPair<QString, SqlText>> columns; // the row as received, column name to value
};

// The patient record's shared state: the patient's values, branches, entries and
// balance, loaded from the department's tables, and the reload that every dialog
// of the record calls after a change it committed.
class ViewRecordState : public QObject {
    Q_OBJECT
public:
    // Reads `pxID` and `role` from the preferences store. `screenDepartment` is
    // the department the record was opened with, if any.
    explicit ViewRecordState(std::optional<QString> screenDepartment, QObject *parent = nullptr);

    // Patient record first, then the branches.
    QCoro::Task<void> firstInit();
    // Loads the patient row, the balance and the entries. Only the newest of
    // overlapping reloads keeps its rows. False when it failed (the values
    // shown before stay; the failure is reported through `failed`).
    QCoro::Task<bool> getPatientRecord();
    // Refreshes `allBranches` and `branchChoices`.
    QCoro::Task<bool> getBranches();

    // The entry at `row` of `entries` becomes the chosen one (sel* fields).
    void selectEntry(int row);

    bool isDental() const { return department == Department::Dental; }

    // A value as the screens show it: absent reads as "null".
    static QString shown(const SqlText &value) { return value.value_or(QStringLiteral("null")); }
    // A value as a statement parameter: absent stays NULL.
    static QVariant param(const SqlText &value) { return value ? QVariant(*value) : QVariant(); }

    // Read when the state is made.
    std::optional<QString> pxIDText;
    std::optional<QString> screenDepartment;
    Role role = Role::None;
    bool isAdmin = false;

    // Set by the loads.
    int pxID = 0;
    Department department = Department::Dental; // fixed at the first load
    bool isLoading = true;
    bool loadFailed = false; // the first load failed: nothing to show
    QString failureText;     // what the failed first load says
    PatientRecord patient;   // the patient's row as loaded
    std::optional<QDate> rawbdate;
    QString pxBirthdate; // "yMMMd"
    QString pxAgeText;
    QStringList pxBranches;
    QString pxType; // dental: "Ortho" or "Non-Ortho"; optical: ""
    QString balanceText;
    QList<RecordEntry> entries; // newest first
    QStringList allBranches;
    QStringList branchChoices{kNoBranchChoice};

    // The entry an administrator long-pressed.
    QString selProce, selTreatmentID, selSubtotal;
    SqlText selEntryBranch;

    // The action button is unfolded.
    bool isDialOpen = false;

    // The texts of the record's entry and sale dialogs, kept from one opening
    // to the next.
    RecordDrafts *drafts() const { return _drafts; }

signals:
    void changed();                      // rebuild
    void failed(const QString &message); // a reload failed after the first load

private:
    QCoro::Task<bool> loadRecord(LoadGuard::Ticket ticket);
    RecordDrafts *_drafts = nullptr;
    bool _departmentKnown = false;
    LoadGuard _recordLoads{this};
    LoadGuard _branchLoads{this};
};

} // namespace velmora
