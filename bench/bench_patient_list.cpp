// The first page of the patient list with 200,000 patients per department, from
// the request to the rows being in the list's model, against the same statement
// sent bare on the connector, side by side on the local TLS server.
//   bench_patient_list [ENV_FILE] [PATIENTS_PER_DEPARTMENT] [ROUNDS]
#include "bench_support.h"
#include "infra/mysql_service.h"
#include "infra/sql_render.h"
#include "pages/all_patients.h"
#include "pages/patient_tables.h"
#include "utils/shared_pref/preferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <mysql.h>

using namespace velmora;

namespace {

const char *kDatabase = "vbench_patients";
const int kBranches = 20;

[[noreturn]] void die(const QString &what) {
    std::fprintf(stderr, "bench_patient_list: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::exit(1);
}

// --- connections ----------------------------------------------------------------

MYSQL *rootConnect(const QString &socket, const char *database) {
    MYSQL *m = mysql_init(nullptr);
    unsigned int protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray s = socket.toUtf8();
    if (!mysql_real_connect(m, "localhost", "root", nullptr, database, 0, s.constData(), CLIENT_MULTI_STATEMENTS))
        die(QStringLiteral("root connection failed: %1").arg(QString::fromUtf8(mysql_error(m))));
    return m;
}

// Runs every statement of `sql`; returns the rows of the last result set.
QList<QStringList> run(MYSQL *m, const QByteArray &sql) {
    QList<QStringList> last;
    if (mysql_real_query(m, sql.constData(), (unsigned long)sql.size()))
        die(QStringLiteral("statement failed: %1: %2").arg(QString::fromUtf8(mysql_error(m)),
                                                          QString::fromUtf8(sql.left(200))));
    for (;;) {
        if (MYSQL_RES *res = mysql_store_result(m)) {
            last.clear();
            const unsigned n = mysql_num_fields(res);
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                QStringList r;
                for (unsigned i = 0; i < n; ++i)
                    r << (row[i] ? QString::fromUtf8(row[i]) : QStringLiteral("NULL"));
                last << r;
            }
            mysql_free_result(res);
        }
        const int next = mysql_next_result(m);
        if (next > 0)
            die(QStringLiteral("statement failed: %1").arg(QString::fromUtf8(mysql_error(m))));
        if (next < 0)
            break;
    }
    return last;
}

// --- data -----------------------------------------------------------------------

QString branchName(int i) { return QStringLiteral("Branch %1").arg(i + 1); } // "Branch 1" is part of "Branch 1x"

// 200,000 patients per department over 20 branches; about one in twelve is a
// Santos, one in twenty has a second branch; no "Zzyzx" anywhere.
void load(MYSQL *root, const QString &schemaPath, int perDepartment) {
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(schemaPath));
    const QByteArray schemaSql = schema.readAll();
    run(root, QByteArray("DROP DATABASE IF EXISTS ") + kDatabase + "; CREATE DATABASE " + kDatabase +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; USE " + kDatabase + ";");
    run(root, schemaSql);
    run(root, schemaSql); // the file loads twice without complaint

    QByteArray branches = "INSERT INTO branches (branch) VALUES ";
    for (int b = 0; b < kBranches; ++b)
        branches += (b ? ",('" : "('") + branchName(b).toUtf8() + "')";
    run(root, branches);

    static const char *first[] = {"Maria", "Jose", "Ana", "Juan", "Rosa", "Pedro", "Luz", "Carlos", "Elena",
                                  "Miguel", "Carmen", "Ramon", "Teresa", "Antonio", "Isabel", "Rafael"};
    static const char *last[] = {"Reyes", "Cruz", "Bautista", "Ocampo", "Garcia", "Mendoza", "Torres", "Tomas",
                                 "Andrada", "Castillo", "Flores", "Villanueva", "Ramos", "Castro", "Rivera",
                                 "Aquino", "Navarro", "Salazar", "Mercado", "Dela Cruz", "Gonzales", "Lopez"};
    QRandomGenerator rng(20260310);
    const int chunk = 5000;
    for (const char *table : {"patientinfo", "opticalPatientInfo"}) {
        const bool dental = QByteArray(table) == "patientinfo";
        run(root, "SET unique_checks=0; START TRANSACTION;");
        for (int done = 0; done < perDepartment; done += chunk) {
            QByteArray sql = QByteArray("INSERT INTO ") + table +
                             " (name,nickname,sex,birthdate,age,nationality,homeaddress,mobilenumber,telephonenumber,"
                             "emailaddress,chiefcomplaint,remarks,package," +
                             (dental ? "ortho," : "") + "branch) VALUES ";
            sql.reserve(chunk * 220);
            const int n = std::min(chunk, perDepartment - done);
            for (int i = 0; i < n; ++i) {
                const QByteArray f = first[rng.bounded(int(std::size(first)))];
                const QByteArray l = rng.bounded(12) == 0 ? QByteArray("Santos")
                                                          : QByteArray(last[rng.bounded(int(std::size(last)))]);
                QByteArray branch = branchName(rng.bounded(kBranches)).toUtf8();
                if (rng.bounded(20) == 0)
                    branch += '/' + branchName(rng.bounded(kBranches)).toUtf8();
                const int year = 1940 + rng.bounded(80);
                sql += i ? ",(" : "(";
                sql += "'" + f + " " + l + "','" + f + "','" + (rng.bounded(2) ? "Male" : "Female") + "','" +
                       QByteArray::number(year) + "-0" + QByteArray::number(1 + rng.bounded(9)) + "-1" +
                       QByteArray::number(rng.bounded(10)) + "'," + QByteArray::number(2026 - year) +
                       ",'Filipino','" + QByteArray::number(rng.bounded(999) + 1) + " Rizal Street, Quezon City','09" +
                       QByteArray::number(100000000 + rng.bounded(899999999)) + "','8" +
                       QByteArray::number(1000000 + rng.bounded(8999999)) + "','" + f.toLower() + "." + l.toLower() +
                       "@example.com','None','None','None'," + (dental ? (rng.bounded(4) ? "'N-O'," : "'O',") : "") +
                       "'" + branch + "')";
            }
            run(root, sql);
        }
        run(root, "COMMIT; SET unique_checks=1;");
        run(root, QByteArray("ANALYZE TABLE ") + table + ";");
    }
}

bool alreadyLoaded(MYSQL *root, int perDepartment) {
    const auto db = run(root, QByteArray("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='") +
                                  kDatabase + "'");
    if (db.isEmpty() || db.first().first() != "1")
        return false;
    for (const char *table : {"patientinfo", "opticalPatientInfo"}) {
        const auto n = run(root, QByteArray("SELECT COUNT(*) FROM ") + kDatabase + "." + table);
        if (n.isEmpty() || n.first().first().toInt() != perDepartment)
            return false;
    }
    return true;
}

// --- measuring ------------------------------------------------------------------

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// From the request of the first page (a new search) to its rows in the model.
double screenFirstPage(AllPatients &page, const QString &search, int *rows) {
    AllPatientsState &s = *page.state();
    QEventLoop loop;
    const auto c = QObject::connect(&s, &AllPatientsState::changed, &loop, [&] {
        if (!s.isLoading() && !s.isFetching())
            loop.quit();
    });
    QElapsedTimer t;
    t.start();
    s.setSearchFieldText(search);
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

double bareFirstPage(MYSQL *bare, const QByteArray &statement, int *rows) {
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(bare, statement.constData(), (unsigned long)statement.size()))
        die(QStringLiteral("bare statement failed: %1").arg(QString::fromUtf8(mysql_error(bare))));
    MYSQL_RES *res = mysql_store_result(bare);
    int n = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        (void)row;
        ++n;
    }
    mysql_free_result(res);
    const double ns = double(t.nsecsElapsed());
    *rows = n;
    return ns;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir prefs;
    qputenv("VELMORA_PREFERENCES_FILE", prefs.filePath(QStringLiteral("preferences.json")).toUtf8());
    QApplication app(argc, argv);

    const QString envPath = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QStringLiteral(VELMORA_SOURCE_DIR "/.localdb/env");
    const int perDepartment = argc > 2 ? std::max(1000, atoi(argv[2])) : 200000;
    const int rounds = argc > 3 ? std::max(3, atoi(argv[3])) : 15;
    const auto env = Settings::readAssignments(envPath);
    if (env.isEmpty())
        die(QStringLiteral("cannot read %1 (start the server with scripts/localdb start)").arg(envPath));

    DbSettings s = Settings::dbFromAssignments(env);
    s.database = QString::fromLatin1(kDatabase);

    MYSQL *root = rootConnect(env.value("VELMORA_DB_SOCKET"), nullptr);
    if (alreadyLoaded(root, perDepartment)) {
        std::printf("reusing %s (%d patients per department)\n", kDatabase, perDepartment);
    } else {
        QElapsedTimer t;
        t.start();
        load(root, QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql"), perDepartment);
        std::printf("loaded %s: %d patients per department, %d branches, in %.1f s\n", kDatabase, perDepartment,
                    kBranches, t.elapsed() / 1000.0);
    }
    run(root, QByteArray("USE ") + kDatabase);
    for (const char *host : {"127.0.0.1", "localhost"})
        run(root, QByteArray("GRANT SELECT ON ") + kDatabase + ".* TO '" + s.user.toUtf8() + "'@'" + host + "'");

    MySQLService::instance().setSettings(s);
    MYSQL *bare = bench::bareConnect(s);
    const Escaper escape = [bare](const QByteArray &text) {
        QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
        out.resize(qsizetype(mysql_real_escape_string(bare, out.data(), text.constData(), (unsigned long)text.size())));
        return out;
    };

    struct Case {
        const char *label;
        QString branch;
        QString search;
    };
    const QString branch = branchName(0); // "Branch 1": also the whole-name rule against "Branch 10".."Branch 19"
    const std::vector<Case> cases{{"branch, no search", branch, QString()},
                                  {"branch + common name (Santos)", branch, QStringLiteral("Santos")},
                                  {"branch + name matching nothing", branch, QStringLiteral("Zzyzx")},
                                  {"All + name matching nothing", QStringLiteral("All"), QStringLiteral("Zzyzx")}};

    std::printf("first page of the patient list, median of %d rounds (ms); ratio = list / bare\n", rounds);
    int status = 0;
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
        std::printf("\n%s (%s)\n", department, department == QByteArray("Dental") ? "patientinfo" : "opticalPatientInfo");
        for (const Case &c : cases) {
            // Choose the branch (that loads once), then time fresh first pages.
            if (state.selectedBranch() != c.branch) {
                state.chooseBranch(c.branch);
                settle();
            }
            int listRows = 0, bareRows = 0;
            screenFirstPage(page, c.search, &listRows); // warm both
            // The same statement and parameters as the list's first page.
            const bool all = c.branch == AllPatientsState::kAll;
            Params params;
            params.insert(QStringLiteral("limit"), AllPatientsState::kPageSize);
            if (!c.search.isEmpty())
                params.insert(QStringLiteral("search"), patient_tables::containsPattern(c.search));
            if (!all)
                params.insert(QStringLiteral("branch"), patient_tables::branchPattern(c.branch));
            const QByteArray statement =
                renderStatement(AllPatientsState::buildQuery(state.dental(), all, false, !c.search.isEmpty()), params,
                                escape);
            bareFirstPage(bare, statement, &bareRows);
            std::vector<double> listNs, bareNs, ratios;
            for (int r = 0; r < rounds; ++r) {
                const double b = bareFirstPage(bare, statement, &bareRows);
                const double l = screenFirstPage(page, c.search, &listRows);
                bareNs.push_back(b);
                listNs.push_back(l);
                ratios.push_back(l / b);
            }
            if (listRows != bareRows) {
                std::fprintf(stderr, "rows differ: list %d, bare %d\n", listRows, bareRows);
                status = 1;
            }
            std::printf("  %-32s rows %2d  bare %8.2f  list %8.2f  ratio %5.2f  rows read %lld\n", c.label, listRows,
                        median(bareNs) / 1e6, median(listNs) / 1e6, median(ratios),
                        (long long)rowsRead(root, statement));
            explain(root, statement);
            if (&c == &cases.front()) {
                // A page deep in the list costs what the first one does: paging is by key.
                Params deep = params;
                deep.insert(QStringLiteral("lastId"), perDepartment / 10);
                const QByteArray later = renderStatement(
                    AllPatientsState::buildQuery(state.dental(), all, true, false), deep, escape);
                std::vector<double> laterNs;
                for (int r = 0; r < rounds; ++r)
                    laterNs.push_back(bareFirstPage(bare, later, &bareRows));
                std::printf("  %-32s rows %2d  bare %8.2f%34srows read %lld\n", "  same, a page near the end", bareRows,
                            median(laterNs) / 1e6, "", (long long)rowsRead(root, later));
                explain(root, later);
            }
        }
    }
    mysql_close(bare);
    mysql_close(root);
    std::fflush(stdout);
    return status;
}
