#pragma once

#include "tests/support/db_fixture.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QObject>
#include <memory>

// What the patient list and registration tests share.
namespace velmora::test {

// One database of the patient tables for the run (the service keeps its
// connection); each case starts from empty tables.
class PatientTablesFixture : public QObject {
protected:
    // For initTestCase: the database and the service pointed at it.
    void openDatabase() { _db = useTestDatabase("patients"); }
    TestDatabase &fresh(const QString &) {
        // TRUNCATE fires no trigger: the list's index tables are emptied with their patients.
        _db->admin("TRUNCATE TABLE patientinfo; TRUNCATE TABLE opticalPatientInfo; TRUNCATE TABLE branches;"
                   "TRUNCATE TABLE patientBranches; TRUNCATE TABLE patientTrigrams; TRUNCATE TABLE patientShortPieces;"
                   "TRUNCATE TABLE opticalPatientBranches; TRUNCATE TABLE opticalPatientTrigrams;"
                   "TRUNCATE TABLE opticalPatientShortPieces;");
        return *_db;
    }

    PreferencesSandbox _prefs;
    std::unique_ptr<TestDatabase> _db;
};

} // namespace velmora::test
