// The heap kept per reopen of the patient record, of the medical history (on
// its own, and from the record's menu with the record under it, as the staff
// open it) and of a signed form (the informed consent): each is opened,
// loaded from the database, shown and closed again many times, and the heap
// in use (malloc's own count; the sanitizer's in the checked build) is read
// after a warm-up and at the end; beside it the same for a bare widget with a
// label and a button.
//   bench_reopen_memory [ENV_FILE] [reopens]
#include "app/pages/view_record/dental_forms/medical_history.h"
#include "app/pages/view_record/record_form_screen.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/navigator.h"
#include "bench/bench_support.h"
#include "engine/infra/mysql_service.h"
#include "engine/pages/view_record/view_record_state.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include "engine/model/signature_text.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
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

const char *kDatabase = "vbench_memory";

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
    // A signed history, as a patient's is once filled in: the screen shows
    // the stored signature and the send button.
    QImage stroke(120, 40, QImage::Format_ARGB32);
    stroke.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    stroke.save(&buffer, "PNG");
    run(root, "INSERT INTO medicalHistory (PatientID, signature, goodHealth, physBranch, bloodType, bloodPressure)"
              " VALUES (1, '" +
                  encodeSignatureText(png).toLatin1() + "', TRUE, 'Dr Reyes, Main', 'O', '120/80')");
}

void settle(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (t.elapsed() > 20000)
            die(QStringLiteral("a screen did not finish loading"));
    }
    QCoreApplication::processEvents();
}

void drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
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
    bench::offscreenWithOwnPreferences(prefs);
    QApplication app(argc, argv);
    fonts::load();
    const int reopens = argc > 2 ? std::max(10, atoi(argv[2])) : 200;
    const auto env = bench::serverEnv(argc, argv);
    DbSettings s = Settings::dbFromAssignments(env);
    s.database = QString::fromLatin1(kDatabase);
    MYSQL *root = rootConnect(env.value("VELMORA_DB_SOCKET"));
    load(root);
    bench::grant(root, "SELECT", kDatabase, s.user);
    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), QStringLiteral("Admin"));
    store.setText(QStringLiteral("department"), QStringLiteral("Dental"));
    store.setText(QStringLiteral("pxID"), QStringLiteral("1"));
    MySQLService::instance().setSettings(s);

    Navigator nav;
    nav.resize(900, 750);
    nav.push(new QWidget);
    nav.show();

    auto record = [&] {
        auto *r = new ViewRecord;
        nav.push(r);
        settle([&] { return !r->state()->isLoading && !r->state()->allBranches.isEmpty(); });
        nav.pop();
        drain();
    };
    auto history = [&] {
        auto *h = new MedicalHistory(MedicalHistoryState::Patient{
            1, QStringLiteral("Ana Cruz"), QStringLiteral("Female"), QStringLiteral("ana@example.com"), false});
        nav.push(h);
        settle([&] { return !h->state()->isLoading; });
        nav.pop();
        drain();
    };
    // The record's menu: the action button, then "Medical History"; the
    // record stays open under every reopen.
    ViewRecord *under = nullptr;
    auto historyFromRecord = [&] {
        if (!under) {
            under = new ViewRecord;
            nav.push(under);
            settle([&] { return !under->state()->isLoading && !under->state()->allBranches.isEmpty(); });
        }
        under->findChild<QToolButton *>(QStringLiteral("actionButton"))->click();
        under->findChild<QToolButton *>(QStringLiteral("action_medicalHistory"))->click();
        settle([&] {
            auto *h = qobject_cast<MedicalHistory *>(nav.top());
            return h && !h->state()->isLoading;
        });
        nav.pop();
        drain();
    };
    const FormPatient ana{QStringLiteral("Ana Cruz"), QStringLiteral("ana@example.com"), 1, 30};
    auto signedForm = [&](SignedFormPage *f) {
        nav.push(f);
        settle([&] { return !f->formState().isLoading; });
        nav.pop();
        drain();
    };
    auto form = [&] { signedForm(makeRecordForm(QStringLiteral("InformedConsent"), ana)); };
    auto refusal = [&] { signedForm(makeRecordForm(QStringLiteral("RefusalForm"), ana)); };
    auto warranty = [&] { signedForm(makeRecordForm(QStringLiteral("WarrantyForm"), ana)); };
    auto bare = [&] {
        auto *w = new QWidget;
        auto *column = new QVBoxLayout(w);
        column->addWidget(new QLabel(QStringLiteral("Ana Cruz"), w));
        column->addWidget(new QPushButton(QStringLiteral("OK"), w));
        nav.push(w);
        QCoreApplication::processEvents();
        nav.pop();
        drain();
    };

    std::printf("heap kept per reopen (bytes), after a warm-up of 20, over %d reopens\n", reopens);
    qint64 total = 0;
    const double b = keptPerReopen(bare, 20, reopens, &total);
    std::printf("  bare widget           %9.0f per reopen (%+lld in all)\n", b, (long long)total);
    const int connections = MySQLService::instance().connectionsMade();
    const double r = keptPerReopen(record, 20, reopens, &total);
    std::printf("  patient record        %9.0f per reopen (%+lld in all; target: flat); %d connections opened\n", r,
                (long long)total, MySQLService::instance().connectionsMade() - connections);
    const double h = keptPerReopen(history, 20, reopens, &total);
    std::printf("  medical history       %9.0f per reopen (%+lld in all; target: flat)\n", h, (long long)total);
    const double hr = keptPerReopen(historyFromRecord, 20, reopens, &total);
    std::printf("  history from record   %9.0f per reopen (%+lld in all; target: flat)\n", hr, (long long)total);
    if (under) {
        nav.pop();
        drain();
    }
    const double f = keptPerReopen(form, 20, reopens, &total);
    std::printf("  informed consent      %9.0f per reopen (%+lld in all; target: flat)\n", f, (long long)total);
    const double rf = keptPerReopen(refusal, 20, reopens, &total);
    std::printf("  refusal form          %9.0f per reopen (%+lld in all; target: flat)\n", rf, (long long)total);
    const double w = keptPerReopen(warranty, 20, reopens, &total);
    std::printf("  warranty form         %9.0f per reopen (%+lld in all; target: flat)\n", w, (long long)total);
    mysql_close(root);
    return 0;
}
