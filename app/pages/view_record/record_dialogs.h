#pragma once

#include "engine/infra/query_result.h"
#include "engine/model/branch_name.h"
#include "engine/model/department.h"
#include "engine/model/role.h"
#include "engine/pages/view_record/record_actions.h"
#include "engine/pages/view_record/record_drafts.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace velmora {

class ViewRecord;
class ViewRecordState;

// What every dialog of the patient record is given by the record.
struct RecordContext {
    Department department = Department::Dental;
    int patientID = 0;
    QString userName; // the signed-in user's `name` ("null" when missing)
    Role role = Role::None;
    bool isAdmin = false;
    QStringList branchChoices{kNoBranchChoice}; // the placeholder, then the patient's branches
    QPointer<RecordDrafts> drafts;              // the record's, kept from one dialog to the next
    std::function<void()> reload;               // starts the record's reload (patient, balance, entries, branches)
};

// The values the patient info dialog shows: the patient as loaded (NULL kept
// absent) and what the record made of it.
struct PatientInfoValues {
    PatientRecord patient;
    QString birthdate; // as shown ("yMMMd")
    QString ageText;
    std::optional<int> age; // computed from the birthdate; what a copy takes
    QString type;           // dental: "Ortho" or "Non-Ortho"; optical: ""
};

// The patient was deleted at another desk: the record goes, the patient list
// shows, and `text` says why.
void leaveGonePatient(const QString &text);

// The dialogs. Each shows itself over `record` and returns at once.
void showAddRecordDialog(QWidget *record, RecordContext context);
void showFrameSaleDialog(QWidget *record, RecordContext context);
void showLensSaleDialog(QWidget *record, RecordContext context);
void showDeleteEntryDialog(QWidget *record, RecordContext context, QString treatmentID);
void showDeletePatientDialog(QWidget *record, RecordContext context);
void showPatientInfoDialog(QWidget *record, RecordContext context, PatientInfoValues values);
void showPatientBranchesDialog(QWidget *record, RecordContext context, QString pxName);
void showCopyPatientDialog(QWidget *record, RecordContext context, PatientRecord copy);

// What the dialogs above take from the record as loaded.
RecordContext recordContextOf(ViewRecord &record);
PatientInfoValues patientInfoOf(const ViewRecordState &state);

} // namespace velmora
