// The dental chart: opening it (from the screen's creation to its cells shown
// and painted) and saving one changed cell (from SAVE to the cells shown
// again), against its statement sent bare on the connector over a TLS
// connection of its own.
//   bench_dental_chart [ENV_FILE] [rounds]
#include "bench_support.h"
#include "infra/mysql_service.h"
#include "infra/sql_render.h"
#include "pages/view_record/dental_forms/dental_chart.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <mysql.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

const char *kDatabase = "vbench_chart";

void load(MYSQL *root) {
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read db/schema.sql"));
    run(root, QByteArray("DROP DATABASE IF EXISTS ") + kDatabase + "; CREATE DATABASE " + kDatabase +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; USE " + kDatabase + ";");
    run(root, schema.readAll());
    run(root, "INSERT INTO branches (branch) VALUES ('Branch 1')");
    run(root, "INSERT INTO patientinfo (name, sex, birthdate, branch, ortho) SELECT CONCAT('Patient ', seq), 'Female',"
              " '1990-01-01', 'Branch 1', 'N-O' FROM seq_1_to_1000");
}

void waitUntil(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents(); // painted
}

double timeBare(MYSQL *bare, const QByteArray &statement) {
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(bare, statement.constData(), (unsigned long)statement.size()))
        die(QStringLiteral("bare statement failed: %1").arg(QString::fromUtf8(mysql_error(bare))));
    if (MYSQL_RES *res = mysql_store_result(bare)) {
        while (mysql_fetch_row(res)) {
        }
        mysql_free_result(res);
    }
    return double(t.nsecsElapsed());
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir prefs;
    bench::offscreenWithOwnPreferences(prefs);
    QApplication app(argc, argv);
    fonts::load();
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    const auto env = bench::serverEnv(argc, argv);
    DbSettings s = Settings::dbFromAssignments(env);
    s.database = QString::fromLatin1(kDatabase);

    MYSQL *root = rootConnect(env.value("VELMORA_DB_SOCKET"));
    load(root);
    bench::grant(root, "SELECT, INSERT, UPDATE, DELETE", kDatabase, s.user);
    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), QStringLiteral("Admin"));
    store.setText(QStringLiteral("department"), QStringLiteral("Dental"));
    MySQLService::instance().setSettings(s);
    MYSQL *bare = bench::bareConnect(s);
    const Escaper escape = [bare](const QByteArray &text) {
        QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
        out.resize(qsizetype(mysql_real_escape_string(bare, out.data(), text.constData(), (unsigned long)text.size())));
        return out;
    };

    // Opening: patient 1, whose chart is saved once first so that the load
    // decodes a stored chart.
    double madeNs = 0;   // of the last open: the screen made and shown, before the load's answer
    double loadedNs = 0; // of the last open: the load's end, the cells' page switched to
    auto open = [&madeNs, &loadedNs] {
        QElapsedTimer t;
        t.start();
        auto chart = std::make_unique<DentalChart>(QStringLiteral("Patient 1"), 1);
        chart->resize(825, 750);
        chart->show();
        madeNs = double(t.nsecsElapsed());
        while (chart->state()->isLoading)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        loadedNs = double(t.nsecsElapsed());
        QCoreApplication::processEvents(); // painted
        return chart;
    };
    {
        auto chart = open();
        chart->editCell(ToothGroupId::UpperPerm, QStringLiteral("18u"));
        chart->editor()->setText(QStringLiteral("A"));
        chart->state()->save();
        waitUntil([&] { return !chart->state()->isLoading; });
    }
    const QByteArray bareLoad =
        renderStatement(DentalChartState::loadStatement(), {{QStringLiteral("pxID"), 1}}, escape);
    std::vector<double> openPage, openBare, openRatio, openMade, openLoaded, stateOnly;
    for (int r = 0; r < rounds + 1; ++r) {
        QElapsedTimer t;
        t.start();
        auto chart = open();
        const double p = double(t.nsecsElapsed());
        chart.reset();
        QCoreApplication::processEvents();
        const double b = timeBare(bare, bareLoad);
        // The load alone, through the database service, without the screen.
        QElapsedTimer ts;
        ts.start();
        {
            DentalChartState state(1, nullptr, true);
            while (state.isLoading)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        const double sOnly = double(ts.nsecsElapsed());
        if (r == 0)
            continue; // warming
        stateOnly.push_back(sOnly);
        openPage.push_back(p);
        openMade.push_back(madeNs);
        openLoaded.push_back(loadedNs);
        openBare.push_back(b);
        openRatio.push_back(p / b);
    }
    std::printf("medians of %d rounds (ms); ratio = chart / bare statement\n", rounds);
    std::printf("  open the chart   %8.2f   bare %6.2f   ratio %6.2f (target <= 3); made and shown in %.2f,"
                " loaded at %.2f; the load alone (state, no screen) %.2f\n",
                median(openPage) / 1e6, median(openBare) / 1e6, median(openRatio), median(openMade) / 1e6,
                median(openLoaded) / 1e6, median(stateOnly) / 1e6);

    // Saving one cell, changed back and forth; the bare UPDATE does the same on
    // patient 2.
    auto chart = open();
    std::optional<QString> bareStored;
    std::vector<double> savePage, saveBare, saveRatio;
    for (int r = 0; r < rounds + 1; ++r) {
        const QString value = r % 2 ? QStringLiteral("B") : QStringLiteral("C");
        chart->editCell(ToothGroupId::UpperPerm, QStringLiteral("18u"));
        chart->editor()->setText(QString());
        chart->editor()->setText(value);
        QElapsedTimer t;
        t.start();
        chart->state()->save();
        waitUntil([&] { return !chart->state()->isLoading; });
        const double p = double(t.nsecsElapsed());
        const QString text = *chart->state()->dentalChartJSON;
        const QByteArray update =
            renderStatement(DentalChartState::saveStatement(),
                            {{QStringLiteral("dentChart"), text},
                             {QStringLiteral("pxID"), 2},
                             {QStringLiteral("loaded"), bareStored ? QVariant(*bareStored) : QVariant()}},
                            escape);
        const double b = timeBare(bare, update);
        if (mysql_affected_rows(bare) != 1)
            die(QStringLiteral("the bare save changed nothing"));
        bareStored = text;
        if (r == 0)
            continue;
        savePage.push_back(p);
        saveBare.push_back(b);
        saveRatio.push_back(p / b);
    }
    std::printf("  save one cell    %8.2f   bare %6.2f   ratio %6.2f (target <= 3)\n", median(savePage) / 1e6,
                median(saveBare) / 1e6, median(saveRatio));
    mysql_close(bare);
    mysql_close(root);
    return 0;
}
