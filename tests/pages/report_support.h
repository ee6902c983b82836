#pragma once
// What the tests of the report pages share: one database for the program and
// seeding of branches, patients, entries and expenses.

#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QStringList>
#include <QtTest>
#include <memory>

namespace velmora::test {

class ReportFixture {
public:
    void open(const QString &tag) { _db = useTestDatabase(tag); }
    void close() { _db.reset(); }
    TestDatabase &db() { return *_db; }

    void emptyTables() {
        _db->admin("TRUNCATE TABLE branches; TRUNCATE TABLE patientinfo; TRUNCATE TABLE opticalPatientInfo;"
                   "TRUNCATE TABLE TreatmentRecord; TRUNCATE TABLE opticalTreatmentRecord; TRUNCATE TABLE expenses;");
    }
    void branches(const QStringList &names) {
        for (const QString &n : names)
            _db->admin("INSERT INTO branches (branch) VALUES (" + sqlText(n) + ")");
    }
    // A patient of the department; returns its PatientID.
    int patient(bool dental, const QString &name, const QString &branchList, const QString &birthdate = "1990-05-01",
                const QString &ortho = "O", const QString &sex = "Female") {
        const QString bd = birthdate.isEmpty() ? QStringLiteral("NULL") : sqlText(birthdate);
        if (dental)
            _db->admin(QStringLiteral(
                           "INSERT INTO patientinfo (name, sex, birthdate, ortho, branch) VALUES (%1, %2, %3, %4, %5)")
                           .arg(sqlText(name), sqlText(sex), bd, ortho.isNull() ? "NULL" : sqlText(ortho),
                                sqlText(branchList)));
        else
            _db->admin(
                QStringLiteral("INSERT INTO opticalPatientInfo (name, sex, birthdate, branch) VALUES (%1, %2, %3, %4)")
                    .arg(sqlText(name), sqlText(sex), bd, sqlText(branchList)));
        return _db
            ->adminValue(dental ? "SELECT MAX(PatientID) FROM patientinfo"
                                : "SELECT MAX(PatientID) FROM opticalPatientInfo")
            .toInt();
    }
    // An entry; `when` is SQL text (a quoted literal or an expression), `paid` "NULL" or a number.
    void entry(bool dental, int patientId, const QString &when, const QString &paid, const QString &branch) {
        _db->admin(QStringLiteral("INSERT INTO %1 (treatmentdate, amountcharged, amountpaid, PatientID, branch) "
                                  "VALUES (%2, 0, %3, %4, %5)")
                       .arg(dental ? "TreatmentRecord" : "opticalTreatmentRecord", when, paid)
                       .arg(patientId)
                       .arg(sqlText(branch)));
    }
    void expense(const QString &date, const QString &amount, const QString &branch, const QString &purpose = "Rent",
                 const QString &by = "Ana") {
        _db->admin(QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) "
                                  "VALUES (%1, %2, %3, %4, %5)")
                       .arg(sqlText(date), sqlText(purpose), amount, sqlText(by), sqlText(branch)));
    }
    // The table is out of reach (statements on it fail with a server error)
    // until `restore`.
    void hide(const QString &table) { _db->admin("RENAME TABLE " + table + " TO " + table + "_away"); }
    void restore(const QString &table) { _db->admin("RENAME TABLE " + table + "_away TO " + table); }

private:
    PreferencesSandbox _prefs;
    std::unique_ptr<TestDatabase> _db;
};

} // namespace velmora::test
