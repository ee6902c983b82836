#pragma once

#include "infra/query_result.h"
#include "model/department.h"
#include "model/role.h"
#include "pages/view_record/record_actions.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace velmora {

// What every dialog of the patient record is given by the record.
struct RecordContext {
    Department department = Department::Dental;
    int patientID = 0;
    QString userName; // the signed-in user's `name` ("null" when missing)
    Role role = Role::None;
    bool isAdmin = false;
    QStringList branchChoices{QStringLiteral("Branch")}; // "Branch", then the patient's branches
    std::function<void()> reload; // starts the record's reload (patient, balance, entries, branches)
};

// The texts of the entry and sale dialogs. They belong to the record, not to a
// dialog: closing a dialog keeps them for its next opening, and they go away
// with the record (the object is a child of the record widget).
class RecordDrafts : public QObject {
public:
    explicit RecordDrafts(QObject *parent) : QObject(parent) {}

    QDate day = QDate::currentDate(); // the Date field, shared by the three dialogs
    QString entryBranch = QStringLiteral("Branch");
    QString procedure, charged, paid;

    QString frameNumber, frameQuantity, frameAmount;
    // The shown frame lookup and what it was made for; changing either clears it.
    std::optional<record_actions::FrameLookup> frameFound;
    bool frameSearched = false;
    QString frameLookupNumber, frameLookupBranch;
    bool frameMissShown = false; // "Frame not found" alternates its colour at each miss

    QString lensType = QStringLiteral("Select"), lensCoating = QStringLiteral("Select"),
            lensSphere = QStringLiteral("Select"), lensCylinder = QStringLiteral("Select"),
            lensAdd = QStringLiteral("Select");
    QString lensQuantity, lensAmount;
    std::optional<record_actions::LensLookup> lensFound;
    bool lensSearched = false;
    std::optional<LensKey> lensLookupKey;
    QString lensLookupBranch;
    bool lensMissShown = false;

    // The frame lookup, when it still belongs to the frame number and branch.
    bool frameLookupCurrent() const {
        return frameSearched && frameLookupNumber == frameNumber && frameLookupBranch == entryBranch;
    }
    bool lensLookupCurrent() const;
    void clearFrameLookup() {
        frameSearched = false;
        frameFound.reset();
    }
    void clearLensLookup() {
        lensSearched = false;
        lensFound.reset();
    }
};

// The drafts of `record`, made at first use.
RecordDrafts *draftsOf(QWidget *record);

// Keeps `field` to the amount filter after every edit, typed or pasted.
void installAmountFilter(QLineEdit *field, bool isAdmin);

// The values the patient info dialog shows: the patient as loaded (NULL kept
// absent) and what the record made of it.
struct PatientInfoValues {
    PatientRecord patient;
    QString birthdate; // as shown ("yMMMd")
    QString ageText;
    std::optional<int> age; // computed from the birthdate; what a copy takes
    QString type;           // dental: "Ortho" or "Non-Ortho"; optical: ""
};

// The dialogs. Each shows itself over `record` and returns at once.
void showAddRecordDialog(QWidget *record, RecordContext context);
void showFrameSaleDialog(QWidget *record, RecordContext context);
void showLensSaleDialog(QWidget *record, RecordContext context);
void showDeleteEntryDialog(QWidget *record, RecordContext context, QString treatmentID);
void showDeletePatientDialog(QWidget *record, RecordContext context);
void showPatientInfoDialog(QWidget *record, RecordContext context, PatientInfoValues values);
void showPatientBranchesDialog(QWidget *record, RecordContext context, QString pxName);
void showCopyPatientDialog(QWidget *record, RecordContext context, PatientRecord copy);

// Fills the record's dialog hooks (RecordHooks) with the dialogs above, taking
// their inputs from the record's state. Called once at start-up.
void registerRecordActionDialogs();

} // namespace velmora
