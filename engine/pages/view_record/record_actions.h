#pragma once

#include "engine/infra/mysql_service.h"
#include "engine/infra/query_result.h"
#include "engine/model/amounts.h"
#include "engine/model/department.h"
#include "engine/model/lens_key.h"
#include "engine/model/sale_text.h"
#include "engine/pages/patient_record.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::record_actions {

// The texts the record's dialogs show, as the users know them (the texts other
// screens show too are in texts/messages.h).
namespace msg {
inline const QString reviewEntries = QStringLiteral("Error, please review your entries.");
inline const QString fillUpBlanks = QStringLiteral("Please fill up all the blanks.");
inline const QString frameNotFound = QStringLiteral("Frame not found");
inline const QString lensNotFound = QStringLiteral("Lens not found.");
inline const QString invalidQuantity = QStringLiteral("Invalid quantity.");
inline const QString notEnoughFrames = QStringLiteral("Not enough frame/s");
inline const QString notEnoughLenses = QStringLiteral("Not enough lenses.");
inline const QString invalidFrameAmount = QStringLiteral("Invalid amount charged");
inline const QString invalidLensAmount = QStringLiteral("Invalid amount charged.");
inline const QString recordDeleted = QStringLiteral("Record deleted.");
inline const QString patientDeleted = QStringLiteral("Patient deleted.");
inline const QString occuredError = QStringLiteral("An error has occured."); // the deletions' own spelling
inline const QString fillInBlanks = QStringLiteral("Please fill in all the blanks.");
inline const QString noChanges = QStringLiteral("No changes made.");
inline const QString invalidEmail = QStringLiteral("Invalid e-mail address.");
inline const QString infoEdited = QStringLiteral("Patient info edited.");
inline const QString typeChanged = QStringLiteral("Patient type changed.");
inline const QString cannotEmptyBranches = QStringLiteral("Cannot empty a patient's branches.");
inline const QString branchAdded = QStringLiteral("Branch successfully added.");
inline const QString branchRemoved = QStringLiteral("Branch successfully removed.");
inline const QString patientExists = QStringLiteral("Patient already exists.");
inline const QString duplicated = QStringLiteral("Successfully duplicated patient's information.");
inline const QString amountOutOfRange = amountRuleText(); // the one amount rule
// The balance column holds as much as an amount column, either way.
inline const QString balanceTooLarge =
    QStringLiteral("The patient's balance would exceed its largest amount, 9,999,999,999.99. Nothing was saved.");
// The same for a deletion: taking the entry's amount back out of the balance.
inline const QString deletionBalanceTooLarge =
    QStringLiteral("The patient's balance would exceed its largest amount, 9,999,999,999.99. Nothing was deleted.");
// A sale's quantity put back into its stock line (`line`: frame "F-77")
// would pass what the line holds.
inline QString restockTooLarge(const QString &line) {
    return QStringLiteral("The stock of %1 would exceed its largest quantity, 2,147,483,647. Nothing was deleted.")
        .arg(line);
}
// Amounts that each keep the amount rule, whose total would not: the sale's
// quantity times its price, an entry's charged minus paid.
inline const QString saleTotalTooLarge =
    QStringLiteral("The total, quantity times price, would pass the largest amount, 9,999,999,999.99.");
inline const QString entryTotalTooLarge =
    QStringLiteral("The total, charged minus paid, would pass the largest amount, 9,999,999,999.99.");
// An entry or sale for a patient deleted at another desk meanwhile.
inline const QString patientGone = QStringLiteral("This patient no longer exists.");
inline const QString saleTextRefused =
    QStringLiteral("\"Buy frame:\" and \"Buy lens:\" are written by the sales only.");
} // namespace msg

// What an action ended with: done, or refused / failed with the text to show.
struct Outcome {
    bool ok = false;
    QString message;            // the success message where the action has one, else the failure's
    bool stale = false;         // the stored values were not those the dialog was filled with
    bool patientGone = false;   // deleted at another desk: the record has nothing left to show
    QString tooLongColumn = {}; // the column whose text the database refused as too long, if any
    static Outcome success(QString text = {}) { return {true, std::move(text)}; }
    // A failure; the text msg::patientGone marks the patient as gone.
    static Outcome failure(QString text) {
        Outcome out{false, std::move(text)};
        out.patientGone = out.message == msg::patientGone;
        return out;
    }
};

// ---------------------------------------------------------------------------
// Treatment entries

struct EntryInput {
    Department department = Department::Dental;
    int patientID = 0;
    bool isAdmin = false;
    QDate day;         // the Date field (administrators date their entries)
    QDateTime now;     // the moment of saving (everybody else)
    QString encoder;   // the user's `name`
    QString procedure; // as typed, at most 255 characters
    QString charged;   // the amount fields' texts
    QString paid;
    QString branch; // empty is none chosen
};
// Validates the entry and writes it with its balance change in one transaction.
// Charged and paid are rounded to cents first and the subtotal is their
// difference, so every row keeps charged - paid = subtotal and the balance
// equals the sum of the rows.
// Refusals: "Error, please review your entries."; an amount (or the
// difference) beyond the columns' range; a procedure holding a sale text.
// Failure of any statement: "Database error. Transaction rolled back."
// (nothing written).
QCoro::Task<Outcome> addEntry(EntryInput input, MySQLService &db = MySQLService::instance());

// ---------------------------------------------------------------------------
// Sales

struct FrameLookup {
    QString type;
    std::optional<Money> price; // absent when the row's price reads as no amount
    std::optional<int> quantity;
};
// The stock row of `frameNumber` at `branch`; absent when there is none.
// Throws DbError.
QCoro::Task<std::optional<FrameLookup>> lookUpFrame(QString frameNumber, QString branch,
                                                    MySQLService &db = MySQLService::instance());

struct FrameSaleInput {
    int patientID = 0;
    QString frameNumber; // as typed, blanks and letter case kept
    QString quantity;    // the Quantity field's text
    // Amount Charged, given only while the shown lookup found this frame number
    // at this branch; otherwise the amount is the quantity times the unit price.
    std::optional<QString> amountCharged;
    bool amountProposed = false; // Amount Charged is the product the dialog filled in, not typed
    QString branch;
    QDate day;
    QString encoder;
};
// The frame sale: stock, entry and balance in one transaction; the stock row is
// read and locked inside it and taken only while it does not go below zero.
QCoro::Task<Outcome> sellFrame(FrameSaleInput input, MySQLService &db = MySQLService::instance());

struct LensLookup {
    QString price;                  // as the database returns it
    std::optional<Money> unitPrice; // `price` read as an amount; absent when it is none
    QString quantity;
    int lensID = 0;
};
QCoro::Task<std::optional<LensLookup>> lookUpLens(LensKey key, QString branch,
                                                  MySQLService &db = MySQLService::instance());

struct LensSaleInput {
    int patientID = 0;
    QString lensType, coating, sphere, cylinder, add; // the five choices
    QString quantity;
    std::optional<QString> amountCharged; // as for frames: only for a lookup of this lens and branch
    bool amountProposed = false;
    QString branch;
    QDate day;
    QString encoder;
};
QCoro::Task<Outcome> sellLens(LensSaleInput input, MySQLService &db = MySQLService::instance());

// ---------------------------------------------------------------------------
// Deletions

// Deletes entry `treatmentID` of the patient as it is stored: its balance
// change is taken back and, in the optical department, a sale is restocked at
// the entry's branch (a quantity below 1 restocks nothing; a stock line that
// is gone takes nothing back, and the deletion still commits).
// "Record deleted." or "An error has occured.".
QCoro::Task<Outcome> deleteEntry(Department department, int patientID, QString treatmentID,
                                 MySQLService &db = MySQLService::instance());
// The tables a patient deletion empties, in order: the patient's row, entries
// and balance, the medical history (dental), then the table of every signed
// form the department offers. The search and branch indexes are the
// triggers' to empty.
QStringList patientTables(Department department);
// "Patient deleted." or "An error has occured.".
QCoro::Task<Outcome> deletePatient(Department department, int patientID, MySQLService &db = MySQLService::instance());

// ---------------------------------------------------------------------------
// Patient info

// The five editable values (the columns the patient description marks as
// edited): as loaded (absent for NULL) and as in the fields.
struct PatientContact {
    SqlText mobile, email, complaint, remarks, package;

    static PatientContact of(const PatientRecord &patient) {
        return {patient.mobile, patient.email, patient.complaint, patient.remarks, patient.package};
    }
    void writeTo(PatientRecord &patient) const {
        patient.mobile = mobile;
        patient.email = email;
        patient.complaint = complaint;
        patient.remarks = remarks;
        patient.package = package;
    }
};
// Validates the fields against the loaded values and saves them when changed.
// Messages in order: "Please fill in all the blanks.", "No changes made." (ok,
// nothing written), "Invalid e-mail address.", then "Patient info edited.".
// A field left as it was loaded is written back as loaded (NULL stays NULL)
// and is not held to the blanks rule. The row must still hold the loaded
// values; otherwise nothing changes and "An error has occurred." is reported.
QCoro::Task<Outcome> savePatientInfo(Department department, int patientID, PatientContact loaded, PatientContact typed,
                                     MySQLService &db = MySQLService::instance());
// When the row no longer holds the loaded values the outcome is `stale` with
// "This patient was changed elsewhere...": the caller reloads them.
QCoro::Task<std::optional<PatientContact>> loadPatientContact(Department department, int patientID,
                                                              MySQLService &db = MySQLService::instance());
// "Ortho" or "Non-Ortho" as stored now; absent when the patient is gone.
QCoro::Task<std::optional<QString>> loadPatientType(int patientID, MySQLService &db = MySQLService::instance());
// Switches a dental patient's type from `shownType` ("Ortho" or "Non-Ortho");
// `stale` when the stored type is no longer the shown one.
QCoro::Task<Outcome> changePatientType(int patientID, QString shownType, MySQLService &db = MySQLService::instance());

// ---------------------------------------------------------------------------
// Branches

QString addedBranchList(const SqlText &branchList, const QString &branch);
// Absent when `branch` is not in the list.
std::optional<QString> removedBranchList(const SqlText &branchList, const QString &branch);
// Writes the patient's new branch list only while the stored list is still
// `loaded`. "Branch successfully added." / "Branch successfully removed.",
// "Cannot empty a patient's branches.", or "An error has occurred.".
QCoro::Task<Outcome> addPatientBranch(Department department, int patientID, SqlText loaded, QString branch,
                                      MySQLService &db = MySQLService::instance());
QCoro::Task<Outcome> removePatientBranch(Department department, int patientID, SqlText loaded, QString branch,
                                         MySQLService &db = MySQLService::instance());

struct PatientBranches {
    SqlText branchText;
    QStringList branches;  // the patient's, in order
    QStringList available; // every branch of the chain not yet the patient's, in table order
};
// Throws DbError.
QCoro::Task<PatientBranches> loadPatientBranches(Department department, int patientID,
                                                 MySQLService &db = MySQLService::instance());
// `all` less the first equal element of each of `taken`.
QStringList availableBranches(QStringList all, const QStringList &taken);

// ---------------------------------------------------------------------------
// Copy to the other department

// Copies the patient into the other department's table unless an equal row is
// there already (absent values compare equal to absent ones and stay NULL).
// The copy takes the name, nickname, sex, birthdate, nationality, address,
// numbers, e-mail, branches and `age` (as the record computed it); the other
// columns start as a new patient's do.
// "Successfully duplicated patient's information.", "Patient already exists."
// or "An error has occurred.".
QCoro::Task<Outcome> copyPatient(Department fromDepartment, PatientRecord patient,
                                 MySQLService &db = MySQLService::instance());

} // namespace velmora::record_actions
