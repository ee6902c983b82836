#pragma once
// What the tests of the report pages share: one database for the program,
// seeding of branches, patients, entries and expenses, and waiting for a state.

#include "infra/mysql_service.h"
#include "support/db_fixture.h"
#include "support/patient_registry.h"
#include "utils/shared_pref/preferences.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace velmora::test {

inline QString quoted(const QString &s) { return QStringLiteral("'") + QString(s).replace("'", "''") + "'"; }

class ReportFixture {
public:
    void open(const QString &tag) {
        qputenv("VELMORA_PREFERENCES_FILE", _prefs.filePath("preferences.json").toUtf8());
        Preferences::store().reload();
        _db = std::make_unique<TestDatabase>(tag);
        MySQLService::instance().setSettings(_db->settings());
    }
    void close() { _db.reset(); }
    TestDatabase &db() { return *_db; }

    void emptyTables() {
        _db->admin("TRUNCATE TABLE branches; TRUNCATE TABLE patientinfo; TRUNCATE TABLE opticalPatientInfo;"
                   "TRUNCATE TABLE TreatmentRecord; TRUNCATE TABLE opticalTreatmentRecord; TRUNCATE TABLE expenses;");
    }
    void branches(const QStringList &names) {
        for (const QString &n : names)
            _db->admin("INSERT INTO branches (branch) VALUES (" + quoted(n) + ")");
    }
    // A patient of the department; returns its PatientID.
    int patient(bool dental, const QString &name, const QString &branchList, const QString &birthdate = "1990-05-01",
                const QString &ortho = "O", const QString &sex = "Female") {
        const QString bd = birthdate.isEmpty() ? QStringLiteral("NULL") : quoted(birthdate);
        if (dental)
            _db->admin(QStringLiteral("INSERT INTO patientinfo (name, sex, birthdate, ortho, branch) VALUES (%1, %2, %3, %4, %5)")
                           .arg(quoted(name), quoted(sex), bd, ortho.isNull() ? "NULL" : quoted(ortho), quoted(branchList)));
        else
            _db->admin(QStringLiteral("INSERT INTO opticalPatientInfo (name, sex, birthdate, branch) VALUES (%1, %2, %3, %4)")
                           .arg(quoted(name), quoted(sex), bd, quoted(branchList)));
        return _db->adminValue(dental ? "SELECT MAX(PatientID) FROM patientinfo"
                                      : "SELECT MAX(PatientID) FROM opticalPatientInfo")
            .toInt();
    }
    // An entry; `when` is SQL text (a quoted literal or an expression), `paid` "NULL" or a number.
    void entry(bool dental, int patientId, const QString &when, const QString &paid, const QString &branch) {
        _db->admin(QStringLiteral("INSERT INTO %1 (treatmentdate, amountcharged, amountpaid, PatientID, branch) "
                                  "VALUES (%2, 0, %3, %4, %5)")
                       .arg(dental ? "TreatmentRecord" : "opticalTreatmentRecord", when, paid)
                       .arg(patientId)
                       .arg(quoted(branch)));
    }
    void expense(const QString &date, const QString &amount, const QString &branch, const QString &purpose = "Rent",
                 const QString &by = "Ana") {
        _db->admin(QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) "
                                  "VALUES (%1, %2, %3, %4, %5)")
                       .arg(quoted(date), quoted(purpose), amount, quoted(by), quoted(branch)));
    }
    // The table is out of reach (statements on it fail with a server error)
    // until `restore`.
    void hide(const QString &table) { _db->admin("RENAME TABLE " + table + " TO " + table + "_away"); }
    void restore(const QString &table) { _db->admin("RENAME TABLE " + table + "_away TO " + table); }

private:
    QTemporaryDir _prefs;
    std::unique_ptr<TestDatabase> _db;
};

// Spins the event loop until `done` holds; false after `limitMs`.
inline bool waitFor(const std::function<bool()> &done, int limitMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The open top-level dialogs named `name`.
inline QList<QDialog *> openDialogs(const QString &name) {
    QList<QDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == name)
            out << d;
    return out;
}

inline void closeAllDialogs() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace velmora::test
