// The schema's upgrade: a database of the first schema, and one made before
// versions were kept, upgraded step by step (by velmora-tool itself, over TLS,
// in an account with the rights the README lists) end with every table,
// column, index, collation, check and trigger of a database made from
// db/schema.sql, and with the same rows; so does one interrupted at any
// statement while a desk goes on registering patients; a failed step leaves
// the version before it and can be run again; one upgrade runs at a time, a
// version never goes down, and index tables that disagree with the patients
// keep the last version from being recorded; a database that is newer, half
// made or not the program's is refused. Run once more against a server with
// a binary log, where the account's rights meet error 1419.
#include "engine/infra/schema.h"
#include "tests/support/db_fixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kSchemas = QStringLiteral(VELMORA_SOURCE_DIR "/tests/infra/schemas/");

// Every table, column, index, collation, check and trigger of `db`, one line each.
QStringList structure(const TestDatabase &db) {
    const QString in = QStringLiteral(" WHERE %1 = ") + sqlText(db.name());
    QStringList out;
    auto add = [&](const QString &kind, const QString &select, const QString &schemaColumn, const QString &order) {
        for (const QString &row : rowsOf(db, QStringLiteral("SELECT %1 FROM information_schema.%2%3 ORDER BY %4")
                                                 .arg(select, kind, in.arg(schemaColumn), order)))
            out << kind + QLatin1Char(' ') + row;
    };
    add(QStringLiteral("TABLES"), QStringLiteral("TABLE_NAME, TABLE_TYPE, ENGINE, ROW_FORMAT, TABLE_COLLATION"),
        QStringLiteral("TABLE_SCHEMA"), QStringLiteral("BINARY TABLE_NAME"));
    add(QStringLiteral("COLUMNS"),
        QStringLiteral("TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, "
                       "CHARACTER_SET_NAME, COLLATION_NAME, EXTRA, IS_GENERATED, GENERATION_EXPRESSION"),
        QStringLiteral("TABLE_SCHEMA"), QStringLiteral("BINARY TABLE_NAME, ORDINAL_POSITION"));
    add(QStringLiteral("STATISTICS"),
        QStringLiteral("TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, NON_UNIQUE, SUB_PART, COLLATION, "
                       "INDEX_TYPE, IGNORED"),
        QStringLiteral("TABLE_SCHEMA"), QStringLiteral("BINARY TABLE_NAME, BINARY INDEX_NAME, SEQ_IN_INDEX"));
    add(QStringLiteral("CHECK_CONSTRAINTS"), QStringLiteral("TABLE_NAME, CONSTRAINT_NAME, LEVEL, CHECK_CLAUSE"),
        QStringLiteral("CONSTRAINT_SCHEMA"), QStringLiteral("BINARY TABLE_NAME, BINARY CONSTRAINT_NAME"));
    add(QStringLiteral("TRIGGERS"),
        QStringLiteral("TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER, "
                       "ACTION_STATEMENT, SQL_MODE, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, DATABASE_COLLATION"),
        QStringLiteral("TRIGGER_SCHEMA"), QStringLiteral("BINARY TRIGGER_NAME"));
    add(QStringLiteral("ROUTINES"), QStringLiteral("ROUTINE_NAME, ROUTINE_TYPE"), QStringLiteral("ROUTINE_SCHEMA"),
        QStringLiteral("BINARY ROUTINE_NAME"));
    add(QStringLiteral("VIEWS"), QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_SCHEMA"),
        QStringLiteral("BINARY TABLE_NAME"));
    return out;
}

// The rows of every table of `db`.
QStringList contents(const TestDatabase &db) {
    QStringList out;
    for (const QString &table :
         column(db, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1 ORDER BY "
                                   "BINARY TABLE_NAME")
                        .arg(sqlText(db.name())))) {
        out << table + QStringLiteral(": ") + db.adminValue(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table));
        for (const QString &row : rowsOf(db, QStringLiteral("SELECT * FROM `%1`").arg(table)))
            out << table + QStringLiteral(" | ") + row;
    }
    out.sort();
    return out;
}

// What `expected` holds and `actual` lacks, and the reverse.
QString difference(const QStringList &actual, const QStringList &expected) {
    QStringList lines;
    for (const QString &line : expected)
        if (!actual.contains(line))
            lines << QStringLiteral("  missing: ") + line;
    for (const QString &line : actual)
        if (!expected.contains(line))
            lines << QStringLiteral("  extra:   ") + line;
    return lines.join(u'\n');
}

#define COMPARE_LINES(actual, expected)                                                                                \
    do {                                                                                                               \
        const QString diff = difference(actual, expected);                                                             \
        QVERIFY2(diff.isEmpty() && (actual) == (expected), qPrintable(QStringLiteral("\n") + diff));                   \
    } while (false)

// Rows that every schema version can hold: they survive the upgrade, and the
// tables that came later are filled from them as a fresh database's triggers fill them.
const QString kRows = QStringLiteral(
    "INSERT INTO branches (branch) VALUES ('Main'), ('North');"
    "INSERT INTO users (username, name, role, password) VALUES ('Admin', 'Administrator', 'Admin', 'x'),"
    " ('maria', 'Maria Santos', 'Doctor', 'y');"
    "INSERT INTO permissions (department, branch, username) VALUES ('Dental', 'North', 'maria');"
    "INSERT INTO patientinfo (name, branch, ortho) VALUES ('Juan Dela Cruz', 'Main/North', 'O'), ('Li', 'Main', 'N-O');"
    "INSERT INTO opticalPatientInfo (name, branch) VALUES ('Ana Reyes', 'North');"
    "INSERT INTO TreatmentRecord (treatmentdate, proce, amountcharged, amountpaid, PatientID, subtotaltobal, branch)"
    " VALUES ('2025-03-04 10:00:00', 'Cleaning', 1500, 500, 1, 1000, 'Main');"
    "INSERT INTO orthoContract (PatientID, pxSignature, signDate) VALUES (1, '[137, 80]', '2025-03-04'), (1, NULL, NULL);");

struct Account {
    QString user;
    QString password;
};

// The statements of one step file in order: each ends a line with ';' (a
// comment line never ends one).
QList<QByteArray> statementsOf(const QByteArray &sql) {
    QList<QByteArray> out;
    QByteArray current;
    for (const QByteArray &line : sql.split('\n')) {
        current += line + '\n';
        const QByteArray text = line.trimmed();
        if (text.endsWith(';') && !text.startsWith("--")) {
            out << current;
            current.clear();
        }
    }
    return out;
}

// A desk that is still signed in registers a patient in each department.
const QString kDeskWrites =
    QStringLiteral("INSERT INTO patientinfo (name, branch, ortho) VALUES ('Rosa Lim', 'North/Main', 'N-O');"
                   "INSERT INTO opticalPatientInfo (name, branch) VALUES ('Ben Uy', 'Main');");

} // namespace

class TestSchemaUpgrade : public QObject {
    Q_OBJECT

    // An account over TLS with the rights the README lists on `db` alone, as
    // an administrator upgrades with; dropped by the caller.
    static Account upgrader(const TestDatabase &db) {
        const Account a{QStringLiteral("vtest_upgrader_%1").arg(QCoreApplication::applicationPid()),
                        QString::number(QRandomGenerator::system()->generate64(), 16)};
        adminQuery(QStringLiteral("CREATE USER %1@'127.0.0.1' IDENTIFIED BY %2 REQUIRE SSL;"
                                  "GRANT CREATE, ALTER, INDEX, DROP, TRIGGER, SELECT, INSERT, UPDATE, DELETE ON `%3`.* "
                                  "TO %1@'127.0.0.1';")
                       .arg(sqlText(a.user), sqlText(a.password), db.name()));
        return a;
    }

    // Runs velmora-tool upgrade-database on `db` in account `a`, the password
    // given on standard input; returns its exit code and fills `output`.
    static int runTool(const TestDatabase &db, const Account &a, QString *output) {
        const TestServer &server = TestServer::get();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_SETTINGS"), QStringLiteral("/nonexistent/settings.conf"));
        for (const char *key : {"VELMORA_DB_HOST", "VELMORA_DB_PORT", "VELMORA_DB_CA"})
            env.insert(QLatin1String(key), server.value(QLatin1String(key)));
        env.insert(QStringLiteral("VELMORA_DB_NAME"), db.name());
        env.insert(QStringLiteral("VELMORA_DB_USER"), QStringLiteral("nobody"));
        env.remove(QStringLiteral("VELMORA_DB_PASSWORD"));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(VELMORA_BINARY_DIR "/tools/velmora-tool"),
                   {QStringLiteral("upgrade-database"), QStringLiteral("--user"), a.user});
        tool.write(a.password.toUtf8() + '\n');
        tool.closeWriteChannel();
        if (!tool.waitForFinished(120000))
            return -1;
        *output = QString::fromUtf8(tool.readAll());
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    static schema::UpgradeResult upgrade(const TestDatabase &db) {
        RootSession root(db.name());
        return schema::upgrade(root.handle());
    }

private slots:
    // The first schema, with rows, upgraded by the tool as an administrator
    // would; a second run has nothing to do.
    void firstSchemaUpgradedByTheTool() {
        TestDatabase fresh(QStringLiteral("fresh"));
        fresh.admin(kRows);
        TestDatabase old(QStringLiteral("first"), kSchemas + QStringLiteral("first.sql"));
        old.admin(kRows);

        const Account account = upgrader(old);
        QString output;
        const int code = runTool(old, account, &output);
        QString again;
        const int secondCode = runTool(old, account, &again);
        adminQuery(QStringLiteral("DROP USER %1@'127.0.0.1'").arg(sqlText(account.user)));

        QVERIFY2(code == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("made before versions were kept")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("step 006_patient_list_index_tables")), qPrintable(output));
        QVERIFY2(secondCode == 0 && again.contains(QStringLiteral("nothing to do")), qPrintable(again));
        COMPARE_LINES(structure(old), structure(fresh));
        COMPARE_LINES(contents(old), contents(fresh));
        QCOMPARE(old.adminValue(QStringLiteral("SELECT version FROM schemaVersion")),
                 QString::number(schema::builtVersion()));
    }

    // A database made before versions were kept already holds what versions 2
    // to 7 add (the file was loaded again at every start): the steps leave it.
    void madeBeforeVersions() {
        TestDatabase fresh(QStringLiteral("fresh"));
        fresh.admin(kRows);
        TestDatabase old(QStringLiteral("before"), kSchemas + QStringLiteral("before_versions.sql"));
        old.admin(kRows);
        const schema::UpgradeResult result = upgrade(old);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.from, 1);
        QCOMPARE(result.to, schema::builtVersion());
        COMPARE_LINES(structure(old), structure(fresh));
        COMPARE_LINES(contents(old), contents(fresh));
    }

    // A step that fails leaves the database at the version before it; once the
    // cause is gone, the upgrade finishes from there.
    void failedStepRunsAgain() {
        TestDatabase fresh(QStringLiteral("fresh"));
        fresh.admin(kRows);
        TestDatabase old(QStringLiteral("twice"), kSchemas + QStringLiteral("first.sql"));
        old.admin(kRows);
        // Two signed contracts of one patient, which version 4 no longer allows.
        old.admin(QStringLiteral("INSERT INTO orthoContract (PatientID, pxSignature, signDate) "
                                 "VALUES (1, '[137, 81]', '2025-03-05')"));
        const schema::UpgradeResult failed = upgrade(old);
        QVERIFY(!failed.ok);
        QCOMPARE(failed.to, 3);
        QVERIFY2(failed.error.contains(QStringLiteral("004_one_signed_row_per_form")) &&
                     failed.error.contains(QStringLiteral("Duplicate entry")),
                 qPrintable(failed.error));
        QCOMPARE(old.adminValue(QStringLiteral("SELECT version FROM schemaVersion")), QStringLiteral("3"));

        old.admin(QStringLiteral("DELETE FROM orthoContract WHERE pxSignature = '[137, 81]'"));
        const schema::UpgradeResult result = upgrade(old);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.from, 3);
        COMPARE_LINES(structure(old), structure(fresh));
    }

    // An upgrade cut off after any statement of any step, while a desk goes on
    // registering patients through the triggers already made, ends on its next
    // run where a fresh database with the same rows stands: no patient is
    // missing from the list's index tables. The binary log changes nothing
    // here, and the cuts are the run's longest test, so they run only on the
    // server without one.
    void interruptedAtEveryStatement() {
        if (adminQuery(QStringLiteral("SELECT @@log_bin")).value(0).value(0) == QStringLiteral("1"))
            QSKIP("the cuts run against the server without a binary log (test_schema_upgrade)");
        TestDatabase fresh(QStringLiteral("fresh"));
        fresh.admin(kRows + kDeskWrites);
        const QStringList expectedStructure = structure(fresh);
        const QStringList expectedRows = contents(fresh);
        for (const schema::Step &step : schema::steps()) {
            const QList<QByteArray> statements = statementsOf(step.sql);
            for (int done = 1; done <= statements.size(); ++done) {
                if (statements[done - 1].trimmed().startsWith("SET NAMES"))
                    continue; // nothing done yet
                const QString cut = QStringLiteral("%1 cut after statement %2").arg(step.name).arg(done);
                TestDatabase old(QStringLiteral("cut"), kSchemas + QStringLiteral("first.sql"));
                old.admin(kRows);
                {
                    RootSession root(old.name());
                    QString error = upgradeSchemaTo(root, step.version - 1);
                    QVERIFY2(error.isEmpty(), qPrintable(error));
                    for (int i = 0; i < done; ++i) {
                        error = schema::runScript(root.handle(), statements[i]);
                        QVERIFY2(error.isEmpty(), qPrintable(cut + QStringLiteral(": ") + error));
                    }
                }
                old.admin(kDeskWrites);
                const schema::UpgradeResult result = upgrade(old);
                QVERIFY2(result.ok, qPrintable(cut + QStringLiteral(": ") + result.error));
                const QString diff =
                    difference(structure(old), expectedStructure) + u'\n' + difference(contents(old), expectedRows);
                QVERIFY2(diff.trimmed().isEmpty(), qPrintable(cut + QStringLiteral(":\n") + diff));
            }
        }
    }

    // While one upgrade holds the lock, a second one starts nothing and says
    // why; once it is free, the upgrade runs.
    void oneUpgradeAtATime() {
        TestDatabase old(QStringLiteral("locked"), kSchemas + QStringLiteral("first.sql"));
        old.admin(kRows);
        const QStringList before = structure(old);
        const Account account = upgrader(old);
        auto other = std::make_unique<RootSession>(old.name());
        other->run(QStringLiteral("SELECT GET_LOCK(%1, 0)").arg(QLatin1String(schema::kUpgradeLock)));
        QString refused;
        const int refusedCode = runTool(old, account, &refused);
        const QStringList during = structure(old);
        other.reset(); // its connection ends: the lock is free
        QString output;
        const int code = runTool(old, account, &output);
        adminQuery(QStringLiteral("DROP USER %1@'127.0.0.1'").arg(sqlText(account.user)));

        // The lock is held just as long while the server still ends the last
        // statement of an upgrade that was killed: the refusal says so too.
        QVERIFY2(refusedCode == 1 && refused.contains(QStringLiteral("Another upgrade of this database is running")) &&
                     refused.contains(QStringLiteral("an earlier upgrade that was stopped may still be ending")) &&
                     refused.contains(QStringLiteral("try again shortly")),
                 qPrintable(refused));
        COMPARE_LINES(during, before);
        QVERIFY2(code == 0, qPrintable(output));
        QCOMPARE(old.adminValue(QStringLiteral("SELECT version FROM schemaVersion")),
                 QString::number(schema::builtVersion()));
    }

    // A slower upgrade that records an older step after a newer one has
    // finished leaves the newer version.
    void versionNeverGoesDown() {
        TestDatabase db(QStringLiteral("down"));
        RootSession root(db.name());
        QCOMPARE(schema::recordVersion(root.handle(), 3), QString());
        QCOMPARE(db.adminValue(QStringLiteral("SELECT version FROM schemaVersion")),
                 QString::number(schema::builtVersion()));
    }

    // Index rows that no patient gives (a patient table emptied by TRUNCATE,
    // which fires no trigger) keep the last version from being recorded; once
    // they are gone, the upgrade finishes.
    void indexTablesMustAgree() {
        TestDatabase old(QStringLiteral("astray"), kSchemas + QStringLiteral("before_versions.sql"));
        old.admin(kRows);
        old.admin(QStringLiteral("INSERT INTO opticalPatientTrigrams (tri, PatientID) VALUES ('Zed', 99)"));
        const schema::UpgradeResult refused = upgrade(old);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.to, schema::builtVersion() - 1);
        QVERIFY2(refused.error.contains(QStringLiteral("of the optical patients: opticalPatientTrigrams holds 8 "
                                                       "rows, the patients give it 7")),
                 qPrintable(refused.error));
        QCOMPARE(old.adminValue(QStringLiteral("SELECT version FROM schemaVersion")),
                 QString::number(schema::builtVersion() - 1));

        old.admin(QStringLiteral("DELETE FROM opticalPatientTrigrams WHERE PatientID = 99"));
        const schema::UpgradeResult result = upgrade(old);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.to, schema::builtVersion());
    }

    // The program's own account on the server's database reads the schema's
    // version and the recorded program versions and may change neither (one
    // write to either holds every desk at sign-in); the other tables it reads
    // and writes.
    void programAccountOnlyReadsTheVersions_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("writes");
        QTest::addRow("schemaVersion") << QStringLiteral("SELECT version FROM schemaVersion")
                                       << QStringList{QStringLiteral("UPDATE schemaVersion SET version = version "
                                                                     "WHERE id = 1"),
                                                      QStringLiteral("INSERT INTO schemaVersion (id, version) VALUES "
                                                                     "(1, 999) ON DUPLICATE KEY UPDATE version = "
                                                                     "version"),
                                                      QStringLiteral("DELETE FROM schemaVersion WHERE 1 = 0")};
        QTest::addRow("app_versions") << QStringLiteral("SELECT version, download_url FROM app_versions")
                                      << QStringList{QStringLiteral("INSERT INTO app_versions (platform, version, "
                                                                    "download_url) VALUES ('linux', '0.0.1', "
                                                                    "'https://x.invalid/a.deb')"),
                                                     QStringLiteral("UPDATE app_versions SET version = version "
                                                                    "WHERE 1 = 0"),
                                                     QStringLiteral("DELETE FROM app_versions WHERE 1 = 0")};
    }
    void programAccountOnlyReadsTheVersions() {
        QFETCH(QString, read);
        QFETCH(QStringList, writes);
        const TestServer &server = TestServer::get();
        QString error;
        const auto app =
            schema::AdminConnection::open(server.appSettings(server.value(QStringLiteral("VELMORA_DB_NAME"))), &error);
        QVERIFY2(app, qPrintable(error));
        QCOMPARE(schema::runScript(app->handle(), read.toUtf8()), QString());
        QCOMPARE(schema::runScript(app->handle(), "UPDATE users SET name = name WHERE 1 = 0"), QString());
        for (const QString &write : writes) {
            const QString refused = schema::runScript(app->handle(), write.toUtf8());
            QVERIFY2(refused.contains(QStringLiteral("command denied")), qPrintable(write + (": " + refused)));
        }
    }

    // With a binary log on, the README's rights make no trigger until the
    // server trusts their creators: the tool says so, naming the error and the
    // setting, and no trigger is made; with the setting on it runs.
    void binaryLogNeedsTrustedCreators() {
        if (adminQuery(QStringLiteral("SELECT @@log_bin")).value(0).value(0) != QStringLiteral("1"))
            QSKIP("this server keeps no binary log (test_schema_upgrade_binlog runs against one)");
        const QString trusted =
            *adminQuery(QStringLiteral("SELECT @@log_bin_trust_function_creators")).value(0).value(0);
        TestDatabase db(QStringLiteral("binlog"), QString());
        const Account account = upgrader(db);
        adminQuery(QStringLiteral("SET GLOBAL log_bin_trust_function_creators = 0"));
        QString refused;
        const int refusedCode = runTool(db, account, &refused);
        const QString triggers =
            db.adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1")
                              .arg(sqlText(db.name())));
        adminQuery(QStringLiteral("SET GLOBAL log_bin_trust_function_creators = 1"));
        db.admin(QStringLiteral("DROP DATABASE `%1`; CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE "
                                "utf8mb4_general_ci")
                     .arg(db.name()));
        QString output;
        const int code = runTool(db, account, &output);
        adminQuery(QStringLiteral("SET GLOBAL log_bin_trust_function_creators = %1").arg(trusted));
        adminQuery(QStringLiteral("DROP USER %1@'127.0.0.1'").arg(sqlText(account.user)));

        QVERIFY2(refusedCode == 1 && refused.contains(QStringLiteral("error 1419")) &&
                     refused.contains(QStringLiteral("log_bin_trust_function_creators")),
                 qPrintable(refused));
        QCOMPARE(triggers, QStringLiteral("0"));
        QVERIFY2(code == 0, qPrintable(output));
        TestDatabase fresh(QStringLiteral("fresh"));
        COMPARE_LINES(structure(db), structure(fresh));
    }

    // What the upgrade does with a database that is not an older one of its own.
    void otherDatabases_data() {
        QTest::addColumn<QString>("schemaFile"); // empty: an empty database
        QTest::addColumn<QString>("change");     // statements run on it first
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error"); // a piece of the refusal

        const QString current = QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql");
        QTest::newRow("empty: made") << QString() << QString() << true << QString();
        QTest::newRow("current: left") << current << QString() << true << QString();
        QTest::newRow("newer") << current << QStringLiteral("UPDATE schemaVersion SET version = version + 1") << false
                               << QStringLiteral("newer than version");
        QTest::newRow("no version row") << current << QStringLiteral("DELETE FROM schemaVersion") << false
                                        << QStringLiteral("no version in it");
        QTest::newRow("not the program's") << QString() << QStringLiteral("CREATE TABLE ledger (id INT)") << false
                                           << QStringLiteral("not this program's");
    }
    void otherDatabases() {
        QFETCH(QString, schemaFile);
        QFETCH(QString, change);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        TestDatabase db(QStringLiteral("other"), schemaFile);
        if (!change.isEmpty())
            db.admin(change);
        const QStringList before = structure(db);
        const QStringList rows = contents(db);
        const schema::UpgradeResult result = upgrade(db);
        QVERIFY2(result.ok == ok && result.error.contains(error), qPrintable(result.error));
        if (ok) {
            TestDatabase fresh(QStringLiteral("fresh"));
            COMPARE_LINES(structure(db), structure(fresh));
            QCOMPARE(result.to, schema::builtVersion());
        } else {
            COMPARE_LINES(structure(db), before);
            COMPARE_LINES(contents(db), rows);
        }
    }
};

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "test_schema_upgrade.moc"
