#pragma once

#include "support/db_fixture.h"
#include "utils/shared_pref/preferences.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// What the patient list and registration tests share.
namespace velmora::test {

// The preference keys a sign-in leaves; a permission list that is absent stays unset.
inline void signIn(const QString &role, const QString &department, std::optional<QStringList> dental = std::nullopt,
                   std::optional<QStringList> optical = std::nullopt) {
    Preferences &store = Preferences::store();
    store.clear();
    store.setText("role", role);
    store.setText("department", department);
    if (dental)
        store.setList("dentalPermissions", *dental);
    if (optical)
        store.setList("opticalPermissions", *optical);
}

// One database of the patient tables for the run (the service keeps its
// connection); each case starts from empty tables.
class PatientTablesFixture : public QObject {
protected:
    // For initTestCase: preferences in a folder of their own, the database and
    // the service pointed at it.
    void openDatabase() {
        qputenv("VELMORA_PREFERENCES_FILE", _prefsDir.filePath("preferences.json").toUtf8());
        _db = std::make_unique<TestDatabase>("patients");
        MySQLService::instance().setSettings(_db->settings());
    }
    TestDatabase &fresh(const QString &) {
        // TRUNCATE fires no trigger: the list's index tables are emptied with their patients.
        _db->admin("TRUNCATE TABLE patientinfo; TRUNCATE TABLE opticalPatientInfo; TRUNCATE TABLE branches;"
                   "TRUNCATE TABLE patientBranches; TRUNCATE TABLE patientTrigrams;"
                   "TRUNCATE TABLE opticalPatientBranches; TRUNCATE TABLE opticalPatientTrigrams;");
        return *_db;
    }

    QTemporaryDir _prefsDir;
    std::unique_ptr<TestDatabase> _db;
};

} // namespace velmora::test
