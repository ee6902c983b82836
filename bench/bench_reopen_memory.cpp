// The heap kept per reopen of the screens staff open from a patient's record,
// opened and closed as they open them: the mouse moves onto the record's
// action button, presses and lets go, then the same on the menu entry (and on
// the form's button of "Contracts and Forms"), the screen loads and is drawn,
// and the mouse presses its back arrow. Every screen is signed, as a patient's
// are once filled in. The heap in use (malloc's own count; the sanitizer's in
// the checked build) is read after a warm-up and again after the reopens,
// beside the record's own reopen (pushed, drawn, closed by its back arrow) and
// a bare widget, in the same run.
//   bench_reopen_memory [ENV_FILE] [reopens] [screen...]
// Screens: record, history, chart and the forms by their names
// (InformedConsent, ...); all of them unless named. With a display ($DISPLAY)
// and no platform chosen the screens are shown on it (xcb); the offscreen
// platform paints, but not every press as a desk does.
#include "app/app.h"
#include "app/pages/view_record/dental_forms/dental_chart.h"
#include "app/pages/view_record/dental_forms/medical_history.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/navigator.h"
#include "bench/bench_support.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/signature_text.h"
#include "engine/pages/view_record/record_forms.h"
#include "engine/pages/view_record/view_record_state.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>

#include <mysql.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_BENCH_ASAN 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

using namespace velmora;
using namespace velmora::bench;

namespace {

// Its own database, another one named by $VELMORA_BENCH_DATABASE (two runs at once).
const QByteArray kDatabase =
    qEnvironmentVariableIsEmpty("VELMORA_BENCH_DATABASE") ? "vbench_memory" : qgetenv("VELMORA_BENCH_DATABASE");

QByteArray signatureText() {
    QImage stroke(120, 40, QImage::Format_ARGB32);
    stroke.fill(Qt::white);
    QPainter p(&stroke);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(10, 30, 110, 10);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    stroke.save(&buffer, "PNG");
    return encodeSignatureText(png).toLatin1();
}

void load(MYSQL *root) {
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read db/schema.sql"));
    run(root, QByteArray("DROP DATABASE IF EXISTS ") + kDatabase + "; CREATE DATABASE " + kDatabase +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; USE " + kDatabase + ";");
    run(root, schema.readAll());
    run(root, "INSERT INTO branches (branch) VALUES ('Main'), ('North')");
    run(root, "INSERT INTO patientinfo (name, nickname, sex, birthdate, branch, ortho, emailaddress) VALUES"
              " ('Ana Cruz', 'Ana', 'Female', '1990-01-01', 'Main', 'N-O', 'ana@example.com')");
    run(root, "INSERT INTO TreatmentRecord (treatmentdate, dentist, proce, amountcharged, amountpaid, PatientID,"
              " subtotaltobal, branch) SELECT '2025-01-01' + INTERVAL seq DAY, 'Dr', 'Cleaning', 1000, 500, 1, 500,"
              " 'Main' FROM seq_1_to_30");
    run(root, "INSERT INTO opticalPatientInfo (name, nickname, sex, birthdate, branch, emailaddress) VALUES"
              " ('Ben Reyes', 'Ben', 'Male', '1985-03-04', 'Main', 'ben@example.com')");
    run(root, "INSERT INTO opticalTreatmentRecord (treatmentdate, optometrist, proce, amountcharged, amountpaid,"
              " PatientID, subtotaltobal, branch) SELECT '2025-01-01' + INTERVAL seq DAY, 'Dr', 'Frame', 1000, 500,"
              " 1, 500, 'Main' FROM seq_1_to_10");
    // Signed, as a patient's history and forms are once filled in: each
    // screen shows its stored signatures and its send button.
    const QByteArray sig = signatureText();
    run(root, "INSERT INTO medicalHistory (PatientID, signature, goodHealth, physBranch, bloodType, bloodPressure)"
              " VALUES (1, '" +
                  sig + "', TRUE, 'Dr Reyes, Main', 'O', '120/80')");
    for (const char *table : {"consent", "bracesRemovalForm", "cosmeticForm", "surgeryForm", "endodonticsForm"})
        run(root, QByteArray("INSERT INTO ") + table +
                      " (PatientID, pxSignature, dentistSignature, signDate)"
                      " VALUES (1, '" +
                      sig + "', '" + sig + "', '2025-02-01')");
    for (const char *table : {"orthoContract", "oldOrthoPxConsent", "refusalForm", "prosthesisForm",
                              "opticalWarrantyForm", "opticalReplacementForm"})
        run(root, QByteArray("INSERT INTO ") + table + " (PatientID, pxSignature, signDate) VALUES (1, '" + sig +
                      "', '2025-02-01')");
}

// Counts the paints, from the moment it is armed, of the screen `screen()`
// names while `ready` holds for it: a screen counts as drawn once one came.
class Paints : public QObject {
public:
    std::function<QWidget *()> screen;
    std::function<bool(QWidget *)> ready;
    int readyPaints = 0;

    void arm(std::function<QWidget *()> which, std::function<bool(QWidget *)> isReady) {
        screen = std::move(which);
        ready = std::move(isReady);
        readyPaints = 0;
    }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && screen && o->isWidgetType()) {
            QWidget *s = screen();
            auto *w = static_cast<QWidget *>(o);
            if (s && (w == s || s->isAncestorOf(w)) && ready(s))
                ++readyPaints;
        }
        return false;
    }
};
Paints *paints = nullptr;

void waitUntil(const std::function<bool()> &done, const char *what) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (t.elapsed() > 20000)
            die(QStringLiteral("waited in vain for %1").arg(QLatin1String(what)));
    }
}

// Waits until the screen armed for has been drawn ready.
void drawn(const char *what) {
    waitUntil([] { return paints->readyPaints > 0; }, what);
    QCoreApplication::processEvents();
}

void drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// As a hand does it: onto the widget (its hover drawn), pressed, let go.
void tap(QWidget *w, const char *what) {
    if (!w || !w->isVisible())
        die(QStringLiteral("no %1 shown to press").arg(QLatin1String(what)));
    const QPoint centre = w->rect().center();
    QTest::mouseMove(w, centre);
    QCoreApplication::processEvents();
    QTest::mousePress(w, Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
    QTest::mouseRelease(w, Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
}

// The one widget named `name` that is shown in `root`.
template <typename T>
T *shown(QWidget *root, const QString &name) {
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

qint64 heapInUse() {
#ifdef VELMORA_BENCH_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    malloc_trim(0);
    return qint64(mallinfo2().uordblks);
#endif
}

// Bytes kept per reopen: the heap after `warm` reopens, then after `n` more.
double keptPerReopen(const std::function<void()> &reopen, int warm, int n, qint64 *total) {
    for (int i = 0; i < warm; ++i)
        reopen();
    drain();
    const qint64 before = heapInUse();
    for (int i = 0; i < n; ++i)
        reopen();
    drain();
    *total = heapInUse() - before;
    return double(*total) / n;
}

} // namespace

int main(int argc, char **argv) {
    keepFreedMemoryForReuse(); // the program's own heap settings, set first as it sets them
    QTemporaryDir prefs;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    bench::offscreenWithOwnPreferences(prefs);
    QApplication app(argc, argv);
    App::applyTheme(); // the program's palette: its accent set over the style's
    fonts::load();
    Paints watcher;
    paints = &watcher;
    app.installEventFilter(&watcher);
    const int reopens = argc > 2 ? std::max(10, atoi(argv[2])) : 60;
    const int warm = 20;
    QStringList only;
    for (int i = 3; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    auto wanted = [&](const QString &name) { return only.isEmpty() || only.contains(name); };
    const auto env = bench::serverEnv(argc, argv);
    DbSettings s = Settings::dbFromAssignments(env);
    s.database = QString::fromLatin1(kDatabase);
    MYSQL *root = rootConnect(env.value("VELMORA_DB_SOCKET"));
    load(root);
    bench::grant(root, "SELECT", kDatabase, s.user);
    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), QStringLiteral("Receptionist"));
    store.setText(QStringLiteral("department"), QStringLiteral("Dental"));
    store.setText(QStringLiteral("pxID"), QStringLiteral("1"));
    MySQLService::instance().setSettings(s);

    Navigator nav;
    nav.resize(900, 750);
    auto *under = new QWidget; // the list the record is opened from
    new QVBoxLayout(under);
    under->layout()->addWidget(new QLabel(QStringLiteral("Patients"), under));
    nav.push(under);
    nav.show();
    if (!QTest::qWaitForWindowExposed(&nav))
        die(QStringLiteral("the window was not shown"));

    auto any = [](QWidget *) { return true; };
    // The screen's back arrow, until `returnTo` is on top again and drawn.
    auto back = [&](QWidget *screen, QWidget *returnTo, std::function<bool(QWidget *)> ready) {
        paints->arm([&nav, returnTo] { return nav.top() == returnTo ? returnTo : nullptr; }, std::move(ready));
        tap(shown<QToolButton>(screen, QStringLiteral("backButton")), "back arrow");
        drawn("the screen under it to be drawn");
        drain();
    };
    // `open`, then waits until a screen other than `from` is on top and drawn
    // ready; returns it.
    auto opened = [&](QWidget *from, const std::function<void()> &open, std::function<bool(QWidget *)> ready,
                      const char *what) {
        paints->arm([&nav, from] { return nav.top() != from ? nav.top() : nullptr; }, std::move(ready));
        open();
        drawn(what);
        return nav.top();
    };
    auto recordReady = [](QWidget *w) {
        auto *r = qobject_cast<ViewRecord *>(w);
        return r && !r->state()->isLoading && !r->state()->allBranches.isEmpty() &&
               r->findChild<QToolButton *>(QStringLiteral("actionButton"))->isVisible();
    };

    // The record's own reopen: opened over the list, drawn, closed by its arrow.
    auto openRecord = [&] {
        return static_cast<ViewRecord *>(opened(
            under, [&] { nav.push(new ViewRecord); }, recordReady, "the record"));
    };
    auto record = [&] { back(openRecord(), under, any); };

    // The record the other screens are opened from stays open under them.
    ViewRecord *from = nullptr;
    auto fromRecord = [&](const QString &department) {
        if (from && from->state()->department == departmentOrOptical(department))
            return from;
        if (from) {
            back(from, under, any);
            from = nullptr;
        }
        store.setText(QStringLiteral("department"), department);
        from = openRecord();
        return from;
    };
    // The action button, then the menu entry `key`.
    auto menu = [&](ViewRecord *r, const QString &key) {
        tap(r->findChild<QToolButton *>(QStringLiteral("actionButton")), "action button");
        waitUntil([&] { return shown<QWidget>(r, QStringLiteral("actionLabel_") + key); }, "the menu");
        QCoreApplication::processEvents();
        tap(shown<QWidget>(r, QStringLiteral("actionLabel_") + key), "menu entry");
    };
    // Opens a screen of the record's menu by `open`, then closes it.
    auto openAndClose = [&](ViewRecord *r, const std::function<void()> &open, std::function<bool(QWidget *)> ready,
                            const char *what) {
        QWidget *screen = opened(r, open, std::move(ready), what);
        back(screen, r, recordReady);
    };
    auto history = [&] {
        ViewRecord *r = fromRecord(QStringLiteral("Dental"));
        openAndClose(
            r, [&] { menu(r, QStringLiteral("medicalHistory")); },
            [](QWidget *w) {
                auto *h = qobject_cast<MedicalHistory *>(w);
                return h && !h->state()->isLoading;
            },
            "the medical history");
    };
    auto chart = [&] {
        ViewRecord *r = fromRecord(QStringLiteral("Dental"));
        openAndClose(
            r, [&] { menu(r, QStringLiteral("dentalChart")); },
            [](QWidget *w) {
                auto *c = qobject_cast<DentalChart *>(w);
                return c && !c->state()->isLoading;
            },
            "the dental chart");
    };
    auto formReady = [](QWidget *w) {
        auto *f = qobject_cast<SignedFormPage *>(w);
        return f && !f->formState().isLoading;
    };
    auto formsDialog = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("formsDialog") && w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    auto form = [&](const FormRow &row) {
        return [&, row] {
            ViewRecord *r = fromRecord(row.dental ? QStringLiteral("Dental") : QStringLiteral("Optical"));
            openAndClose(
                r,
                [&] {
                    if (row.menu == FormMenu::ActionButton) {
                        menu(r, row.key);
                        return;
                    }
                    paints->arm(formsDialog, any);
                    menu(r, QStringLiteral("contractsAndForms"));
                    drawn("the forms dialog");
                    QWidget *dialog = formsDialog();
                    paints->arm([&nav, r] { return nav.top() != r ? nav.top() : nullptr; }, formReady);
                    tap(shown<QAbstractButton>(dialog, QStringLiteral("form_") + row.key), "form button");
                },
                formReady, "the form");
        };
    };
    auto bare = [&] {
        auto *w = new QWidget;
        auto *column = new QVBoxLayout(w);
        auto *arrow = new QToolButton(w);
        arrow->setObjectName(QStringLiteral("backButton"));
        arrow->setText(QStringLiteral("<"));
        arrow->setAutoRaise(true);
        QObject::connect(arrow, &QToolButton::clicked, &nav, [&nav] { nav.pop(); });
        column->addWidget(arrow);
        column->addWidget(new QLabel(QStringLiteral("Ana Cruz"), w));
        opened(
            under, [&] { nav.push(w); }, any, "the bare widget");
        back(w, under, any);
    };

    std::printf("heap kept per reopen (bytes), on %s, after a warm-up of %d, over %d reopens\n",
                qPrintable(QGuiApplication::platformName()), warm, reopens);
    qint64 total = 0;
    const double b = keptPerReopen(bare, warm, reopens, &total);
    std::printf("  %-24s %9.0f per reopen (%+lld in all)\n", "bare widget", b, (long long)total);
    const double r = keptPerReopen(record, warm, reopens, &total);
    std::printf("  %-24s %9.0f per reopen (%+lld in all; the baseline)\n", "patient record", r, (long long)total);
    // Against the record: what a screen keeps beyond what the record keeps,
    // and the ratio of the two where the record keeps anything to speak of.
    auto row = [&](const char *name, const std::function<void()> &reopen) {
        const double kept = keptPerReopen(reopen, warm, reopens, &total);
        const QString ratio =
            std::abs(r) >= 10 ? QString::number(kept / r, 'f', 2) : QStringLiteral("- (the record keeps nothing)");
        std::printf("  %-24s %9.0f per reopen (%+lld in all); %+.0f over the record, ratio %s; target: within a few "
                    "hundred of the record\n",
                    name, kept, (long long)total, kept - r, qPrintable(ratio));
        std::fflush(stdout);
    };
    if (wanted(QStringLiteral("history")))
        row("medical history", history);
    if (wanted(QStringLiteral("chart")))
        row("dental chart", chart);
    for (bool dental : {true, false})
        for (FormMenu where : {FormMenu::ActionButton, FormMenu::FormsDialog})
            for (const FormRow &f : formsInMenu(dental, where))
                if (wanted(f.form))
                    row(qPrintable(f.title), form(f));
    if (from)
        back(from, under, any);
    mysql_close(root);
    // For a heap profiler: what is held now counts as never freed (the pixmap
    // cache is emptied when the application ends); two runs of different
    // lengths compared show what each reopen keeps.
    if (qEnvironmentVariableIsSet("VELMORA_BENCH_HOLD_AT_EXIT")) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}
