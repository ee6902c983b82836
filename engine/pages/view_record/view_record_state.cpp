/*
 * Holds the patient record screen's data and loads it from the department's tables.
 * getPatientRecord takes a ticket from a LoadGuard and lets loadRecord read the patient row,
 * balance and entries in one readTogether call. It turns any failure into a user-facing text:
 * failureText while the first load is still pending, the failed signal afterwards. loadRecord
 * builds everything in a LoadedRecord and writes the public fields only while its ticket is still
 * valid. firstInit runs the record load and, only when it succeeds, getBranches, which guards its
 * own loads the same way.
 */
#include "engine/pages/view_record/view_record_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/pages/view_record/record_actions.h"
#include "engine/texts/messages.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QLocale>
#include <QPointer>

namespace velmora {

namespace {

// When no selected-patient store is set the general store is read; accountStore falls back the
// same way for the account.
Preferences &selectedStore() { return SelectedPatient::selected ? *SelectedPatient::selected : Preferences::store(); }
Preferences &accountStore() { return AccInfo::acc ? *AccInfo::acc : Preferences::store(); }

// "yMMMd" as the screens write it: "Jan 5, 2026".
QString yMMMd(const QDate &date) {
    // A fixed English (US) locale keeps month names independent of the system's language; "d"
    // gives the day without a leading zero.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM d, yyyy"));
}

// Everything one load reads, filled before any state field is written.
struct LoadedRecord {
    PatientRecord patient;
    std::optional<QDate> birth;
    int age = 0;
    QString balance;
    QList<RecordEntry> entries;
};

// A patient row that is not there: deleted at another desk since the list
// that opened the record was loaded.
struct PatientGone : std::exception {
    const char *what() const noexcept override { return "no patient with this identifier"; }
};

} // namespace

ViewRecordState::ViewRecordState(std::optional<QString> department, QObject *parent)
    : QObject(parent), pxIDText(selectedStore().text(QStringLiteral("pxID"))), screenDepartment(std::move(department)),
      _drafts(new RecordDrafts(this)) {
    role = roleFromText(accountStore().textOrNull(QStringLiteral("role")));
    isAdmin = role == Role::Admin;
}

QCoro::Task<void> ViewRecordState::firstInit() {
    QPointer<ViewRecordState> self(this);
    const bool loaded = co_await getPatientRecord();
    if (!self || !loaded)
        co_return;
    // Runs after the record because branchChoices is built from the loaded pxBranches.
    co_await getBranches();
}

QCoro::Task<bool> ViewRecordState::getPatientRecord() {
    QPointer<ViewRecordState> self(this);
    // A newer begin() invalidates this ticket, which is how an overlapping reload wins.
    const LoadGuard::Ticket ticket = _recordLoads.begin();
    // Decided only once; later reloads keep the department even if the stored text changes.
    if (!_departmentKnown) {
        // The stored text as the registry reads it: "Dental", or else the optical clinic.
        department =
            departmentOrOptical(screenDepartment.value_or(accountStore().textOrNull(QStringLiteral("department"))));
        _departmentKnown = true;
    }
    QString failure;
    bool ok = false;
    // The generic text unless a caught error gives a better one.
    QString told = messages::genericError();
    try {
        ok = co_await loadRecord(ticket);
    } catch (const PatientGone &e) {
        failure = QString::fromUtf8(e.what());
        told = record_actions::msg::patientGone;
    } catch (const DbError &e) {
        failure = e.message();
        told = readFailureText(e, told);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    if (!ticket)
        co_return true; // a newer reload is in charge and shows its own outcome
    if (ok)
        co_return true;
    qCWarning(logs::record, "the patient record could not be loaded: %s", qPrintable(failure));
    // Still loading means no load has succeeded yet, so the whole screen shows the failure;
    // otherwise the shown values stay and only a message is sent.
    if (isLoading) {
        isLoading = false;
        loadFailed = true;
        failureText = told;
        emit changed();
    } else {
        emit failed(told);
    }
    co_return false;
}

// Reads everything into a copy first; the copy becomes the state's only if no
// newer reload started meanwhile, so overlapping reloads never mix their rows.
QCoro::Task<bool> ViewRecordState::loadRecord(LoadGuard::Ticket ticket) {
    if (!pxIDText)
        throw DbError(QStringLiteral("no patient chosen"));
    bool numeric = false;
    // " 42 " reads as 42; "42a" or an empty text fails and is reported as a DbError.
    const int id = pxIDText->trimmed().toInt(&numeric);
    if (!numeric)
        throw DbError(QStringLiteral("the patient identifier is not a number: ") + *pxIDText);
    // Set before the read, so it holds the new id even when the load then fails.
    pxID = id;
    const DepartmentTables &t = tablesOf(department);
    const Department dept = department;
    const Params params{{QStringLiteral("id"), id}};

    // The three reads are one moment of the database: a balance that another
    // desk changes meanwhile never stands beside rows of another moment.
    // Entries of one day (administrators date them without a time) keep the
    // order in which they were made.
    const QList<QueryResult> read = co_await MySQLService::instance().readTogether(
        {{QStringLiteral("SELECT * FROM %1 WHERE PatientID = :id;").arg(t.patients), params},
         {QStringLiteral("SELECT * FROM %1 WHERE PatientID = :id;").arg(t.balances), params},
         {QStringLiteral("SELECT * FROM %1 WHERE PatientID = :id ORDER BY treatmentdate DESC, TreatmentID DESC;")
              .arg(t.entries),
          params}});
    // Checked right after the await, before any parsing, so a superseded load writes nothing.
    if (!ticket)
        co_return false;
    const QueryResult &patientRow = read.at(0);
    if (patientRow.isEmpty())
        throw PatientGone();
    LoadedRecord r;
    r.patient = PatientRecord::fromRow(patientRow.first(), dept);
    r.patient.patientID = id;
    if (const SqlText &birth = r.patient.birthdate) {
        const QDate date = QDate::fromString(*birth, QStringLiteral("yyyy-MM-dd"));
        const std::optional<int> age = patient_tables::ageFromBirthdate(*birth, patient_tables::now());
        // Both the date and the age must read; otherwise the whole load fails rather than showing
        // a partial birthdate.
        if (!date.isValid() || !age)
            throw DbError(QStringLiteral("unreadable birthdate: ") + *birth);
        r.birth = date;
        r.age = *age;
    }

    const QueryResult &balance = read.at(1);
    if (!balance.isEmpty())
        r.balance = balance.first().value(QStringLiteral("balance")).value_or(QString());
    // "None" both when there is no balance row and when its value is NULL or empty.
    if (r.balance.isEmpty())
        r.balance = QStringLiteral("None");

    const QueryResult &rows = read.at(2);
    for (const QueryRow &row : rows.rows) {
        RecordEntry e;
        e.treatmentID = row.value(QStringLiteral("TreatmentID"));
        e.treatmentdate = row.value(QStringLiteral("treatmentdate"));
        // The entry's encoder column differs by department.
        e.encoder = row.value(dept == Department::Dental ? QStringLiteral("dentist") : QStringLiteral("optometrist"));
        e.proce = row.value(QStringLiteral("proce"));
        e.amountcharged = row.value(QStringLiteral("amountcharged"));
        e.amountpaid = row.value(QStringLiteral("amountpaid"));
        e.subtotaltobal = row.value(QStringLiteral("subtotaltobal"));
        e.branch = row.value(QStringLiteral("branch"));
        // The full row is kept for screens that need columns beyond the named ones.
        e.columns = row.toMap();
        r.entries.append(std::move(e));
    }

    // The newest load: its copy becomes the state.
    rawbdate = r.birth;
    pxBirthdate = r.birth ? yMMMd(*r.birth) : QString();
    pxAgeText = r.birth ? QString::number(r.age) : QString();
    pxBranches = patient_tables::splitBranchList(r.patient.branchText.value_or(QString()));
    if (dept == Department::Dental)
        pxType = r.patient.ortho == QStringLiteral("O") ? QStringLiteral("Ortho") : QStringLiteral("Non-Ortho");
    else
        pxType.clear();
    patient = std::move(r.patient);
    balanceText = r.balance;
    entries = std::move(r.entries);
    isLoading = false;
    loadFailed = false;
    // The dialogs' busy flags are cleared here together with the rebuild.
    emit changed();
    co_return true;
}

QCoro::Task<bool> ViewRecordState::getBranches() {
    QPointer<ViewRecordState> self(this);
    const LoadGuard::Ticket ticket = _branchLoads.begin();
    QStringList names;
    try {
        const QueryResult rows = co_await MySQLService::instance().execute(QStringLiteral("SELECT * FROM branches;"));
        for (const QueryRow &row : rows.rows)
            if (const SqlText &name = row.value(QStringLiteral("branch")))
                names << *name;
    } catch (const std::exception &e) {
        // A superseded load stays silent even when it fails.
        if (ticket) {
            qCWarning(logs::record, "the branches could not be loaded: %s", e.what());
            emit failed(readFailureText(e, messages::genericError()));
        }
        co_return false;
    }
    if (!self)
        co_return false;
    if (!ticket)
        co_return true;
    allBranches = names;
    // The choices are the no-branch choice followed by the patient's own branches, not by
    // allBranches.
    branchChoices = QStringList{kNoBranchChoice} + pxBranches;
    emit changed();
    co_return true;
}

void ViewRecordState::selectEntry(int row) {
    // An index out of range is ignored and the previous selection stays.
    if (row < 0 || row >= entries.size())
        return;
    const RecordEntry &e = entries.at(row);
    selProce = e.proce.value_or(QString());
    selTreatmentID = e.treatmentID.value_or(QString());
    selSubtotal = e.subtotaltobal.value_or(QString());
    // Kept as SqlText so an absent branch stays NULL when passed through param().
    selEntryBranch = e.branch;
}

} // namespace velmora
