// velmora-tool screenshots: PNGs of the real screens, drawn by the real widgets
// against the demo database (see demo_database.h).
#include "tools/demo_database.h"
#include "tools/tool_commands.h"

#include "app/app.h"
#include "app/pages/all_patients.h"
#include "app/pages/main_screen.h"
#include "app/pages/reports/expenses.h"
#include "app/pages/reports/financials/financials.h"
#include "app/pages/reports/patients_today/patients_today.h"
#include "app/pages/reports/sales_today/sales_today.h"
#include "app/pages/view_record/dental_forms/dental_chart.h"
#include "app/pages/view_record/dental_forms/medical_history.h"
#include "app/pages/view_record/image_paint/image_paint.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/pages/view_record/record_form_screen.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/drawing/image_painter.h"
#include "app/utils/drawing/paint_canvas.h"
#include "app/utils/line_chart.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/signature_pad.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/update_dialog.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/settings.h"
#include "engine/pages/reports/financials/financials_state.h"
#include "engine/pages/view_record/dental_forms/medical_history_pdf.h"
#include "engine/pages/view_record/image_paint/image_paint_state.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>

using namespace velmora;
using demo::DemoDatabase;
using demo::kRecordPatient;

namespace {

// Writes the picture as a PNG named `name` in `dir` and prints its path on standard output, so the
// made files can be listed from the tool's output. A failed write is reported on standard error
// and gives false; callers fold that into their `ok` and carry on.
bool save(const QPixmap &picture, const QDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "velmora-tool: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The window as it looks with `dialog` open over it: dimmed, the dialog centred.
QPixmap withDialog(QWidget &root, QWidget *dialog) {
    // Sized to its size hint first, so the grab below has the size the dialog takes when laid out.
    dialog->adjustSize();
    QPixmap picture = root.grab();
    QPainter p(&picture);
    p.fillRect(QRect(QPoint(0, 0), root.size()), QColor(0, 0, 0, 138)); // the barrier behind a dialog
    const QPixmap d = dialog->grab();
    // The dialog is centred by its device-independent size, so a high-density grab is not placed
    // as if it were larger. For example, a 400 by 200 dialog over the 825 by 750 window is drawn
    // at (212, 275), as integer division gives (825 - 400) / 2 = 212.
    const QSize size = d.deviceIndependentSize().toSize();
    p.drawPixmap(QPoint((root.width() - size.width()) / 2, (root.height() - size.height()) / 2), d);
    return picture;
}

// Sets the signed-in account the screens read. The store is cleared first, so nothing from the
// account before stays, a pxID included. An Admin gets no permission lists written at all; other
// roles get both, even when a list is empty.
void storeAccount(const QString &username, const QString &name, const QString &role, const QString &department,
                  const QStringList &dental, const QStringList &optical) {
    Preferences &store = Preferences::store();
    store.clear();
    if (role != QLatin1String("Admin")) {
        store.setList(QStringLiteral("dentalPermissions"), dental);
        store.setList(QStringLiteral("opticalPermissions"), optical);
    }
    store.setText(QStringLiteral("role"), role);
    store.setText(QStringLiteral("department"), department);
    store.setText(QStringLiteral("name"), name);
    store.setText(QStringLiteral("username"), username);
}

// Runs a nested event loop for `ms` milliseconds, so timers, database replies and repaints go on
// while the tool waits. The timer is tied to the loop as its context, so it cannot fire into a
// loop that has already gone.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A contract of patient 2 signed in the old wording (before 6 January 2026).
QCoro::Task<QString> insertOldContract(QByteArray signature) {
    // The statement runs through the shared service, which points at the demo database by then.
    // The signature's PNG bytes are bound as :sig rather than written into the text.
    co_await velmora::MySQLService::instance().execute(
        QStringLiteral(
            "INSERT INTO orthoContract (PatientID, pxSignature, signDate, totalPackage, downpayment, monthly,"
            " treatmentTime) VALUES (2, :sig, '2025-11-20', '55000', '10000', '1500', '24 months');"),
        {{QStringLiteral("sig"), signature}});
    // The empty string exists only so that runToEnd, which takes a QString task, can drive this
    // insert.
    co_return QString();
}

// --- waiting and clicking ------------------------------------------------------

// Processes events until no spinner shows in `root` or in a dialog over it and
// `busy` (when given) says the screen is done, for a moment in a row; false when
// that has not happened within `limitMs`.
bool waitForData(QWidget &root, const QString &what, const std::function<bool()> &busy = {}, int limitMs = 15000) {
    // The clock counts the first 150 ms wait too, so the default limit leaves about 14.85 s of
    // polling.
    QElapsedTimer clock;
    clock.start();
    wait(150); // the screen starts its statements
    int quiet = 0;
    while (clock.elapsed() < limitMs) {
        // An empty `busy` converts to false here and is never called.
        bool loading = busy && busy();
        QList<QWidget *> tops{&root};
        // A dialog is a window of its own, not a child of root, so its spinners are searched for
        // through every visible top-level window.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &root && w->isVisible())
                tops << w;
        for (QWidget *top : tops)
            for (const Spinner *s : top->findChildren<Spinner *>())
                loading = loading || s->isVisible();
        // Any loading resets the count. Four quiet passes in a row, 50 ms apart, end the wait, so
        // a spinner that is hidden briefly between two statements does not end it early.
        quiet = loading ? 0 : quiet + 1;
        if (quiet >= 4)
            return true;
        wait(50);
    }
    // On a timeout the caller still takes its picture, possibly of a half-loaded screen; only its
    // result turns false.
    std::fprintf(stderr, "velmora-tool: %s still loading after %d ms\n", qPrintable(what), limitMs);
    return false;
}

// The button is searched for by object name anywhere under root. A missing or disabled button is
// reported, nothing is clicked, and the result is false.
bool click(QWidget &root, const QString &objectName) {
    auto *button = root.findChild<QAbstractButton *>(objectName);
    if (!button || !button->isEnabled()) {
        std::fprintf(stderr, "velmora-tool: no enabled button %s\n", qPrintable(objectName));
        return false;
    }
    button->click();
    return true;
}

// Finds a dialog by object name among the top-level windows. A hidden window with that name does
// not count, so a dialog closed earlier is not taken for the one just opened.
QWidget *visibleTopLevel(const QString &objectName) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return w;
    return nullptr;
}

// A main screen showing page `index`, as the only screen.
MainScreen *showPage(App &root, int index) {
    // replaceAll drops every screen on the navigator, so each page starts from a fresh main
    // screen. An index that pageFromIndex does not map falls back to the home page.
    auto *main = new MainScreen;
    root.navigator()->replaceAll(main);
    main->changePage(pageFromIndex(index).value_or(Page::Home));
    return main;
}

// --- the dental chart and the medical history ------------------------------------

// The chart empty and filled, the questionnaire unsigned, signed as a
// receptionist and as an administrator, and the first page of its document.
bool dentalFormsScreenshots(App &root, const QDir &dir, int pxID, const QString &pxName) {
    // Each step is written as `ok = step && ok`, with the step first, so it always runs. A failed
    // step turns the result false without skipping the pictures after it.
    bool ok = true;
    auto *chart = new DentalChart(pxName, pxID);
    root.navigator()->push(chart);
    ok = waitForData(root, QStringLiteral("the dental chart"), [chart] { return chart->state()->isLoading; }) && ok;
    ok = save(root.grab(), dir, QStringLiteral("15_dental_chart_empty.png")) && ok;
    // Each key is a tooth group and a cell, split at the underscore below. For example,
    // upperPermTeeth_16l gives the group upperPermTeeth and the cell 16l.
    const QList<QPair<QString, QString>> marks{
        {"upperPermTeeth_18u", "X"}, {"upperPermTeeth_16u", "C"}, {"upperPermTeeth_16l", "F"},
        {"upperPermTeeth_21u", "✓"}, {"lowerPermTeeth_36u", "A"}, {"lowerPermTeeth_36l", "C"},
        {"lowerPermTeeth_48u", "X"}, {"upperTempTeeth_55u", "é"}, {"lowerTempTeeth_75l", "M"},
    };
    for (const auto &[cell, value] : marks) {
        const QString group = cell.section(QLatin1Char('_'), 0, 0);
        // A value is typed only when the group is found in toothGroups and editCell opens an
        // editor for that cell. A key that matches neither is skipped without a message.
        for (const ToothGroupInfo &info : toothGroups())
            if (info.key == group && chart->editCell(info.id, cell.section(QLatin1Char('_'), 1)))
                chart->editor()->setText(value);
    }
    chart->setFocus(); // no cursor in the picture
    chart->state()->save();
    ok = waitForData(root, QStringLiteral("the chart's save"), [chart] { return chart->state()->isLoading; }) && ok;
    ok = save(root.grab(), dir, QStringLiteral("16_dental_chart_filled.png")) && ok;
    root.navigator()->pop();

    using Answer = medical_history::Answer;
    // The same patient is opened twice: once with isAdmin false, to be filled in and signed as a
    // receptionist, and again below with isAdmin true, to show the stored form as an administrator
    // sees it.
    const MedicalHistoryState::Patient receptionist{pxID, pxName, QStringLiteral("Female"),
                                                    QStringLiteral("andrea.v@example.com"), false};
    auto *history = new MedicalHistory(receptionist);
    root.navigator()->push(history);
    ok = waitForData(root, QStringLiteral("the medical history"), [history] { return history->state()->isLoading; }) &&
         ok;
    ok = save(root.grab(), dir, QStringLiteral("17_medical_history_unsigned.png")) && ok;
    MedicalHistoryState *s = history->state();
    s->setTextValue(QStringLiteral("physBranch"), QStringLiteral("Paolo Reyes / Main Branch"));
    for (const char *c :
         {"goodHealth", "medTreatment", "tobacco", "drugs", "hospitalized", "pregnant", "nursing", "pills"})
        s->setAnswer(QLatin1String(c), Answer::No);
    // The loop above set goodHealth to No along with the rest; this later call makes it Yes.
    s->setAnswer(QStringLiteral("goodHealth"), Answer::Yes);
    s->setAnswer(QStringLiteral("illness"), Answer::Yes);
    s->setTextValue(QStringLiteral("illnessText"), QStringLiteral("Appendectomy, 2012"));
    s->setAnswer(QStringLiteral("medication"), Answer::Yes);
    s->setTextValue(QStringLiteral("medicationText"), QStringLiteral("Salbutamol inhaler"));
    s->setAnswer(QStringLiteral("alrgPenAnt"), Answer::Yes);
    s->setAnswer(QStringLiteral("alrgOthers"), Answer::Yes);
    s->setTextValue(QStringLiteral("alrgOthersText"), QStringLiteral("Shellfish"));
    s->setTextValue(QStringLiteral("bleedingTime"), QStringLiteral("2 min"));
    s->setTextValue(QStringLiteral("bloodType"), QStringLiteral("O+"));
    s->setTextValue(QStringLiteral("bloodPressure"), QStringLiteral("120/80"));
    s->setAnswer(QStringLiteral("asthma"), Answer::Yes);
    s->setAnswer(QStringLiteral("allergies"), Answer::Yes);
    // The signature that the save stores. The wait after the save lasts until the state reports
    // isSigned as well as until loading ends.
    history->signaturePad()->addStroke(
        {{20, 70}, {45, 25}, {70, 75}, {95, 30}, {120, 72}, {150, 40}, {185, 60}, {225, 35}});
    s->save();
    ok = waitForData(root, QStringLiteral("the history's save"), [s] { return s->isLoading || !s->isSigned; }) && ok;
    // The picture shows the signed form from its top, whatever scroll position the save left.
    if (auto *scroll = history->findChild<QScrollArea *>(QStringLiteral("historyScroll")))
        scroll->verticalScrollBar()->setValue(0);
    wait(4500); // the message bar of the save goes
    ok = save(root.grab(), dir, QStringLiteral("18_medical_history_signed_receptionist.png")) && ok;
    root.navigator()->pop();

    MedicalHistoryState::Patient admin = receptionist;
    admin.isAdmin = true;
    // A fresh page rather than the one above, so the history is loaded back from the database the
    // way an administrator opens it.
    history = new MedicalHistory(admin);
    root.navigator()->push(history);
    ok = waitForData(root, QStringLiteral("the medical history"), [history] { return history->state()->isLoading; }) &&
         ok;
    if (auto *scroll = history->findChild<QScrollArea *>(QStringLiteral("historyScroll"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        wait(200);
    }
    ok = save(root.grab(), dir, QStringLiteral("19_medical_history_signed_admin.png")) && ok;

    // The document's first page, drawn by poppler.
    try {
        // QTemporaryDir removes the PDF and the rendered page when this block ends, whether it
        // ends normally or by a throw.
        QTemporaryDir tmp;
        const QString pdfPath = tmp.filePath(QStringLiteral("history.pdf"));
        QFile file(pdfPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(medical_history::buildDocument(*history->state())) < 0)
            throw std::runtime_error("the document could not be written");
        file.close();
        const QString prefix = tmp.filePath(QStringLiteral("page"));
        QProcess render;
        // Only page 1 is rendered (-f 1 -l 1), at 100 dpi. With -singlefile, pdftoppm writes
        // prefix + ".png" with no page number, which is the name read below.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                      QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                      QStringLiteral("-singlefile"), pdfPath, prefix});
        // A pdftoppm that cannot start, or does not end within 30 s, fails here just like one that
        // exits nonzero.
        if (!render.waitForFinished(30000) || render.exitCode() != 0)
            throw std::runtime_error("pdftoppm failed");
        QPixmap page(prefix + QStringLiteral(".png"));
        if (page.isNull())
            throw std::runtime_error("pdftoppm made no picture");
        ok = save(page, dir, QStringLiteral("20_medical_history_pdf_page1.png")) && ok;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-tool: the medical history's document: %s\n", e.what());
        ok = false;
    }
    root.navigator()->pop();
    return ok;
}

// --- stock pages ------------------------------------------------------------------
// A page of the main screen with its add dialog open, saved as `name` and
// `name` + "_add"; a branch page first shows "Main Branch".
bool stockPage(App &root, const QDir &dir, int index, const QString &name, const QString &addDialog,
               const std::function<void(QWidget *)> &fillDialog = {}) {
    // When the page has a branchPicker, Main Branch is chosen and activated is emitted by hand,
    // since setCurrentIndex alone does not emit activated. The page is then waited for again.
    MainScreen *main = showPage(root, index);
    bool ok = waitForData(root, name);
    if (auto *picker = main->currentPage()->findChild<QComboBox *>(QStringLiteral("branchPicker"))) {
        const int at = picker->findText(QStringLiteral("Main Branch"));
        picker->setCurrentIndex(at);
        emit picker->activated(at);
        ok = waitForData(root, name) && ok;
    }
    ok = save(root.grab(), dir, name + QStringLiteral(".png")) && ok;
    // Without the add button there is no dialog to shoot. The page's own picture is kept, but the
    // result is false.
    if (!click(root, QStringLiteral("addStockButton")))
        return false;
    wait(300);
    QWidget *w = visibleTopLevel(addDialog);
    if (!w) {
        std::fprintf(stderr, "velmora-tool: the dialog %s did not open\n", qPrintable(addDialog));
        return false;
    }
    // The dialog's fields are set before its picture, as the lens page does.
    if (fillDialog)
        fillDialog(w);
    wait(200);
    ok = save(withDialog(root, w), dir, name + QStringLiteral("_add.png")) && ok;
    // The dialog is closed, not deleted. Once hidden, visibleTopLevel no longer returns it.
    w->close();
    wait(200);
    return ok;
}

// --- screenshots of the report pages ---------------------------------------------

bool reportScreenshots(App &root, const QDir &dir) {
    // The page at index 10 must be a Financials; otherwise none of the report pictures are taken
    // and the result is false.
    bool ok = true;
    MainScreen *main = showPage(root, 10);
    auto *fin = qobject_cast<Financials *>(main->currentPage());
    if (!fin)
        return false;
    // There are two waits: first for the branch list that fills the drop-down, then, after Main
    // Branch is chosen, for the summary itself through loadingData.
    ok = waitForData(root, QStringLiteral("the summary's branches")) && ok;
    if (auto *box = fin->findChild<QComboBox *>(QStringLiteral("branchDropDown")))
        box->setCurrentText(QStringLiteral("Main Branch"));
    ok = waitForData(root, QStringLiteral("the summary"), [fin] { return fin->state()->loadingData; }) && ok;
    ok = save(root.grab(), dir, QStringLiteral("15_financials_admin.png")) && ok;
    if (VLLineChart *chart = fin->chart()) {
        // The hovered point is yesterday's day of the month, kept at least 1: day 14 on the 15th,
        // and day 1 on the 1st. toScreen turns that day at value 0 into the chart's pixel
        // position.
        const int day = std::max(1, QDate::currentDate().day() - 1);
        const QPointF at = chart->toScreen(QPointF(day, 0));
        // The events are sent straight to the chart, so no real cursor moves. The move brings up
        // the tooltip; the press and release at the same point then push the screen of the
        // patients from sales, which is popped after its picture.
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        wait(200);
        ok = save(root.grab(), dir, QStringLiteral("16_financials_tooltip.png")) && ok;
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &press);
        QCoreApplication::sendEvent(chart, &release);
        ok = waitForData(root, QStringLiteral("the patients from sales")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("17_patients_from_sales.png")) && ok;
        root.navigator()->pop();
    } else {
        // Without a chart, neither of its two pictures is taken.
        ok = false;
    }

    main = showPage(root, 8);
    ok = waitForData(root, QStringLiteral("the day's sales")) && ok;
    ok = save(root.grab(), dir, QStringLiteral("18_sales_today_admin.png")) && ok;
    if (auto *sales = qobject_cast<SalesToday *>(main->currentPage())) {
        // Emitting rowClicked directly acts as a click on the first row. It pushes the branch's
        // screen, which is popped after its picture.
        emit sales->rowClicked(0); // the Main Branch
        ok = waitForData(root, QStringLiteral("the branch's sales")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("19_sales_today_branch.png")) && ok;
        root.navigator()->pop();
    }

    main = showPage(root, 2);
    ok = waitForData(root, QStringLiteral("the branches of today")) && ok;
    ok = save(root.grab(), dir, QStringLiteral("20_patients_today.png")) && ok;
    if (auto *today = qobject_cast<PatientsToday *>(main->currentPage())) {
        emit today->rowClicked(0);
        ok = waitForData(root, QStringLiteral("the patients of today")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("21_patients_today_branch.png")) && ok;
        root.navigator()->pop();
    }

    main = showPage(root, 9);
    auto *book = qobject_cast<Expenses *>(main->currentPage());
    if (!book)
        return false;
    ok = waitForData(root, QStringLiteral("the expense book's branches")) && ok;
    if (auto *box = book->findChild<QComboBox *>(QStringLiteral("branchDropDown")))
        box->setCurrentText(QStringLiteral("Main Branch"));
    ok = waitForData(root, QStringLiteral("the expense book")) && ok;
    ok = save(root.grab(), dir, QStringLiteral("22_expenses_admin.png")) && ok;
    // The add dialog is opened by calling the page's method, not through a button.
    book->showAlertDialogAddExpenses();
    wait(300);
    if (QWidget *w = visibleTopLevel(QStringLiteral("addExpensesDialog"))) {
        ok = save(withDialog(root, w), dir, QStringLiteral("23_expenses_add.png")) && ok;
        w->close();
    } else {
        ok = false;
    }
    wait(200);
    return ok;
}

bool stockScreenshots(App &root, const QDir &dir) {
    bool ok = true;
    // The department is switched between pages: the dental supplies are shot under Dental, the
    // frames and lenses under Optical. Each storeAccount clears the store first.
    storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                 QStringLiteral("Dental"), {}, {});
    ok = stockPage(root, dir, 4, QStringLiteral("15_dental_supplies"), QStringLiteral("addItemDialog")) && ok;
    storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                 QStringLiteral("Optical"), {}, {});
    ok = stockPage(root, dir, 5, QStringLiteral("16_frames"), QStringLiteral("addFrameDialog")) && ok;
    ok = stockPage(root, dir, 6, QStringLiteral("17_lenses"), QStringLiteral("addLensDialog"),
                   [](QWidget *dialog) {
                       // A progressive lens shows the addition picker too.
                       const QList<QPair<QString, QString>> picks{
                           {QStringLiteral("lensType"), QStringLiteral("Progressive")},
                           {QStringLiteral("coating"), QStringLiteral("Blue")},
                           {QStringLiteral("sphere"), QStringLiteral("+1.25")},
                           {QStringLiteral("cylinder"), QStringLiteral("-0.50")},
                           {QStringLiteral("addition"), QStringLiteral("2.25")}};
                       // Each pick is found by the combo box's object name; a box that is not
                       // found is skipped.
                       for (const auto &[objectName, text] : picks)
                           if (auto *box = dialog->findChild<QComboBox *>(objectName))
                               box->setCurrentText(text);
                   }) &&
         ok;
    return ok;
}
// --- end of the stock pages ------------------------------------------------------

} // namespace

int screenshots(int argc, char **argv, const QString &outdir) {
    // The pictures use a store of their own; the user's is never touched.
    QTemporaryDir prefs;
    if (!prefs.isValid())
        return 1;
    // The store's file is pointed into the temporary folder before the application object is made.
    // The accounts written below land there and vanish with the folder when this function returns.
    qputenv("VELMORA_PREFERENCES_FILE", prefs.filePath(QStringLiteral("preferences.json")).toUtf8());

    QApplication app(argc, argv);
    fonts::load();
    QDir dir;
    // mkpath also succeeds on a folder that already exists, so pictures from an earlier run are
    // written over.
    if (!dir.mkpath(outdir)) {
        std::fprintf(stderr, "velmora-tool: cannot create %s\n", qPrintable(outdir));
        return 1;
    }
    dir.setPath(outdir);

    // Every statement of the screens goes to the demo database.
    DemoDatabase demo;
    if (!demo.ok()) {
        std::fprintf(stderr, "velmora-tool: no demo database: %s\n", qPrintable(demo.error()));
        return 1;
    }
    MySQLService::instance().setSettings(demo.settings());

    // The App lives in its own block, so it and every screen on it are destroyed before the
    // service's settings are set again and before demo, declared earlier, is destroyed.
    bool ok = true;
    {
        App root;
        root.setWindowTitle(QString());
        // A fixed 825 by 750 window gives every picture the same size from run to run.
        root.resize(825, 750);
        root.show();
        wait(1500); // the sign-in page reads the version, then shows its form
        ok = save(root.grab(), dir, QStringLiteral("01_sign_in.png")) && ok;

        {
            // Parented to root, shown for half a second, then grabbed over the dimmed window.
            auto *dialog =
                new UpdateDialog(QStringLiteral("https://updates.example.invalid/velmora/velmora-update.tar.gz"),
                                 QStringLiteral("9.9.9"), &root);
            dialog->show();
            wait(500);
            ok = save(withDialog(root, dialog), dir, QStringLiteral("02_update_dialog.png")) && ok;
            delete dialog; // it refuses to be closed
        }

        // The account is stored before the main screen is made, so the screen is built for an
        // Admin of the dental department.
        storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                     QStringLiteral("Dental"), {}, {});
        root.navigator()->replaceAll(new MainScreen);
        wait(500);
        ok = save(root.grab(), dir, QStringLiteral("03_main_admin.png")) && ok;
        // The logout button's dialog is shot and then closed without an answer. When the button or
        // the dialog is missing, that picture is skipped without turning ok false.
        if (auto *logout = root.findChild<QPushButton *>(QStringLiteral("menu_logout"))) {
            logout->click();
            wait(300);
            if (QWidget *w = visibleTopLevel(QStringLiteral("logoutDialog"))) {
                ok = save(withDialog(root, w), dir, QStringLiteral("05_logout_dialog.png")) && ok;
                w->close();
            }
            wait(100);
        }

        // A receptionist of the optical department with only Main Branch in its optical
        // permissions. The main screen is made again so that its menu follows this account.
        storeAccount(QStringLiteral("rhea"), QStringLiteral("Rhea Santos"), QStringLiteral("Receptionist"),
                     QStringLiteral("Optical"), {}, {QStringLiteral("Main Branch")});
        root.navigator()->replaceAll(new MainScreen);
        wait(500);
        ok = save(root.grab(), dir, QStringLiteral("04_main_receptionist.png")) && ok;
        if (auto *group = root.findChild<QPushButton *>(QStringLiteral("menu_inventory"))) {
            group->click(); // the optical inventory group, open
            wait(300);
            ok = save(root.grab(), dir, QStringLiteral("06_main_receptionist_inventory.png")) && ok;
        }

        // The screens with rows, as an Admin of the dental department.
        storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                     QStringLiteral("Dental"), {}, {});

        // The list counts as loading while the current page is not yet an AllPatients, or while a
        // load or a further page fetch is running.
        MainScreen *main = showPage(root, 1);
        ok = waitForData(root, QStringLiteral("the patient list"),
                         [main] {
                             // The next page is asked for only when the loader row scrolls into view.
                             auto *list = qobject_cast<AllPatients *>(main->currentPage());
                             return !list || list->state()->isLoading() || list->state()->isFetching();
                         }) &&
             ok;
        ok = save(root.grab(), dir, QStringLiteral("07_patients_admin.png")) && ok;

        // The record of one patient over the list, as a click on its row opens it.
        Preferences::store().setText(QStringLiteral("pxID"), demo.recordPatientId());
        // The pxID written just above picks the record's patient. The wait also lasts until the
        // list of all branches is filled, not only until loading ends.
        auto *record = new ViewRecord;
        root.navigator()->push(record);
        ok = waitForData(root, QStringLiteral("the patient record"),
                         [record] { return record->state()->isLoading || record->state()->allBranches.isEmpty(); }) &&
             ok;
        ok = save(root.grab(), dir, QStringLiteral("08_record_admin.png")) && ok;

        // The action menu is opened and shot, then its Add Record entry is clicked. Any missing
        // button or dialog turns ok false, but the later steps still run.
        if (click(root, QStringLiteral("actionButton"))) {
            wait(300);
            ok = save(root.grab(), dir, QStringLiteral("09_record_actions_admin.png")) && ok;
            if (click(root, QStringLiteral("action_addRecord"))) {
                wait(300);
                if (QWidget *w = visibleTopLevel(QStringLiteral("addRecordDialog"))) {
                    ok = save(withDialog(root, w), dir, QStringLiteral("10_record_add_record.png")) && ok;
                    w->close();
                } else {
                    std::fputs("velmora-tool: the Add Record dialog did not open\n", stderr);
                    ok = false;
                }
                wait(200);
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
        // A second pass through the action menu, this time for the contracts and forms dialog. The
        // && means the entry is clicked only when the action button was found and enabled.
        if (click(root, QStringLiteral("actionButton")) && click(root, QStringLiteral("action_contractsAndForms"))) {
            wait(600); // the action button folds, then the dialog opens
            if (QWidget *w = visibleTopLevel(QStringLiteral("formsDialog"))) {
                ok = save(withDialog(root, w), dir, QStringLiteral("11_record_contracts_forms.png")) && ok;
                w->close();
            } else {
                std::fputs("velmora-tool: the Contracts and Forms dialog did not open\n", stderr);
                ok = false;
            }
            wait(200);
        } else {
            ok = false;
        }

        // --- the treatment-plan pad over the record, with a plan drawn on the chart ---
        {
            auto *pad = new ImagePaint(QStringLiteral("Maria Clara Santos"), 1);
            root.navigator()->push(pad);
            PaintController *paint = pad->state()->paintController;
            QElapsedTimer clock;
            clock.start();
            // The pad loads its picture on its own. This polls for up to 10 s, and the plan is
            // drawn only once hasImage is true.
            while (!paint->hasImage() && clock.elapsed() < 10000)
                wait(50);
            wait(200);
            if (paint->hasImage()) {
                // The scale is read once and passed to every beginStroke and addText call below.
                const double scale = pad->painter()->canvas()->fitScale();
                // Draws one shape step by step: the mode, colour and fill are set, then the stroke
                // starts at the first point, runs through the rest and ends. `points` must hold at
                // least one point, since first() is read.
                auto stroke = [&](PaintMode mode, const QColor &color, const QList<QPointF> &points,
                                  bool fill = false) {
                    paint->setMode(mode);
                    paint->setColor(color);
                    paint->setFill(fill);
                    paint->beginStroke(points.first(), scale);
                    for (qsizetype i = 1; i < points.size(); ++i)
                        paint->extendStroke(points[i]);
                    paint->endStroke();
                };
                stroke(PaintMode::Circle, QColor(0xFFF44336), {{430, 325}, {478, 325}});
                stroke(PaintMode::Circle, QColor(0xFFF44336), {{1167, 327}, {1215, 327}});
                stroke(PaintMode::Arrow, QColor(0xFF4CAF50), {{1040, 425}, {1125, 365}});
                stroke(PaintMode::Rectangle, QColor(0xFF2196F3), {{712, 132}, {888, 218}});
                stroke(PaintMode::Circle, QColor(0xFFF44336), {{1234, 733}, {1278, 733}});
                stroke(PaintMode::DashLine, QColor(0xFF795548), {{545, 1012}, {722, 1066}});
                stroke(PaintMode::FreeStyle, QColor(0xFFFF9800),
                       {{300, 880}, {330, 850}, {365, 865}, {395, 840}, {430, 858}});
                paint->setColor(QColor(0xFF000000));
                paint->addText({900, 432}, QStringLiteral("RCT + crown"), scale);
                paint->addText({1300, 690}, QStringLiteral("Extract"), scale);
                paint->addText({730, 236}, QStringLiteral("Veneers"), scale);
                paint->setMode(PaintMode::FreeStyle);
                paint->setColor(QColor(0xFFF44336));
                wait(200);
                ok = save(root.grab(), dir, QStringLiteral("15_tx_plan_pad.png")) && ok;
            } else {
                std::fputs("velmora-tool: the treatment-plan picture did not load\n", stderr);
                ok = false;
            }
            root.navigator()->pop();
            wait(100);
        }
        // --- signed forms: each one unsigned, then signed and saved (and its PDF) ---
        {
            // One series of pictures: the form's kind, the name used in its file names, and the
            // patient id it is opened for.
            struct Shot {
                RecordForm form;
                QString name;
                int pxID;
            };
            // Every form, numbered in the registry's order. A form that applies only
            // to some patients is shot for patient 2, whose contract has the old
            // wording (stored below); so is that contract, signed beforehand.
            QList<Shot> forms;
            for (const FormRow &row : recordForms()) {
                forms << Shot{row.form, row.name, row.describe().applies ? 2 : 1};
                if (row.form == QLatin1String("OrthodonticContract"))
                    forms << Shot{row.form, row.name + QStringLiteral("_old"), 2};
            }
            // Values are keyed by a field's column. A field with no entry here gets an empty
            // string from value(), so its box is cleared.
            const QHash<QString, QString> demoFields{
                {QStringLiteral("dentistName"), QStringLiteral("Maria Reyes")},
                {QStringLiteral("recommTreatment"), QStringLiteral("Root canal treatment of tooth 36")},
                {QStringLiteral("treatmentPurpose"), QStringLiteral("To keep the tooth and end the infection")},
                {QStringLiteral("treatmentBenefits"), QStringLiteral("Relief of pain; the tooth stays in place")},
                {QStringLiteral("treatmentRefuseRisks"), QStringLiteral("Spread of the infection, loss of the tooth")},
                {QStringLiteral("fee"), QStringLiteral("8500")},
                {QStringLiteral("packageCost"), QStringLiteral("24000.5")},
                {QStringLiteral("toothNumber"), QStringLiteral("11, 12, 21, 22")},
                {QStringLiteral("totalPackage"), QStringLiteral("65000")},
                {QStringLiteral("downpayment"), QStringLiteral("15000")},
                {QStringLiteral("monthly"), QStringLiteral("1500")},
                {QStringLiteral("treatmentTime"), QStringLiteral("24 months")}};
            {
                // A pad with no parent, used only to turn one stroke into PNG bytes for the stored
                // contract. The stroke has 51 points from x 25 to 225, starting at y 70 because
                // cos(0) is 1.
                SignaturePad pad(nullptr, QSize(250, 100));
                QList<QPointF> stroke;
                for (int x = 0; x <= 200; x += 4)
                    stroke << QPointF(25 + x, 50 + 20 * std::cos(x / 15.0));
                pad.addStroke(stroke);
                try {
                    // runToEnd waits for the insert. A failure is reported and turns ok false, but
                    // the forms are still shot.
                    runToEnd(insertOldContract(pad.toPng()));
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "velmora-tool: the old contract: %s\n", e.what());
                    ok = false;
                }
            }
            // --- end of the forms' set-up ---
            int n = 21;
            // n numbers the pictures one by one from 21. The first form gives 21_form_X_top,
            // 22_form_X_unsigned and 23_form_X_signed, and the next form starts at 24.
            for (const Shot &shot : forms) {
                SignedFormPage *page = makeRecordForm(
                    shot.form, FormPatient{kRecordPatient, QStringLiteral("demo@example.com"), shot.pxID, 34});
                // makeRecordForm gives null for a form it cannot make. That form is reported and
                // skipped, and n does not advance.
                if (!page) {
                    std::fprintf(stderr, "velmora-tool: no form %s\n", qPrintable(shot.name));
                    ok = false;
                    continue;
                }
                root.navigator()->push(page);
                // Scrolled to the end, where the signature row is.
                auto toEnd = [page] {
                    if (auto *area = page->findChild<QScrollArea *>(QStringLiteral("formBody")))
                        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                    wait(100);
                };
                ok = waitForData(root, shot.name, [page] { return page->formState().isLoading; }) && ok;
                if (page->formState().isSigned) { // stored beforehand: signed only
                    ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_top.png").arg(n++).arg(shot.name)) && ok;
                } else {
                    // The staff's entries, typed into the form's fields.
                    for (const auto &field : page->formState().form().fields) {
                        // Each field's widget is found by the name field_ plus its column, first
                        // as a line edit and then as a plain text box. A field with neither is
                        // left as it is.
                        const QString name = QStringLiteral("field_") + field.column;
                        if (auto *line = page->findChild<QLineEdit *>(name))
                            line->setText(demoFields.value(field.column));
                        else if (auto *box = page->findChild<QPlainTextEdit *>(name))
                            box->setPlainText(demoFields.value(field.column));
                    }
                    ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_top.png").arg(n++).arg(shot.name)) && ok;
                }
                toEnd();
                ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_unsigned.png").arg(n++).arg(shot.name)) && ok;
                // Each pad the form has gets a sine stroke of 51 points starting at y 55. The
                // dentist's stroke is mirrored by the factor -1, so the two signatures differ. A
                // form without one of the pads gives null for it, which is skipped.
                for (SignaturePad *pad : {page->patientPad(), page->dentistPad()}) {
                    if (!pad)
                        continue;
                    QList<QPointF> stroke;
                    for (int x = 0; x <= 200; x += 4)
                        stroke << QPointF(25 + x, 55 + 25 * std::sin(x / 18.0) * (pad == page->dentistPad() ? -1 : 1));
                    pad->addStroke(stroke);
                }
                // Only an unsigned form is saved; one stored signed beforehand is shot as it
                // loaded.
                if (!page->formState().isSigned)
                    page->pressSave();
                ok = waitForData(root, shot.name, [page] { return page->formState().isLoading; }) && ok;
                wait(300);
                toEnd();
                ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_signed.png").arg(n++).arg(shot.name)) && ok;
                try {
                    // The PDF is written next to the pictures as form_<name>.pdf. A file that
                    // cannot be opened or written turns ok false without a message, while a throw
                    // from buildPdf is reported.
                    QFile pdf(dir.filePath(QStringLiteral("form_%1.pdf").arg(shot.name)));
                    if (!pdf.open(QIODevice::WriteOnly) || pdf.write(page->formState().buildPdf()) < 0)
                        ok = false;
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "velmora-tool: the PDF of %s: %s\n", qPrintable(shot.name), e.what());
                    ok = false;
                }
                root.navigator()->pop();
                wait(100);
            }
        }
        // --- end of the signed forms ---

        showPage(root, 3);
        // These pages are shown only for their pictures, so the returned main screen is not kept,
        // and each is waited for through its spinners alone.
        ok = waitForData(root, QStringLiteral("the new-patient form")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("12_new_patient_admin.png")) && ok;

        showPage(root, 7);
        ok = waitForData(root, QStringLiteral("the branches")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("13_branches_admin.png")) && ok;

        showPage(root, 11);
        ok = waitForData(root, QStringLiteral("the users")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("14_users_admin.png")) && ok;

        // The dental forms use the same patient as the record shown earlier. Its id is taken as a
        // number, and an id that is not numeric gives 0.
        ok = dentalFormsScreenshots(root, dir, demo.recordPatientId().toInt(), kRecordPatient) && ok;
        // --- stock pages: each with its demo lines and its add dialog ---
        ok = stockScreenshots(root, dir) && ok;
        // --- end of the stock pages ---
        // --- the report pages, as an Admin of the dental department ---
        ok = reportScreenshots(root, dir) && ok;

        // The accounts this run wrote are cleared from the store before the App is destroyed.
        Preferences::store().clear();
    }
    // The service lets go of the demo database before it is dropped.
    MySQLService::instance().setSettings(demo.settings());
    // The result is 1 when any save, wait or step above failed, even though every later step still
    // ran.
    return ok ? 0 : 1;
}
