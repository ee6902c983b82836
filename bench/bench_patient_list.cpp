// The first page of the patient list with 200,000 patients per department, from
// the request to the rows being in the list's model, against the same statement
// sent bare on the connector, side by side on the local TLS server.
//   bench_patient_list [ENV_FILE] [PATIENTS_PER_DEPARTMENT] [ROUNDS]
#include "app/pages/all_patients.h"
#include "bench/bench_support.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/sql_render.h"
#include "engine/model/patient_tables.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <mysql.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

const int kBranches = 20;

// --- connections ----------------------------------------------------------------

// --- data -----------------------------------------------------------------------

QString branchName(int i) { return QStringLiteral("Branch %1").arg(i + 1); } // "Branch 1" is part of "Branch 1x"

QByteArray scalar(MYSQL *root, const QByteArray &sql) { return run(root, sql).first().value(0).toUtf8(); }

// The index tables of one patient table, filled in bulk from its rows as its
// insert triggers fill them row by row: the branch names (the BranchList split
// at '/', at most 255 characters each), the three-character pieces of the
// name, and its one- and two-character pieces. The two piece tables are empty
// and get their rows in one statement each, without unique checks, so the
// server builds them in key order; each piece is therefore taken only where
// it first occurs in the name (LOCATE), which for the ASCII names made here
// gives the same rows as the triggers' INSERT IGNORE.
void fillBranchesAndTrigrams(MYSQL *root, const QByteArray &table, bool dental) {
    const QByteArray prefix = dental ? "patient" : "opticalPatient";
    const QByteArray longest = scalar(root, "SELECT GREATEST(COALESCE(MAX(CHAR_LENGTH(name)), 1), 1) FROM " + table);
    const QByteArray positions = "seq_1_to_" + longest;
    const QByteArray parts =
        "seq_1_to_" + scalar(root, "SELECT GREATEST(COALESCE(MAX(CHAR_LENGTH(branch) - CHAR_LENGTH(REPLACE(branch, "
                                   "'/', ''))), 0), 0) + 1 FROM " +
                                       table);
    run(root, "INSERT IGNORE INTO " + prefix +
                  "Branches (branch, PatientID)\n"
                  "SELECT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(p.branch, '/', s.seq), '/', -1), 255), p.PatientID\n"
                  "FROM " +
                  table + " AS p JOIN " + parts +
                  " AS s\n"
                  "  ON s.seq <= CHAR_LENGTH(p.branch) - CHAR_LENGTH(REPLACE(p.branch, '/', '')) + 1\n"
                  "WHERE p.branch IS NOT NULL");
    run(root, "SET SESSION unique_checks = 0, foreign_key_checks = 0");
    run(root, "START TRANSACTION");
    run(root, "INSERT INTO " + prefix +
                  "Trigrams (tri, PatientID)\n"
                  "SELECT SUBSTRING(p.name, s.seq, 3), p.PatientID FROM " +
                  table + " AS p JOIN " + positions +
                  " AS s ON s.seq <= CHAR_LENGTH(p.name) - 2\n"
                  "WHERE LOCATE(SUBSTRING(p.name, s.seq, 3), p.name) = s.seq");
    run(root, "COMMIT");
}

void fillShortPieces(MYSQL *root, const QByteArray &table, bool dental) {
    const QByteArray prefix = dental ? "patient" : "opticalPatient";
    const QByteArray longest = scalar(root, "SELECT GREATEST(COALESCE(MAX(CHAR_LENGTH(name)), 1), 1) FROM " + table);
    const QByteArray positions = "seq_1_to_" + longest;
    run(root, "SET SESSION unique_checks = 0, foreign_key_checks = 0");
    run(root, "START TRANSACTION");
    run(root, "INSERT INTO " + prefix +
                  "ShortPieces (piece, PatientID)\n"
                  "SELECT SUBSTRING(p.name, s.seq, w.seq), p.PatientID FROM " +
                  table + " AS p JOIN " + positions +
                  " AS s ON s.seq <= CHAR_LENGTH(p.name) JOIN seq_1_to_2 AS w\n"
                  "  ON s.seq + w.seq - 1 <= CHAR_LENGTH(p.name)\n"
                  "WHERE LOCATE(SUBSTRING(p.name, s.seq, w.seq), p.name) = s.seq");
    run(root, "COMMIT");
    run(root, "SET SESSION unique_checks = 1, foreign_key_checks = 1");
}

void insertPatients(MYSQL *root, const char *table, int perDepartment) {
    run(root, "SET SESSION max_recursive_iterations = 100000000");
    const int chunk = 50000;
    const QByteArray rare = QByteArray::number(std::max(1, perDepartment / 30));
    const bool dental = QByteArray(table) == "patientinfo";
    for (int done = 0; done < perDepartment; done += chunk) {
        const int n = std::min(chunk, perDepartment - done);
        const QByteArray sql =
            QByteArray("INSERT INTO ") + table +
            " (name, nickname, sex, birthdate, age, nationality, homeaddress, mobilenumber, telephonenumber,"
            " emailaddress, chiefcomplaint, remarks, package, " +
            (dental ? "ortho, " : "") +
            "branch)\n"
            "WITH RECURSIVE seq (i) AS (SELECT " +
            QByteArray::number(done + 1) + " UNION ALL SELECT i + 1 FROM seq WHERE i < " +
            QByteArray::number(done + n) +
            ")\n"
            "SELECT CONCAT(f, ' ', l), f, IF(h & 1, 'Male', 'Female'),\n"
            "       DATE_ADD('1940-01-01', INTERVAL (h >> 3) % 29200 DAY), 86 - ((h >> 3) % 29200) DIV 365,\n"
            "       'Filipino', CONCAT((h >> 5) % 999 + 1, ' Rizal Street, Quezon City'),\n"
            "       CONCAT('09', 100000000 + (h >> 7) % 899999999), CONCAT('8', 1000000 + (h >> 9) % 8999999),\n"
            "       LOWER(CONCAT(f, '.', REPLACE(l, ' ', ''), '@example.com')), 'None', 'None', 'None',\n" +
            (dental ? "       IF((h >> 11) % 4 = 0, 'O', 'N-O'),\n" : "") +
            "       IF((h >> 13) % 20 = 0, CONCAT('Branch ', (h >> 17) % 20 + 1, '/Branch ', (h >> 22) % 20 + 1),\n"
            "          CONCAT('Branch ', (h >> 17) % 20 + 1))\n"
            "FROM (SELECT i, h,\n"
            "             ELT(h % 16 + 1, 'Maria', 'Jose', 'Ana', 'Juan', 'Rosa', 'Pedro', 'Luz', 'Carlos', 'Elena',\n"
            "                 'Miguel', 'Carmen', 'Ramon', 'Teresa', 'Antonio', 'Isabel', 'Rafael') AS f,\n"
            "             IF(i % " +
            rare +
            " = 7, 'Zamora',\n"
            "                IF((h >> 4) % 12 = 0, 'Santos',\n"
            "                   ELT((h >> 8) % 22 + 1, 'Reyes', 'Cruz', 'Bautista', 'Ocampo', 'Garcia', 'Mendoza',\n"
            "                       'Torres', 'Tomas', 'Andrada', 'Castillo', 'Flores', 'Villanueva', 'Ramos',\n"
            "                       'Castro', 'Rivera', 'Aquino', 'Navarro', 'Salazar', 'Mercado', 'Dela Cruz',\n"
            "                       'Gonzales', 'Lopez'))) AS l\n"
            "      FROM (SELECT i, CRC32(CONCAT('" +
            table + "', i)) AS h FROM seq) AS s) AS g";
        run(root, sql);
    }
}

// Runs each job on a root connection of its own in database, all at once.
void inParallel(const QString &socket, const QByteArray &database,
                const std::vector<std::function<void(MYSQL *)>> &jobs) {
    std::vector<std::thread> threads;
    for (const auto &job : jobs)
        threads.emplace_back([&socket, &database, &job] {
            MYSQL *m = rootConnect(socket, database.constData());
            job(m);
            mysql_close(m);
        });
    for (std::thread &t : threads)
        t.join();
}

// Patients per department over 20 branches, made on the server in chunks of
// INSERT ... SELECT over a recursive sequence. The insert triggers of the
// patient tables are taken off this database while it is made and put back
// after; the index tables are filled in bulk instead (the same rows, checked
// below by comparing every case's page with the former statement's). From a
// hash of the number: about one in twelve is a Santos, one in twenty has a
// second branch, about thirty are Zamora (fewer than a page), and no "Zzyzx"
// anywhere.
void load(MYSQL *root, const QString &socket, const QString &schemaPath, const QByteArray &database,
          int perDepartment) {
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(schemaPath));
    const QByteArray schemaSql = schema.readAll();
    run(root, "DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " + database +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; USE " + database + ";");
    run(root, schemaSql);

    // The insert triggers of the two patient tables, as they were made.
    struct Trigger {
        QByteArray name, sqlMode, statement;
    };
    std::vector<Trigger> triggers;
    for (const auto &t :
         run(root, "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" + database +
                       "' AND EVENT_MANIPULATION = 'INSERT' AND EVENT_OBJECT_TABLE IN "
                       "('patientinfo', 'opticalPatientInfo') ORDER BY EVENT_OBJECT_TABLE, "
                       "ACTION_ORDER")) {
        const QByteArray name = t.value(0).toUtf8();
        const auto made = run(root, "SHOW CREATE TRIGGER `" + name + "`");
        if (made.isEmpty())
            die(QStringLiteral("cannot read trigger %1").arg(t.value(0)));
        triggers.push_back({name, made.first().value(1).toUtf8(), made.first().value(2).toUtf8()});
    }
    if (triggers.size() != 6) // pieces, trigrams and branches of each department
        die(QStringLiteral("expected 6 insert triggers on the patient tables, found %1").arg(triggers.size()));
    for (const Trigger &t : triggers)
        run(root, "DROP TRIGGER `" + t.name + "`");

    QByteArray branches = "INSERT INTO branches (branch) VALUES ";
    for (int b = 0; b < kBranches; ++b)
        branches += (b ? ",('" : "('") + branchName(b).toUtf8() + "')";
    run(root, branches);
    // Each department's patients, then each index table, on connections of
    // their own side by side.
    inParallel(socket, database,
               {[=](MYSQL *m) { insertPatients(m, "patientinfo", perDepartment); },
                [=](MYSQL *m) { insertPatients(m, "opticalPatientInfo", perDepartment); }});
    inParallel(socket, database,
               {[](MYSQL *m) { fillBranchesAndTrigrams(m, "patientinfo", true); },
                [](MYSQL *m) { fillShortPieces(m, "patientinfo", true); },
                [](MYSQL *m) { fillBranchesAndTrigrams(m, "opticalPatientInfo", false); },
                [](MYSQL *m) { fillShortPieces(m, "opticalPatientInfo", false); }});
    for (const char *table : {"patientinfo", "opticalPatientInfo"}) {
        const bool dental = QByteArray(table) == "patientinfo";
        run(root, QByteArray("ANALYZE TABLE ") + table + ", " +
                      (dental ? "patientBranches, patientTrigrams, patientShortPieces"
                              : "opticalPatientBranches, opticalPatientTrigrams, opticalPatientShortPieces"));
    }
    // The triggers back, as they were made, so the database keeps its index
    // tables exact for any later writer.
    const QByteArray mode = run(root, "SELECT @@SESSION.sql_mode").first().value(0).toUtf8();
    for (const Trigger &t : triggers) {
        run(root, "SET SESSION sql_mode = '" + t.sqlMode + "'");
        run(root, t.statement);
    }
    run(root, "SET SESSION sql_mode = '" + mode + "'");
}

// The storage of each table of the database, as the server counts it.
void printSizes(MYSQL *root, const QByteArray &database) {
    std::printf("  storage (data + indexes, MiB):");
    for (const auto &r : run(root, "SELECT TABLE_NAME, ROUND((DATA_LENGTH + INDEX_LENGTH) / 1048576, 1) FROM "
                                   "information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                                       database +
                                       "' AND TABLE_NAME IN ('patientinfo','patientBranches','patientTrigrams',"
                                       "'patientShortPieces','opticalPatientInfo','opticalPatientBranches',"
                                       "'opticalPatientTrigrams','opticalPatientShortPieces') "
                                       "ORDER BY TABLE_NAME"))
        std::printf(" %s %s;", qPrintable(r.value(0)), qPrintable(r.value(1)));
    std::printf("\n");
}

bool alreadyLoaded(MYSQL *root, const QByteArray &database, int perDepartment) {
    const auto db = run(root, "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='" + database + "'");
    if (db.isEmpty() || db.first().first() != "1")
        return false;
    // Made with an older schema (without the short pieces): made again.
    const auto shortPieces = run(root, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                                           database + "' AND TABLE_NAME = 'patientShortPieces'");
    if (shortPieces.isEmpty() || shortPieces.first().first() != "1")
        return false;
    // Cut off while it was made (the insert triggers go back last): made again.
    const auto triggers = run(root, "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" +
                                        database + "' AND EVENT_MANIPULATION = 'INSERT'");
    if (triggers.isEmpty() || triggers.first().first().toInt() < 6)
        return false;
    for (const char *table : {"patientinfo", "opticalPatientInfo"}) {
        const auto n = run(root, "SELECT COUNT(*) FROM " + database + "." + table);
        if (n.isEmpty() || n.first().first().toInt() != perDepartment)
            return false;
    }
    return true;
}

// --- measuring ------------------------------------------------------------------

// From the request of the first page (a new search, its text typed into the
// search field before) to its rows in the model.
double screenFirstPage(AllPatients &page, const QString &search, int *rows) {
    AllPatientsState &s = *page.state();
    auto *field = page.findChild<QLineEdit *>(QStringLiteral("searchField"));
    if (!field)
        die(QStringLiteral("the list has no search field"));
    field->setText(search); // as typed: the field tells the state
    QEventLoop loop;
    const auto c = QObject::connect(&s, &AllPatientsState::changed, &loop, [&] {
        if (!s.isLoading() && !s.isFetching())
            loop.quit();
    });
    QElapsedTimer t;
    t.start();
    s.searchPatients();
    if (s.isLoading() || s.isFetching())
        loop.exec();
    const double ns = double(t.nsecsElapsed());
    QObject::disconnect(c);
    if (s.loadFailed())
        die(QStringLiteral("the list's request failed"));
    *rows = page.model()->patientCount();
    return ns;
}

double bareFirstPage(MYSQL *bare, const QByteArray &statement, int *rows, QStringList *ids = nullptr) {
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(bare, statement.constData(), (unsigned long)statement.size()))
        die(QStringLiteral("bare statement failed: %1").arg(QString::fromUtf8(mysql_error(bare))));
    MYSQL_RES *res = mysql_store_result(bare);
    int n = 0;
    QStringList keys;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        if (ids)
            keys << QString::fromLatin1(row[0]);
        ++n;
    }
    mysql_free_result(res);
    const double ns = double(t.nsecsElapsed());
    *rows = n;
    if (ids)
        *ids = keys;
    return ns;
}

// The same statement after the three liveness probes every `execute` sends
// (three bare "SELECT 1" round trips).
double bareWithProbes(MYSQL *bare, const QByteArray &statement, int *rows) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 3; ++i) {
        if (mysql_real_query(bare, "SELECT 1", 8))
            die(QStringLiteral("bare probe failed: %1").arg(QString::fromUtf8(mysql_error(bare))));
        mysql_free_result(mysql_store_result(bare));
    }
    const double probes = double(t.nsecsElapsed());
    return probes + bareFirstPage(bare, statement, rows);
}

// Rows the server's handlers stepped through for one run of `statement`.
qint64 rowsRead(MYSQL *root, const QByteArray &statement) {
    auto reads = [&] {
        qint64 sum = 0;
        for (const auto &r : run(root, "SHOW SESSION STATUS WHERE Variable_name IN "
                                       "('Handler_read_prev','Handler_read_next','Handler_read_rnd_next',"
                                       "'Handler_read_first','Handler_read_last','Handler_read_key')"))
            sum += r.at(1).toLongLong();
        return sum;
    };
    const qint64 idle0 = reads();
    const qint64 idle1 = reads(); // what reading the counters costs by itself
    run(root, statement);
    const qint64 after = reads();
    return after - idle1 - (idle1 - idle0);
}

void explain(MYSQL *root, const QByteArray &statement) {
    for (const auto &r : run(root, "EXPLAIN " + statement))
        std::printf("      EXPLAIN: type=%s key=%s rows=%s extra=%s\n", qPrintable(r.value(3)), qPrintable(r.value(5)),
                    qPrintable(r.value(8)), qPrintable(r.value(9)));
}

} // namespace

int main(int argc, char **argv) {
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
    QTemporaryDir prefs;
    bench::offscreenWithOwnPreferences(prefs);
    QApplication app(argc, argv);

    std::vector<int> sizes;
    for (const QString &n : (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("20000,200000,2000000"))
                                .split(u',', Qt::SkipEmptyParts))
        sizes.push_back(std::max(1000, n.toInt()));
    const int rounds = argc > 3 ? std::max(0, atoi(argv[3])) : 15; // 0: only make the data
    const auto env = bench::serverEnv(argc, argv);

    MYSQL *root = rootConnect(env.value("VELMORA_DB_SOCKET"), nullptr);
    int status = 0;
    for (const int perDepartment : sizes) {
        const QByteArray database = "vbench_patients_" + QByteArray::number(perDepartment);
        DbSettings s = Settings::dbFromAssignments(env);
        s.database = QString::fromLatin1(database);
        if (alreadyLoaded(root, database, perDepartment)) {
            std::printf("reusing %s (%d patients per department)\n", database.constData(), perDepartment);
        } else {
            // Room for the tables being filled (the local server starts with 256 MiB).
            if (run(root, "SELECT @@GLOBAL.innodb_buffer_pool_size").first().value(0).toLongLong() < (2LL << 30))
                run(root, "SET GLOBAL innodb_buffer_pool_size = " + QByteArray::number(2LL << 30));
            QElapsedTimer t;
            t.start();
            load(root, env.value("VELMORA_DB_SOCKET"), QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql"), database,
                 perDepartment);
            std::printf("loaded %s: %d patients per department, %d branches, in %.1f s\n", database.constData(),
                        perDepartment, kBranches, t.elapsed() / 1000.0);
        }
        std::fflush(stdout);
        run(root, "USE " + database);
        bench::grant(root, "SELECT", database, s.user);
        if (rounds == 0)
            continue;
        printSizes(root, database);

        MySQLService::instance().setSettings(s);
        MYSQL *bare = bench::bareConnect(s);
        const Escaper escape = [bare](const QByteArray &text) {
            QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
            out.resize(
                qsizetype(mysql_real_escape_string(bare, out.data(), text.constData(), (unsigned long)text.size())));
            return out;
        };

        struct Case {
            const char *label;
            QString branch;
            QString search;
        };
        const QString branch = branchName(0); // "Branch 1": also the whole-name rule against "Branch 10".."Branch 19"
        const QString all = AllPatientsState::kAll;
        const std::vector<Case> cases{{"branch, no search", branch, QString()},
                                      {"branch + common name (Santos)", branch, QStringLiteral("Santos")},
                                      {"branch + under fifty (Zamora)", branch, QStringLiteral("Zamora")},
                                      {"branch + name matching nothing", branch, QStringLiteral("Zzyzx")},
                                      {"All + under fifty (Zamora)", all, QStringLiteral("Zamora")},
                                      {"All + name matching nothing", all, QStringLiteral("Zzyzx")},
                                      {"branch + one common character (a)", branch, QStringLiteral("a")},
                                      {"branch + one character, no match (x)", branch, QStringLiteral("x")},
                                      {"branch + two characters, no match (xq)", branch, QStringLiteral("xq")},
                                      {"All + one common character (a)", all, QStringLiteral("a")},
                                      {"All + two characters (Za)", all, QStringLiteral("Za")},
                                      {"All + one character, no match (x)", all, QStringLiteral("x")},
                                      {"All + two characters, no match (xq)", all, QStringLiteral("xq")}};

        std::printf("\n%d patients per department: first page of the patient list, median of %d rounds (ms);\n"
                    "ratio = list / bare; plain = the former statement (patient table alone), one run\n",
                    perDepartment, rounds);
        for (const char *department : {"Dental", "Optical"}) {
            Preferences &store = Preferences::store();
            store.clear();
            store.setText(QStringLiteral("role"), QStringLiteral("Admin"));
            store.setText(QStringLiteral("department"), QString::fromLatin1(department));
            AllPatients page(nullptr, false);
            page.resize(800, 600);
            AllPatientsState &state = *page.state();
            auto settle = [&] {
                while (state.isLoading() || state.isFetching())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            };
            state.init(); // the branch choices, then the first page of "All"
            settle();
            if (state.branchOptions().size() != kBranches + 1)
                die(QStringLiteral("expected %1 branch choices").arg(kBranches + 1));
            std::printf("%s (%s)\n", department,
                        department == QByteArray("Dental") ? "patientinfo" : "opticalPatientInfo");
            for (const Case &c : cases) {
                // Choose the branch (that loads once), then time fresh first pages.
                if (state.selectedBranch() != c.branch) {
                    state.chooseBranch(c.branch);
                    settle();
                }
                int listRows = 0, bareRows = 0, plainRows = 0;
                screenFirstPage(page, c.search, &listRows); // warm both
                const std::optional<QString> b = c.branch == all ? std::nullopt : std::optional<QString>(c.branch);
                const std::optional<QString> search =
                    c.search.isEmpty() ? std::nullopt : std::optional<QString>(c.search);
                // The same statement and parameters as the list's first page.
                const AllPatientsState::PageQuery q =
                    AllPatientsState::pageQuery(state.dental(), b, std::nullopt, search);
                const QByteArray statement = renderStatement(q.sql, q.params, escape);
                QStringList ids, plainIds;
                bareFirstPage(bare, statement, &bareRows, &ids);
                // The former statement: the same rows, read from the patient table alone.
                const QByteArray plain =
                    renderStatement(AllPatientsState::buildQuery(state.dental(), !b, false, search.has_value()),
                                    AllPatientsState::plainParams(b, std::nullopt, search), escape);
                const double plainNs = bareFirstPage(bare, plain, &plainRows, &plainIds);
                if (ids != plainIds) {
                    std::fprintf(stderr, "%s: rows differ from the former statement's\n", c.label);
                    status = 1;
                }
                std::vector<double> listNs, bareNs, ratios, probedNs, probedRatios;
                for (int r = 0; r < rounds; ++r) {
                    const double bn = bareFirstPage(bare, statement, &bareRows);
                    const double ln = screenFirstPage(page, c.search, &listRows);
                    const double pn = bareWithProbes(bare, statement, &bareRows);
                    bareNs.push_back(bn);
                    listNs.push_back(ln);
                    ratios.push_back(ln / bn);
                    probedNs.push_back(pn);
                    probedRatios.push_back(ln / pn);
                }
                if (listRows != bareRows) {
                    std::fprintf(stderr, "rows differ: list %d, bare %d\n", listRows, bareRows);
                    status = 1;
                }
                std::printf("  %-39s rows %2d  bare %7.2f  list %7.2f  ratio %5.2f  bare+probes %7.2f  ratio %5.2f"
                            "  plain %8.2f  rows read %lld\n",
                            c.label, listRows, median(bareNs) / 1e6, median(listNs) / 1e6, median(ratios),
                            median(probedNs) / 1e6, median(probedRatios), plainNs / 1e6,
                            (long long)rowsRead(root, statement));
                explain(root, statement);
            }
        }
        mysql_close(bare);
    }
    mysql_close(root);
    std::fflush(stdout);
    return status;
}
