// The lens stock page with many lines in one branch: from choosing the branch
// (and from a search) to the lines being in the page's table, against the same
// statement sent bare on the connector over a TLS connection of its own.
//   bench_stock_pages [ENV_FILE] [lines,...] [rounds]
#include "app/pages/inventory/inventory_lenses.h"
#include "app/pages/inventory/stock_table.h"
#include "bench/bench_support.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/sql_render.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

#include <mysql.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

// The benchmark's own database: it is dropped and remade by load, granted to the program's user,
// and set as the database of both the page's and the bare connection.
const char *kDatabase = "vbench_stock";
// Must match the 'Branch 1' literal that load inserts, or linesIn and both statements would find
// no lines.
const QString kBranch = QStringLiteral("Branch 1");

// `lines` lens lines in "Branch 1" and as many in "Branch 2".
void load(MYSQL *root, int lines) {
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read db/schema.sql"));
    // Each load starts from an empty database; the several statements in one call rely on
    // rootConnect's CLIENT_MULTI_STATEMENTS.
    run(root, QByteArray("DROP DATABASE IF EXISTS ") + kDatabase + "; CREATE DATABASE " + kDatabase +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; USE " + kDatabase + ";");
    run(root, schema.readAll());
    run(root, "INSERT INTO branches (branch) VALUES ('Branch 1'), ('Branch 2')");
    // Each branch gets rows from seq 0 to lines-1; for example seq 5 gives type 'Single Vision
    // Blue', grade '+1.25 Dsph = -0.00 Dcyl', quantity 5, price 455.
    for (const char *branch : {"Branch 1", "Branch 2"})
        run(root, QByteArray("INSERT INTO opticalInventoryLens (type, grade, quantity, price, branch)"
                             " SELECT CONCAT('Single Vision ', ELT(1 + seq % 4, 'Plain', 'Blue', 'Photochromic',"
                             " 'Multicoated')), CONCAT(IF(seq % 2, '+', '-'), seq DIV 4 % 2000, '.', LPAD(seq % 4 * 25,"
                             " 2, '0'), ' Dsph = -', seq DIV 8000, '.00 Dcyl'), seq % 40, 450 + seq % 500, '") +
                      branch + "' FROM seq_0_to_" + QByteArray::number(lines - 1));
    // Fresh statistics, so the optimizer's plans and the EXPLAIN below reflect the new rows.
    run(root, "ANALYZE TABLE opticalInventoryLens");
}

// Returns -1 when the database is absent, otherwise the count of Branch 1 lines; main reloads only
// when this differs from the requested size, so a rerun at the same size reuses the data.
int linesIn(MYSQL *root) {
    const auto db =
        run(root, QByteArray("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='") + kDatabase + "'");
    if (db.isEmpty() || db.first().first() != "1")
        return -1;
    return run(root, QByteArray("SELECT COUNT(*) FROM ") + kDatabase + ".opticalInventoryLens WHERE branch = '" +
                         kBranch.toUtf8() + "'")
        .value(0)
        .value(0)
        .toInt();
}

// Runs start, then pumps events, blocking up to 20 ms a pass, until done holds; the final pass
// lets pending paint events run inside the timing.
double timePage(const std::function<void()> &start, const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents(); // the table painted
    return double(t.nsecsElapsed());
}

// Times sending, storing the whole result on the client and walking every row; the row count goes
// out through rows for the check against the table.
double timeBare(MYSQL *bare, const QByteArray &statement, int *rows) {
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(bare, statement.constData(), (unsigned long)statement.size()))
        die(QStringLiteral("bare statement failed: %1").arg(QString::fromUtf8(mysql_error(bare))));
    MYSQL_RES *res = mysql_store_result(bare);
    int n = 0;
    while (mysql_fetch_row(res))
        ++n;
    mysql_free_result(res);
    *rows = n;
    return double(t.nsecsElapsed());
}

} // namespace

int main(int argc, char **argv) {
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
    QTemporaryDir prefs;
    // Must come before the QApplication is built, as the platform is chosen then.
    bench::offscreenWithOwnPreferences(prefs);
    QApplication app(argc, argv);
    fonts::load();
    // A comma list in argv[2] replaces these sizes; a part that is not a number becomes 0.
    QList<int> sizes{10000, 100000};
    if (argc > 2) {
        sizes.clear();
        for (const QString &n : QString::fromLatin1(argv[2]).split(u','))
            sizes << n.toInt();
    }
    // At least 3 rounds, 9 by default, so each median has several samples.
    const int rounds = argc > 3 ? std::max(3, atoi(argv[3])) : 9;
    const auto env = bench::serverEnv(argc, argv);
    DbSettings s = Settings::dbFromAssignments(env);
    s.database = QString::fromLatin1(kDatabase);

    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), QStringLiteral("Admin"));
    store.setText(QStringLiteral("department"), QStringLiteral("Optical"));

    MYSQL *root = rootConnect(env.value("VELMORA_DB_SOCKET"));
    for (int lines : sizes) {
        // A mismatch reloads both branches at the new size.
        if (linesIn(root) != lines) {
            QElapsedTimer t;
            t.start();
            load(root, lines);
            std::printf("loaded %d lens lines in each of two branches in %.1f s\n", lines, t.elapsed() / 1000.0);
        }
        bench::grant(root, "SELECT, INSERT, UPDATE, DELETE", kDatabase, s.user);
        MySQLService::instance().setSettings(s);
        MYSQL *bare = bench::bareConnect(s);
        // mysql_real_escape_string needs up to 2n+1 bytes and returns the real length: "O'Neil" (6
        // bytes) gets a 13-byte buffer and comes out as 7 bytes.
        const Escaper escape = [bare](const QByteArray &text) {
            QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
            out.resize(
                qsizetype(mysql_real_escape_string(bare, out.data(), text.constData(), (unsigned long)text.size())));
            return out;
        };

        InventoryLenses page;
        page.resize(1200, 800);
        // Shown so the table is laid out and painted, offscreen by default.
        page.show();
        auto *state = page.state();
        auto *table = page.findChild<StockTable *>(QStringLiteral("stockTable"));
        if (!table)
            die(QStringLiteral("the page has no stock table"));
        const QString list = QStringLiteral("SELECT LensID, type, grade, quantity, price, branch\n"
                                            "FROM opticalInventoryLens\nWHERE branch = :branch\n");
        // Matches only grades "-1234.00" and "-1234.50" (seq 4936 and 4938, plus 8000 each step):
        // 2 lines at 10000, 24 at 100000.
        const QString search = QStringLiteral("-1234.");
        struct Case {
            const char *label;
            std::function<void()> start;
            QByteArray bare;
        };
        const std::vector<Case> cases{
            {"the branch's lines", [&] { runDetached(state->chooseBranch(kBranch), logs::stock()); },
             renderStatement(list, {{QStringLiteral("branch"), kBranch}}, escape)},
            {"a search (few lines)",
             [&] {
                 // The text is set first because searchLines starts at once.
                 state->setSearchText(search);
                 runDetached(state->searchLines(), logs::stock());
             },
             renderStatement(list + QStringLiteral("AND grade LIKE :search\n"),
                             {{QStringLiteral("branch"), kBranch},
                              {QStringLiteral("search"), QStringLiteral("%") + search + QStringLiteral("%")}},
                             escape)},
        };
        std::printf("\n%d lines in the branch: medians of %d rounds (ms); ratio = page / bare\n", lines, rounds);
        for (const Case &c : cases) {
            int rows = 0;
            auto done = [&] { return !state->isLoading(); };
            // One untimed pass of each, so the rounds leave out first-run effects.
            timePage(c.start, done); // warm both
            timeBare(bare, c.bare, &rows);
            std::vector<double> page_, plain, ratio;
            // Page and bare alternate within each round, and the ratio is taken per round, then
            // its median reported, not a ratio of medians.
            for (int r = 0; r < rounds; ++r) {
                const double p = timePage(c.start, done);
                const double b = timeBare(bare, c.bare, &rows);
                page_.push_back(p);
                plain.push_back(b);
                ratio.push_back(p / b);
            }
            // After the last round the table must hold as many rows as the bare statement
            // returned, or the two timings measured different work.
            if (table->model()->rowCount() != rows)
                die(QStringLiteral("the table shows %1 lines, the statement gives %2")
                        .arg(table->model()->rowCount())
                        .arg(rows));
            std::printf("  %-24s %7d lines  page %8.2f   bare %8.2f   ratio %5.2f (target <= 2)\n", c.label, rows,
                        median(page_) / 1e6, median(plain) / 1e6, median(ratio));
            std::fflush(stdout);
        }
        std::printf("  EXPLAIN of the search: ");
        // The EXPLAIN names the table without its database.
        run(root, QByteArray("USE ") + kDatabase);
        // The indexes assume EXPLAIN columns id, select_type, table, type, possible_keys, key,
        // key_len, ref, rows, Extra, with no partitions column.
        for (const auto &r : run(root, "EXPLAIN " + cases[1].bare))
            std::printf("type=%s key=%s rows=%s extra=%s\n", qPrintable(r.value(3)), qPrintable(r.value(5)),
                        qPrintable(r.value(8)), qPrintable(r.value(9)));
        // The bare connection is remade for each size; root stays open across sizes.
        mysql_close(bare);
    }
    mysql_close(root);
    return 0;
}
