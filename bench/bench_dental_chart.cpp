// The dental chart: opening it (from the screen's creation to its cells shown
// and painted) and saving one changed cell (from SAVE to the cells shown and
// painted again), against its statement sent bare on the connector over a TLS
// connection of its own.
//
// The chart opens as the patient record opens it: pushed onto the screens'
// stack of a window that is already shown. Opening it as a window of its own
// (a new native window and backing store at each open, which the program never
// does) is printed beside it.
//   bench_dental_chart [ENV_FILE] [rounds]
#include "app/pages/view_record/dental_forms/dental_chart.h"
#include "app/utils/navigator.h"
#include "bench/bench_support.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/sql_render.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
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

// When the chart's cells and its SAVE were last painted with the chart
// loaded: the end of an open or of a save is their first paint after it.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QElapsedTimer &clock) : _clock(clock) { qApp->installEventFilter(this); }
    void watch(DentalChart *chart) {
        _chart = chart;
        _cells = _save = false;
    }
    bool painted() const { return _cells && _save; }
    double at() const { return _at; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() != QEvent::Paint || !_chart || _chart->state()->isLoading || painted())
            return false;
        const QString name = o->objectName();
        if (name == QLatin1String("cells_lowerTempTeeth"))
            _cells = true;
        else if (name == QLatin1String("saveButton"))
            _save = true;
        else
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !_chart->isAncestorOf(w))
            return false;
        if (painted())
            _at = double(_clock.nsecsElapsed());
        return false;
    }

private:
    const QElapsedTimer &_clock;
    QPointer<DentalChart> _chart;
    bool _cells = false;
    bool _save = false;
    double _at = 0;
};

void waitUntil(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

struct Open {
    double total = 0;  // to the cells and SAVE painted
    double made = 0;   // the screen made and shown, before the load's answer
    double loaded = 0; // the load's end
};

// One open. `navigator` null: as a window of its own.
[[gnu::noinline]] Open openChart(PaintWatch &watch, QElapsedTimer &clock, Navigator *navigator,
                                 std::unique_ptr<DentalChart> &owned) {
    Open out;
    clock.start();
    auto *chart = new DentalChart(QStringLiteral("Patient 1"), 1);
    watch.watch(chart);
    if (navigator) {
        navigator->push(chart);
    } else {
        owned.reset(chart);
        chart->resize(825, 750);
        chart->show();
    }
    out.made = double(clock.nsecsElapsed());
    waitUntil([chart] { return !chart->state()->isLoading; });
    out.loaded = double(clock.nsecsElapsed());
    waitUntil([&watch] { return watch.painted(); });
    out.total = watch.at();
    return out;
}

// The rounds' opens, apart from the program's first (for a profiler to pick out).
[[gnu::noinline]] Open roundOpen(PaintWatch &watch, QElapsedTimer &clock, Navigator *navigator,
                                 std::unique_ptr<DentalChart> &owned) {
    return openChart(watch, clock, navigator, owned);
}

void closeChart(Navigator *navigator, std::unique_ptr<DentalChart> &owned) {
    if (navigator)
        navigator->pop();
    owned.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

[[gnu::noinline]] double saveChart(PaintWatch &watch, QElapsedTimer &clock, DentalChart *chart) {
    clock.start();
    watch.watch(chart);
    chart->state()->save();
    waitUntil([&watch] { return watch.painted(); });
    return watch.at();
}

} // namespace

int main(int argc, char **argv) {
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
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

    // The program's window with its stack of screens, a page under the chart
    // as the record is.
    QWidget window;
    window.setObjectName(QStringLiteral("app"));
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(&window);
    column->addWidget(navigator);
    navigator->push(new QWidget);
    window.resize(825, 750);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    PaintWatch watch(clock);
    std::unique_ptr<DentalChart> owned;

    // Opening: patient 1, whose chart is saved once first so that the load
    // decodes a stored chart. The first open of the program is printed apart:
    // fonts and the cells' pictures are made once per program.
    const Open first = openChart(watch, clock, navigator, owned);
    {
        auto *chart = qobject_cast<DentalChart *>(navigator->top());
        chart->editCell(ToothGroupId::UpperPerm, QStringLiteral("18u"));
        chart->editor()->setText(QStringLiteral("A"));
        saveChart(watch, clock, chart);
        closeChart(navigator, owned);
    }
    const QByteArray bareLoad =
        renderStatement(DentalChartState::loadStatement(), {{QStringLiteral("pxID"), 1}}, escape);
    std::vector<double> openPage, openBare, openRatio, openMade, openLoaded, stateOnly, windowPage, windowRatio;
    for (int r = 0; r < rounds + 1; ++r) {
        const Open o = roundOpen(watch, clock, navigator, owned);
        closeChart(navigator, owned);
        const double b = timeBare(bare, bareLoad);
        const Open w = roundOpen(watch, clock, nullptr, owned);
        closeChart(nullptr, owned);
        // The load alone, through the database service, without the screen.
        QElapsedTimer ts;
        ts.start();
        {
            DentalChartState state(1, nullptr, true);
            waitUntil([&state] { return !state.isLoading; });
        }
        const double sOnly = double(ts.nsecsElapsed());
        if (r == 0)
            continue; // warming
        stateOnly.push_back(sOnly);
        openPage.push_back(o.total);
        openMade.push_back(o.made);
        openLoaded.push_back(o.loaded);
        openBare.push_back(b);
        openRatio.push_back(o.total / b);
        windowPage.push_back(w.total);
        windowRatio.push_back(w.total / b);
    }
    std::printf("medians of %d rounds (ms); ratio = chart / bare statement (median of the rounds' ratios)\n", rounds);
    std::printf("  open the chart   %8.2f   bare %6.2f   ratio %6.2f (target <= 3); pushed in %.2f, loaded at %.2f;"
                " the load alone (state, no screen) %.2f\n",
                median(openPage) / 1e6, median(openBare) / 1e6, median(openRatio), median(openMade) / 1e6,
                median(openLoaded) / 1e6, median(stateOnly) / 1e6);
    std::printf("  the same as a window of its own %.2f, ratio %.2f; the program's first open %.2f\n",
                median(windowPage) / 1e6, median(windowRatio), first.total / 1e6);

    // Saving one cell, changed back and forth; the bare UPDATE does the same on
    // patient 2.
    openChart(watch, clock, navigator, owned);
    auto *chart = qobject_cast<DentalChart *>(navigator->top());
    std::optional<QString> bareStored;
    std::vector<double> savePage, saveBare, saveRatio, saveState;
    // The same save through the state alone, without a screen, on patient 3:
    // what the save's unit costs on the database service's road.
    DentalChartState alone(3, nullptr, true);
    waitUntil([&alone] { return !alone.isLoading; });
    for (int r = 0; r < rounds + 1; ++r) {
        const QString value = r % 2 ? QStringLiteral("B") : QStringLiteral("C");
        chart->editCell(ToothGroupId::UpperPerm, QStringLiteral("18u"));
        chart->editor()->setText(QString());
        chart->editor()->setText(value);
        QCoreApplication::processEvents();
        const double p = saveChart(watch, clock, chart);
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
        alone.edit(ToothGroupId::UpperPerm, 0, QStringLiteral("18u"), value);
        QElapsedTimer ts;
        ts.start();
        alone.save();
        waitUntil([&alone] { return !alone.isLoading; });
        const double sOnly = double(ts.nsecsElapsed());
        if (r == 0)
            continue;
        saveState.push_back(sOnly);
        savePage.push_back(p);
        saveBare.push_back(b);
        saveRatio.push_back(p / b);
    }
    std::printf("  save one cell    %8.2f   bare %6.2f   ratio %6.2f (target <= 3); the save alone (state, no screen)"
                " %.2f\n",
                median(savePage) / 1e6, median(saveBare) / 1e6, median(saveRatio), median(saveState) / 1e6);
    closeChart(navigator, owned);
    mysql_close(bare);
    mysql_close(root);
    return 0;
}
