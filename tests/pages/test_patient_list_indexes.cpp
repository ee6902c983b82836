// The patient list's branch and name-piece tables, kept by
// the schema's triggers, against the real server.
#include "app/pages/all_patients.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/patient_tables.h"
#include "tests/support/patient_registry.h"

#include <QTest>

using namespace velmora;
using velmora::test::await;
using velmora::test::sqlText;
using velmora::test::TestDatabase;

namespace {

struct IndexTables {
    QString patients, branches, trigrams, shortPieces;
};
const IndexTables kDental{"patientinfo", "patientBranches", "patientTrigrams", "patientShortPieces"};
const IndexTables kOptical{"opticalPatientInfo", "opticalPatientBranches", "opticalPatientTrigrams",
                           "opticalPatientShortPieces"};

QString leftChars(const QString &text, int n) {
    const QList<uint> chars = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()),
                             std::min<qsizetype>(n, chars.size()));
}

// What the index tables must hold, worked out here from the patient rows: every
// three-character piece of each name, every one- and two-character piece, and
// every name of each BranchList (its first 255 characters). Compared on the server under the tables' collation,
// both ways, so a missing row and a left-over row both show.
QString indexDifferences(const TestDatabase &db, const IndexTables &d) {
    db.admin("DROP TABLE IF EXISTS expected_pieces;"
             "CREATE TABLE expected_pieces (kind CHAR(1) NOT NULL, PatientID INT UNSIGNED NOT NULL,"
             " piece VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci NOT NULL)");
    QStringList values;
    for (const auto &row : db.admin(QString("SELECT PatientID, name, branch FROM %1").arg(d.patients))) {
        const QString id = *row.at(0);
        const QList<uint> name = row.at(1)->toUcs4();
        for (qsizetype i = 0; i < name.size(); ++i)
            for (qsizetype n = 1; n <= 3 && i + n <= name.size(); ++n)
                values << QString("('%1',%2,%3)")
                              .arg(n == 3 ? "t" : "s", id,
                                   sqlText(
                                       QString::fromUcs4(reinterpret_cast<const char32_t *>(name.constData() + i), n)));
        if (row.at(2))
            for (const QString &b : row.at(2)->split('/'))
                values << QString("('b',%1,%2)").arg(id, sqlText(leftChars(b, 255)));
    }
    if (!values.isEmpty())
        db.admin("INSERT INTO expected_pieces VALUES " + values.join(','));
    const QString q =
        QString("SELECT CONCAT("
                " (SELECT COUNT(*) FROM %1 t WHERE NOT EXISTS (SELECT 1 FROM expected_pieces e"
                "   WHERE e.kind = 't' AND e.PatientID = t.PatientID AND e.piece = t.tri)), ' extra pieces, ',"
                " (SELECT COUNT(*) FROM expected_pieces e WHERE e.kind = 't' AND NOT EXISTS (SELECT 1 FROM %1 t"
                "   WHERE e.PatientID = t.PatientID AND e.piece = t.tri)), ' missing pieces, ',"
                " (SELECT COUNT(*) FROM %2 b WHERE NOT EXISTS (SELECT 1 FROM expected_pieces e"
                "   WHERE e.kind = 'b' AND e.PatientID = b.PatientID AND e.piece = b.branch)), ' extra branches, ',"
                " (SELECT COUNT(*) FROM expected_pieces e WHERE e.kind = 'b' AND NOT EXISTS (SELECT 1 FROM %2 b"
                "   WHERE e.PatientID = b.PatientID AND e.piece = b.branch)), ' missing branches, ',"
                " (SELECT COUNT(*) FROM %3 s WHERE NOT EXISTS (SELECT 1 FROM expected_pieces e"
                "   WHERE e.kind = 's' AND e.PatientID = s.PatientID AND e.piece = s.piece)), ' extra short pieces, ',"
                " (SELECT COUNT(*) FROM expected_pieces e WHERE e.kind = 's' AND NOT EXISTS (SELECT 1 FROM %3 s"
                "   WHERE e.PatientID = s.PatientID AND e.piece = s.piece)), ' missing short pieces')")
            .arg(d.trigrams, d.branches, d.shortPieces);
    return db.adminValue(q);
}

const QString kExact = "0 extra pieces, 0 missing pieces, 0 extra branches, 0 missing branches, 0 extra short "
                       "pieces, 0 missing short pieces";

// Every page of a list, as key lists, asked with `pageQuery` or with the plain statement.
QStringList allPages(bool dental, const std::optional<QString> &branch, const std::optional<QString> &search,
                     bool plain) {
    QStringList ids;
    std::optional<qint64> lastId;
    for (int guard = 0; guard < 100; ++guard) {
        QString sql;
        Params params;
        if (plain) {
            sql = AllPatientsState::buildQuery(dental, !branch, lastId.has_value(), search.has_value());
            params = AllPatientsState::plainParams(branch, lastId, search);
        } else {
            const auto q = AllPatientsState::pageQuery(dental, branch, lastId, search);
            sql = q.sql;
            params = q.params;
        }
        const QueryResult r = await(MySQLService::instance().execute(sql, params));
        if (r.rows.empty())
            break;
        for (const QueryRow &row : r.rows)
            ids << *row.value("PatientID");
        lastId = r.rows.back().value("PatientID")->toLongLong();
    }
    return ids;
}

} // namespace

class TestPatientListIndexes : public test::PatientTablesFixture {
    Q_OBJECT

private slots:
    void initTestCase() { openDatabase(); }
    void cleanupTestCase() { _db.reset(); }

    // Registration, the info and type edits, the branch editor, the copy to the
    // other department and deletion, as the program sends them, then writes of
    // other clients: several rows at once, names and keys changed, REPLACE,
    // INSERT ... ON DUPLICATE KEY UPDATE. The tables match after each step.
    void tablesFollowEveryWrite_data() {
        QTest::addColumn<bool>("dental");
        QTest::newRow("dental") << true;
        QTest::newRow("optical") << false;
    }
    void tablesFollowEveryWrite() {
        QFETCH(bool, dental);
        TestDatabase &db = fresh("writes");
        const IndexTables &d = dental ? kDental : kOptical;
        const IndexTables &other = dental ? kOptical : kDental;
        MySQLService &service = MySQLService::instance();
        const QString longName = QString(120, 'a') + "Santos" + QString(129, 'b'); // 255 characters
        const QString longBranch = QString(300, 'N') + "/Main";

        const QStringList steps{
            // registration, one row at a time
            "INSERT INTO %1 (name, nickname, birthdate, branch) VALUES ('Ana Santos', 'A', '2000-01-01', 'Main')",
            "INSERT INTO %1 (name, nickname, birthdate, branch) VALUES ('SANTOS sántos', 'S', '2000-01-01', 'North')",
            "INSERT INTO %1 (name, branch) VALUES ('Zoë \xF0\x9F\xA6\xB7 Ng', 'Main/main/MAIN ')",
            "INSERT INTO %1 (name, branch) VALUES ('Al', NULL), ('Bo', ''), ('abc ', 'A//B'), ('x', '/')",
            "INSERT INTO %1 (name, branch) VALUES (" + sqlText(longName) + ", " + sqlText(longBranch) + ")",
            // info and type edits: the name and branches stay
            "UPDATE %1 SET mobilenumber = '0917', emailaddress = 'a@b.c', remarks = 'r' WHERE PatientID = 1",
            // the branch editor: a name added, then one removed
            "UPDATE %1 SET branch = CONCAT(branch, '/North Hills') WHERE PatientID = 1",
            "UPDATE %1 SET branch = 'North Hills' WHERE PatientID = 1",
            "UPDATE %1 SET branch = NULL WHERE PatientID = 2",
            "UPDATE %1 SET branch = 'Cebu' WHERE PatientID = 2",
            // a copy from the other department
            "INSERT INTO %1 (name, nickname, branch) SELECT name, nickname, branch FROM %2",
            // other clients
            "UPDATE %1 SET name = CONCAT(name, ' Jr') WHERE PatientID <= 3",
            "UPDATE %1 SET name = 'ana santos jr' WHERE PatientID = 1", // equal under the collation, not in bytes
            "UPDATE %1 SET PatientID = PatientID + 1000 WHERE PatientID = 4",
            "REPLACE INTO %1 (PatientID, name, branch) VALUES (2, 'Pedro Cruz', 'South')",
            "INSERT INTO %1 (PatientID, name, branch) VALUES (3, 'x', 'y') "
            "ON DUPLICATE KEY UPDATE name = 'Rosa Reyes', branch = 'East/West'",
            // deletion, one patient and then several
            "DELETE FROM %1 WHERE PatientID = 1",
            "DELETE FROM %1 WHERE PatientID > 5",
        };
        // The other department has a few rows for the copy.
        db.admin(QString("INSERT INTO %1 (name, nickname, branch) VALUES ('Copied Person', 'c', 'Main/Cebu'),"
                         " ('Peña José', 'p', 'North')")
                     .arg(other.patients));
        for (int i = 0; i < steps.size(); ++i) {
            const QString sql = steps.at(i).arg(d.patients, other.patients);
            // The program's own statements go through the service as its account; the rest as another client.
            if (i <= 10)
                await(service.execute(sql));
            else
                db.admin(sql);
            QCOMPARE(indexDifferences(db, d), kExact);
        }
        // The program's deletion: a transaction over the department's tables.
        await(service.execute(QString("INSERT INTO %1 (name, branch) VALUES ('Last One', 'Main')").arg(d.patients)));
        await(service.transaction([&d](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.execute(QString("DELETE FROM %1 WHERE name = :n").arg(d.patients), {{"n", "Last One"}});
        }));
        QCOMPARE(indexDifferences(db, d), kExact);
        QCOMPARE(db.adminValue(QString("SELECT COUNT(*) FROM %1 WHERE PatientID NOT IN (SELECT PatientID FROM %2)")
                                   .arg(d.trigrams, d.patients)),
                 QString("0"));
    }

    // Searches and branch choices give the rows, in the order and paging, that
    // the plain statements over the patient table alone give.
    void sameRowsAsThePlainStatements() {
        TestDatabase &db = fresh("samerows");
        QStringList rows;
        for (int i = 1; i <= 70; ++i) // more than a page of one common name
            rows << QString("('Maria Santos %1', %2)").arg(i).arg(sqlText(i % 2 ? "North" : "North Hills/Main"));
        for (const auto &[name, branch] :
             std::initializer_list<std::pair<QString, QString>>{{"José Peña", "Northside"},
                                                                {"Jose Pena", "North"},
                                                                {"JOSÉ PEÑA", "Main/Northside"},
                                                                {"Antonio Reyes", "Nor"},
                                                                {"100% Cotton", "50%"},
                                                                {"100 Percent", "500"},
                                                                {"a_b", "A_B"},
                                                                {"axb", "AxB"},
                                                                {"O'Brien", "A/B"},
                                                                {"Zoë \xF0\x9F\xA6\xB7 Ng", "Main"},
                                                                {"Al", "North"},
                                                                {"Lee ", "Main "}})
            rows << QString("(%1, %2)").arg(sqlText(name), sqlText(branch));
        for (const QString &table : {kDental.patients, kOptical.patients})
            db.admin(QString("INSERT INTO %1 (name, branch) VALUES %2").arg(table, rows.join(',')));

        const QList<std::optional<QString>> branches{std::nullopt, "North", "north hills", "Nor", "Northside",
                                                     "Main",       "50%",   "A_B",         "A/B", "Main "};
        const QList<std::optional<QString>> searches{
            std::nullopt,   "a",    "Al",   "santos", "SANTOS", "anto", "Maria Santos 7",
            "ria Santos 1", "jose", "josé", "PEÑA",   "pena",   "%",    "0%",
            "100%",         "_",    "a_b",  "_b",     "zzz",    "Zoë",  "\xF0\x9F\xA6\xB7 N",
            "O'Br",         "Lee ", "ee ",  "é",      "Ñ",      " ",    "\xF0\x9F\xA6\xB7",
            "a ",           "'",    "5",    "S 7"};
        for (const bool dental : {true, false}) {
            for (const auto &branch : branches) {
                for (const auto &search : searches) {
                    const QStringList expected = allPages(dental, branch, search, true);
                    const QStringList got = allPages(dental, branch, search, false);
                    if (got != expected)
                        QFAIL(qPrintable(QString("%1, branch %2, search %3: %4 instead of %5")
                                             .arg(dental ? "dental" : "optical", branch.value_or("All"),
                                                  search.value_or("-"), got.join(' '), expected.join(' '))));
                }
            }
        }
        // The cases that matter most do take the index tables.
        QVERIFY(AllPatientsState::pageQuery(true, QString("North"), std::nullopt, QString("anto"))
                    .sql.contains("patientTrigrams"));
        QVERIFY(
            AllPatientsState::pageQuery(false, std::nullopt, 7, QString("zzz")).sql.contains("opticalPatientTrigrams"));
        QVERIFY(AllPatientsState::pageQuery(true, QString("North"), std::nullopt, std::nullopt)
                    .sql.contains("patientBranches"));
        QVERIFY(AllPatientsState::pageQuery(true, std::nullopt, std::nullopt, QString("zq"))
                    .sql.contains("patientShortPieces"));
        QVERIFY(AllPatientsState::pageQuery(false, QString("Main"), 7, QString("\xF0\x9F\xA6\xB7"))
                    .sql.contains("opticalPatientShortPieces"));
    }
};

QTEST_MAIN(TestPatientListIndexes)
#include "test_patient_list_indexes.moc"
