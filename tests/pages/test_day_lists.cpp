// The day's sales per branch and per patient, and the
// patients of today per branch, against the real database: day bounds (also
// across a clock change), roles, the branch hand-over, reloads, failed loads.
#include "app/pages/reports/patients_today/patients_today.h"
#include "app/pages/reports/patients_today/px_today_branch.h"
#include "app/pages/reports/sales_today/sales_today.h"
#include "app/pages/reports/sales_today/sales_today_branch.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/row_keys.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/amounts.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/day_patients_state.h"
#include "engine/pages/reports/patients_today/patients_today_state.h"
#include "engine/pages/reports/sales_today/sales_today_state.h"
#include "tests/pages/report_support.h"
#include "tests/support/beside_menu.h"
#include "tests/support/focus_contrast.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <ctime>

using namespace velmora;
using namespace velmora::test;

namespace {

// "branch=total" of each row, in the server's order.
QStringList branchTotals(const QList<ReportRow> &rows) {
    QStringList out;
    for (const ReportRow &r : rows)
        out << shownText(r, "branch") + "=" + shownText(r, "total");
    return out;
}
QStringList names(const QList<ReportRow> &rows) {
    QStringList out;
    for (const ReportRow &r : rows)
        out << shownText(r, "name");
    out.sort();
    return out;
}
std::optional<QString> storedFilter() { return Preferences::store().text("bFilter"); }

} // namespace

class TestDayLists : public QObject {
    Q_OBJECT
    ReportFixture _f;

    // Entries of the 4th of March 2026 at North (1,000 at midnight and 234.5)
    // and South (0.25), one at midnight of the 5th, and one of another
    // department; East has none.
    void seedMarch4() {
        _f.branches({"North", "South", "East"});
        const int ana = _f.patient(true, "Ana", "North");
        const int ben = _f.patient(true, "Ben", "North/South");
        const int opal = _f.patient(false, "Opal", "North");
        _f.entry(true, ana, "'2026-03-04 00:00:00'", "1000", "North");
        _f.entry(true, ana, "'2026-03-04 15:00:00'", "234.5", "North");
        _f.entry(true, ben, "'2026-03-04 23:59:59'", "0.25", "South");
        _f.entry(true, ben, "'2026-03-05 00:00:00'", "77", "North");
        _f.entry(false, opal, "'2026-03-04 10:00:00'", "500", "North");
    }

private slots:
    void initTestCase() {
        qputenv("TZ", "America/New_York");
        tzset();
        _f.open("daylists");
    }
    void init() { _f.emptyTables(); }
    void cleanup() {
        closeAllDialogs();
        patient_tables::setClock({});
    }
    void cleanupTestCase() { _f.close(); }

    void salesByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("dayTotal");
        QTest::addColumn<bool>("rowTotalsShown");
        const QStringList all{"North=1234.50", "South=0.25", "East=0.00"};
        QTest::newRow("Admin") << "Admin" << all << "1,234.75" << true;
        QTest::newRow("Branch Head: either department's branches")
            << "Branch Head" << QStringList{"North=1234.50", "South=0.25"} << "" << true;
        QTest::newRow("Receptionist") << "Receptionist" << all << "1,234.75" << false;
    }
    void salesByRole() {
        QFETCH(QString, role);
        QFETCH(QStringList, rows);
        QFETCH(QString, dayTotal);
        QFETCH(bool, rowTotalsShown);
        seedMarch4();
        signIn(role, "Dental", QStringList{"North"}, QStringList{"South", "North"});
        patient_tables::setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(18, 0)); });
        SalesToday page(nullptr, true);
        page.resize(825, 750);
        page.show();
        SalesTodayState *s = page.state();
        QVERIFY(waitFor([&] { return !s->isLoading; }));
        QStringList sorted = branchTotals(s->branchRows);
        QCOMPARE(QSet<QString>(sorted.begin(), sorted.end()), QSet<QString>(rows.begin(), rows.end()));
        QCOMPARE(s->totalText, dayTotal);
        QCOMPARE(s->dateText, QString("March 4, 2026"));
        const bool admin = role == "Admin";
        QCOMPARE(page.findChild<QLabel *>("dayTotal")->isVisible(), admin);
        QCOMPARE(page.findChild<QToolButton *>("dateButton")->isVisible(), admin);
        if (admin)
            QCOMPARE(page.findChild<QLabel *>("dayTotal")->text(), QString("Total income this day: 1,234.75"));
        qsizetype totals = 0;
        for (int i = 0; i < page.rows()->rowCount(); ++i)
            totals += !page.list()->shownRow(i).trailingText.isEmpty();
        QCOMPARE(totals, rowTotalsShown ? rows.size() : 0);
    }

    // Tab follows reading order: from the side menu the day's button, then its
    // branches, then back to the side menu.
    void dateButtonComesBeforeTheList() {
        signIn("Admin", "Dental");
        QWidget window;
        auto *page = new SalesToday(&window, false);
        page->state()->isLoading = false;
        emit page->state()->changed();
        page->rows()->setRows({{"North", "", "10"}, {"South", "", "0"}});
        QPushButton *home = test::showBesideMenu(window, page);
        auto *date = page->findChild<QToolButton *>("dateButton");
        QVERIFY(date->isVisible());
        home->setFocus(Qt::TabFocusReason);
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->metaObject()->className();
        }
        QCOMPARE(order, (QStringList{"QToolButton", "velmora::DayListView", "QPushButton"}));
    }

    // The day runs from local midnight to the next local midnight, also when
    // the clock changes that night; a day without entries lists every branch
    // at the database's zero.
    void pickedDays_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        QTest::newRow("no entries") << QDate(2026, 3, 10) << QStringList{"North=0.00", "South=0.00"} << "0";
        QTest::newRow("23-hour day") << QDate(2026, 3, 8) << QStringList{"North=10.00", "South=0.00"} << "10";
        QTest::newRow("25-hour day") << QDate(2026, 11, 1) << QStringList{"North=0.00", "South=20.00"} << "20";
    }
    void pickedDays() {
        QFETCH(QDate, day);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        _f.branches({"North", "South"});
        const int ana = _f.patient(true, "Ana", "North");
        _f.entry(true, ana, "'2026-03-08 23:30:00'", "10", "North");
        _f.entry(true, ana, "'2026-03-09 00:30:00'", "99", "North"); // inside 24 hours from the 8th
        _f.entry(true, ana, "'2026-11-01 23:30:00'", "20", "South"); // beyond 24 hours from the 1st
        signIn("Admin", "Dental");
        SalesTodayState s(nullptr, false);
        s.pickDay(day);
        QVERIFY(waitFor([&] { return !s.isLoading; }));
        QStringList got = branchTotals(s.branchRows);
        got.sort();
        QCOMPARE(got, rows);
        QCOMPARE(s.totalText, total);
        QCOMPARE(s.dateText, QLocale(QLocale::English).toString(day, "MMM d, yyyy"));
    }

    // Two days picked one after the other: the rows are those of the second.
    void latestPickWins() {
        seedMarch4();
        signIn("Admin", "Dental");
        SalesTodayState s(nullptr, false);
        s.pickDay(QDate(2026, 3, 4));
        s.pickDay(QDate(2026, 3, 5));
        QVERIFY(waitFor([&] { return !s.isLoading; }));
        finishStatements(); // the first pick's answer has come too
        QCOMPARE(s.totalText, QString("77"));
        QVERIFY(branchTotals(s.branchRows).contains("North=77.00"));
    }

    // A sale entered at another desk as a load has read the branches' totals
    // and not yet the day's total: both are of one moment, the day's total
    // the sum of the branches' (an admin's list), and the branch's income
    // that of the patients shown. The next load counts the sale in both.
    void dayTotalsAreOneMoment() {
        seedMarch4();
        const int ana = _f.db().adminValue("SELECT PatientID FROM patientinfo WHERE name = 'Ana'").toInt();
        signIn("Admin", "Dental");
        Preferences::store().setText("bFilter", "South");
        bool entered = false;
        MySQLService::instance().setStatementHook([&](const QString &sql) {
            if (!entered && sql.startsWith("SELECT SUM(amountpaid)")) {
                entered = true;
                _f.entry(true, ana, "'2026-03-04 12:00:00'", "0.01", "South");
            }
        });
        auto unhook = qScopeGuard([] { MySQLService::instance().setStatementHook({}); });
        auto sumOfBranches = [](const SalesTodayState &s) {
            Money sum;
            for (const ReportRow &r : s.branchRows)
                sum += readAmount(shownText(r, "total"))->value;
            return report_rules::decimalText(sum);
        };

        SalesTodayState sales(nullptr, false);
        sales.pickDay(QDate(2026, 3, 4));
        QVERIFY(waitFor([&] { return !sales.isLoading; }));
        QVERIFY(entered);
        QCOMPARE(sales.totalText, sumOfBranches(sales));
        sales.pickDay(QDate(2026, 3, 4));
        QVERIFY(waitFor([&] { return !sales.isLoading; }));
        QCOMPARE(sales.totalText, QString("1,234.76"));
        QCOMPARE(sales.totalText, sumOfBranches(sales));

        // The branch's patients and its income: Ana is not listed at South
        // while her sale counts in the income, nor the other way round.
        _f.db().admin("DELETE FROM TreatmentRecord WHERE amountpaid = 0.01");
        entered = false;
        SalesTodayBranch branch(QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
        QVERIFY(waitFor([&] { return !branch.state()->isLoading; }));
        QVERIFY(entered);
        QCOMPARE(names(branch.state()->patientRows), QStringList{"Ben"});
        QCOMPARE(branch.state()->totalText, QString("0.25"));
        await(branch.state()->getPatients());
        QCOMPARE(names(branch.state()->patientRows), (QStringList{"Ana", "Ben"}));
        QCOMPARE(branch.state()->totalText, QString("0.26"));
        closeAllDialogs();
    }

    void noBranchesLeft() {
        _f.branches({"North"});
        signIn("Branch Head", "Dental", QStringList{"Gone"}, std::nullopt);
        SalesToday page(nullptr, true);
        QVERIFY(waitFor([&] { return !page.state()->isLoading; }));
        QVERIFY(page.state()->branchRows.isEmpty());
        QCOMPARE(openDialogs("noPatientsDialog").size(), 1);
    }

    // A branch opens its patients of the picked day; the key goes once read;
    // back hands the day back and the list reloads for it. Without a picked
    // day, back does not reload.
    void branchPageAndBack() {
        seedMarch4();
        signIn("Admin", "Dental");
        patient_tables::setClock([] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); });
        Navigator nav;
        auto *sales = new SalesToday(nullptr, true);
        nav.push(sales);
        nav.show();
        SalesTodayState *s = sales->state();
        QVERIFY(waitFor([&] { return !s->isLoading; }));
        QSignalSpy loads(s, &SalesTodayState::changed);

        sales->state()->pickDay(QDate(2026, 3, 4));
        QVERIFY(waitFor([&] { return !s->isLoading; }));
        const int north = int(std::find_if(s->branchRows.begin(), s->branchRows.end(),
                                           [](const ReportRow &r) { return shownText(r, "branch") == "North"; }) -
                              s->branchRows.begin());
        emit sales->rowClicked(north);
        auto *branch = qobject_cast<SalesTodayBranch *>(nav.top());
        QVERIFY(branch);
        QCOMPARE(branch->state()->selectedBranch, QString("North"));
        QVERIFY(waitFor([&] { return !branch->state()->isLoading; }));
        QVERIFY(!storedFilter());
        QCOMPARE(names(branch->state()->patientRows), QStringList{"Ana"}); // Ben's 5 March entry is the next day
        QCOMPARE(branch->findChild<QLabel *>("branchTitle")->text(), QString("Branch income today: 1,234.5"));

        // The record opens from a patient and, closed, the same branch loads again.
        emit branch->rowClicked(0);
        QVERIFY(qobject_cast<ViewRecord *>(nav.top()));
        nav.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(branch->state()->isLoading);
        QVERIFY(waitFor([&] { return !branch->state()->isLoading; }));
        QCOMPARE(branch->state()->selectedBranch, QString("North"));
        QCOMPARE(names(branch->state()->patientRows), QStringList{"Ana"});

        loads.clear();
        branch->findChild<QToolButton *>("backButton")->click();
        QCOMPARE(nav.top(), sales);
        QVERIFY(s->isLoading); // reloads for the picked day
        QVERIFY(waitFor([&] { return !s->isLoading; }));
        QCOMPARE(s->totalText, QString("1,234.75"));

        // Without a picked day: no reload on the way back.
        auto *fresh = new SalesToday(nullptr, true);
        nav.replace(fresh);
        QVERIFY(waitFor([&] { return !fresh->state()->isLoading; }));
        emit fresh->rowClicked(0);
        auto *other = qobject_cast<SalesTodayBranch *>(nav.top());
        QVERIFY(other);
        QVERIFY(waitFor([&] { return !other->state()->isLoading; }));
        QCOMPARE(openDialogs("noPatientsDialog").size(), 1); // nothing on the 20th
        closeAllDialogs();
        other->findChild<QToolButton *>("backButton")->click();
        QVERIFY(!fresh->state()->isLoading);
    }

    void branchPageRoles() {
        seedMarch4();
        signIn("Receptionist", "Optical");
        Preferences::store().setText("bFilter", "North");
        SalesTodayBranch page(QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
        QVERIFY(waitFor([&] { return !page.state()->isLoading; }));
        QCOMPARE(page.findChild<QLabel *>("branchTitle")->text(), QString("North"));
        QCOMPARE(names(page.state()->patientRows), QStringList{"Opal"});
        QCOMPARE(page.list()->shownRow(0).trailingText, QString()); // no ortho code
        // Age by days / 365: born 10 March 2000, seen 5 March 2025.
        QCOMPARE(DayPatientsState::wholeDaysAge(QString("2000-03-10"), QDateTime(QDate(2025, 3, 5), QTime(9, 0))),
                 std::optional<int>(25));
    }

    // Without a handed-over branch the day's sales filter on the text "null",
    // the patients of today on "": entries at a branch of either name show it.
    void missingHandOver() {
        _f.branches({"null"});
        const int ana = _f.patient(true, "Ana", "null");
        const int ben = _f.patient(true, "Ben", "null");
        _f.entry(true, ana, "'2026-03-04 10:00:00'", "5", "null");
        _f.entry(true, ben, "NOW()", "5", "");
        signIn("Admin", "Dental");
        Preferences::store().remove("bFilter");
        SalesTodayBranch sales(QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
        PxTodayBranch today;
        QCOMPARE(sales.state()->selectedBranch, QString("null"));
        QCOMPARE(today.state()->selectedBranch, QString(""));
        QVERIFY(waitFor([&] { return !sales.state()->isLoading && !today.state()->isLoading; }));
        QCOMPARE(names(sales.state()->patientRows), QStringList{"Ana"});
        QCOMPARE(names(today.state()->patientRows), QStringList{"Ben"});
        closeAllDialogs();
    }

    // A failed load ends with the message and TRY AGAIN, the back arrow shown.
    void salesFailures() {
        seedMarch4();
        signIn("Admin", "Dental");
        Preferences::store().setText("bFilter", "North");
        _f.hide("TreatmentRecord");
        SalesToday sales(nullptr, true);
        SalesTodayBranch branch(QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
        sales.show();
        branch.show();
        QVERIFY(waitFor([&] { return !sales.state()->isLoading && !branch.state()->isLoading; }));
        QVERIFY(sales.state()->loadFailed && branch.state()->loadFailed);
        QVERIFY(openDialogs("noPatientsDialog").isEmpty());
        QVERIFY(branch.findChild<QToolButton *>("backButton")->isVisible());
        QVERIFY(branch.findChild<QLabel *>("loadError")->isVisible());
        QVERIFY(sales.findChild<QLabel *>("loadError")->isVisible());
        _f.restore("TreatmentRecord");
        branch.findChild<QPushButton *>("retryButton")->click();
        sales.findChild<QPushButton *>("retryButton")->click();
        QVERIFY(waitFor([&] { return !sales.state()->isLoading && !branch.state()->isLoading; }));
        QVERIFY(!sales.state()->loadFailed && !branch.state()->loadFailed);
        QCOMPARE(names(branch.state()->patientRows), QStringList{"Ana"});
    }

    // --- patients of today (the server's day) ---

    // The keyboard alone: Tab reaches the list on its first row, framed; the
    // arrows move the frame, Enter and Space report the row as a click does. A
    // click gives the list no focus, and the list without the focus is drawn as
    // before.
    void keyboardRows() {
        SalesToday page(nullptr, false);
        page.state()->isLoading = false;
        emit page.state()->changed();
        page.resize(420, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        DayListView *list = page.list();
        page.rows()->setRows({{"North", "", "10"}, {"South", "", "0"}, {"East", "", "5"}});
        QTRY_VERIFY(list->shownRow(2).rect.isValid());
        // Something before the list to hold the focus.
        auto *back = new QToolButton(&page);
        back->setFocusPolicy(Qt::StrongFocus);
        back->show();
        back->setFocus();
        QCoreApplication::processEvents();
        const QImage before = list->viewport()->grab().toImage();

        QSignalSpy clicks(&page, &DayListPage::rowClicked);
        for (int i = 0; i < 8 && QApplication::focusWidget() != list; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), 0);
        // The framed row in the palette's highlight, darkened to stand out
        // from the white row by 3:1, at its left edge.
        const QRect first = list->shownRow(0).rect;
        const QImage framed = list->viewport()->grab().toImage();
        const QColor frame(framed.pixel(first.left() + 2, first.center().y()));
        QCOMPARE(frame, row_frame::color(list->palette().color(QPalette::Highlight), Qt::white));
        QVERIFY(test::contrastRatio(frame, Qt::white) >= 3);
        QVERIFY(framed != before);

        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Enter);
        QCOMPARE(clicks.size(), 3);
        QCOMPARE(clicks.at(0).first().toInt(), 2);
        QCOMPARE(clicks.at(1).first().toInt(), 1);
        QCOMPARE(clicks.at(2).first().toInt(), 1);

        back->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(list->viewport()->grab().toImage(), before);
        clicks.clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->shownRow(0).rect.center());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toInt(), 0);
        QVERIFY(!list->hasFocus()); // the page takes a click, as before

        // An empty list is no Tab stop.
        page.rows()->setRows({});
        back->setFocus();
        QTest::keyClick(back, Qt::Key_Tab);
        QVERIFY(!list->hasFocus());
    }

    // The list draws the model's rows as they change: a line between each two
    // rows, a total that goes empty gives its room to the name, a long name ends
    // in an ellipsis and shows whole as its tool tip. A click on a row reports
    // it, one on the line between two rows none; the row under the mouse is lit.
    void rowsFollowTheModel() {
        SalesToday page(nullptr, false);
        page.state()->isLoading = false; // shows the (empty) list
        emit page.state()->changed();
        page.resize(420, 500);
        page.show();
        DayListView *list = page.list();
        auto shown = [&] {
            QStringList out;
            for (int i = 0; i < page.rows()->rowCount(); ++i) {
                const DayListView::ShownRow row = list->shownRow(i);
                out << row.titleText + "=" + (row.trailing.isNull() ? "-" : row.trailingText);
            }
            return out;
        };
        // The page as drawn, and where the list's viewport stands on it.
        auto seen = [&] { return page.grab().toImage(); };
        const QPoint origin = list->viewport()->mapTo(&page, QPoint(0, 0));
        // The lines of pixels down the list's left edge in the grey of the line between two rows.
        auto lines = [&] {
            const QImage picture = seen();
            int n = 0;
            for (int y = 0; y < list->viewport()->height(); ++y) {
                const QRgb p = picture.pixel(origin + QPoint(2, y));
                n += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qAbs(qRed(p) - 142) <= 3;
            }
            return n;
        };
        page.rows()->setRows({{"North", "", "10"}, {"South", "", "0"}, {"East", "", "5"}});
        QTRY_COMPARE(shown(), (QStringList{"North=10", "South=0", "East=5"}));
        QCOMPARE(lines(), 2);
        const int withTotal = list->shownRow(0).title.width();

        const QString longName("The branch beside the old harbour market of the northern town");
        page.rows()->setRows({{"North", "", ""}, {longName, "", "7"}});
        QTRY_COMPARE(shown().first(), QString("North=-"));
        QCOMPARE(lines(), 1);
        QVERIFY(list->shownRow(0).title.width() > withTotal);
        const DayListView::ShownRow cut = list->shownRow(1);
        QVERIFY(cut.titleText.endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(list->titleFont()).horizontalAdvance(cut.titleText) <= cut.title.width());
        QHelpEvent help(QEvent::ToolTip, cut.title.center(), list->viewport()->mapToGlobal(cut.title.center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), longName);
        QToolTip::hideText();

        QSignalSpy clicks(&page, &DayListPage::rowClicked);
        page.rows()->setRows({{"North", "", ""}, {"West", "", "7"}, {"East", "", ""}});
        QTRY_COMPARE(lines(), 2);
        const QRect third = list->shownRow(2).rect;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toInt(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(third.center().x(), third.top() - 1));
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, third.center());
        QCOMPARE(clicks.size(), 1);

        const QPoint inside(third.right() - 2, third.center().y());
        QMouseEvent move(QEvent::MouseMove, inside, list->viewport()->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QCOMPARE(list->hoveredRow(), 2);
        QCOMPARE(QColor(seen().pixel(origin + inside)), QColor(0xF5, 0xF5, 0xF5));
    }

    void branchesOfToday_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Admin: every branch") << "Admin"
                                             << "Dental" << QStringList{"East", "North", "South"};
        QTest::newRow("Optical: the optical list only") << "Doctor"
                                                        << "Optical" << QStringList{"North"};
        QTest::newRow("Dental: the dental list only") << "Doctor"
                                                      << "Dental" << QStringList{"South"};
        QTest::newRow("no list for the department") << "Receptionist"
                                                    << "Dental" << QStringList{};
    }
    void branchesOfToday() {
        QFETCH(QString, role);
        QFETCH(QString, department);
        QFETCH(QStringList, expected);
        _f.branches({"North", "South", "East"});
        const bool noList = QByteArray(QTest::currentDataTag()).startsWith("no list");
        signIn(role, department, noList ? std::nullopt : std::optional<QStringList>({"South"}), QStringList{"North"});
        PatientsToday page(nullptr, true);
        QVERIFY(waitFor([&] { return !page.state()->isLoading; }));
        QStringList got;
        for (const ReportRow &r : page.state()->branchRows)
            got << shownText(r, "branch");
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(openDialogs("noPatientsDialog").size(), expected.isEmpty() ? 1 : 0);
        // Each row's house is a filled one: ink inside its walls, not only on them.
        page.resize(420, 500);
        page.show();
        DayListView *list = page.list();
        QCOMPARE(page.rows()->rowCount(), expected.size());
        QTRY_VERIFY(expected.isEmpty() || list->shownRow(0).title.width() > 0);
        const QImage picture = list->viewport()->grab().toImage();
        for (int i = 0; i < page.rows()->rowCount(); ++i) {
            const DayListView::ShownRow row = list->shownRow(i);
            const QRgb inside =
                picture.pixel(row.icon.left() + row.icon.width() / 3, row.icon.top() + row.icon.height() * 58 / 100);
            QVERIFY(qAlpha(inside) > 128 && qGray(inside) < 128);
            QVERIFY(QFontMetrics(list->titleFont()).horizontalAdvance(row.titleText) <= row.title.width());
            QVERIFY(expected.contains(row.titleText));
        }
    }

    void patientsOfToday_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("expected"); // name|age|trailing
        QTest::newRow("dental") << "Dental" << QStringList{"Ana|0|", "Ben|36|N-O"};
        QTest::newRow("optical") << "Optical" << QStringList{"Opal|36|"};
    }
    void patientsOfToday() {
        QFETCH(QString, department);
        QFETCH(QStringList, expected);
        _f.branches({"North", "South"});
        const int ana = _f.patient(true, "Ana", "North/South", "", QString()); // no birth date, no ortho
        const int ben = _f.patient(true, "Ben", "North", "1990-01-01", "N-O");
        const int cy = _f.patient(true, "Cy", "North");
        const int opal = _f.patient(false, "Opal", "North", "1990-01-01");
        _f.entry(true, ana, "CURDATE()", "0", "North"); // the server's midnight
        _f.entry(true, ana, "NOW()", "5", "North");     // twice: listed once
        _f.entry(true, ben, "NOW()", "5", "North");
        _f.entry(true, cy, "CURDATE() - INTERVAL 1 SECOND", "5", "North"); // yesterday
        _f.entry(true, cy, "NOW()", "5", "South");                         // another branch
        _f.entry(false, opal, "NOW()", "5", "North");
        patient_tables::setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(9, 0)); });
        signIn("Doctor", department, QStringList{"North"}, QStringList{"North"});
        Preferences::store().setText("bFilter", "North");

        Navigator nav;
        auto *page = new PxTodayBranch;
        nav.push(page);
        nav.show();
        QCOMPARE(page->state()->selectedBranch, QString("North"));
        QVERIFY(waitFor([&] { return !page->state()->isLoading; }));
        QVERIFY(!storedFilter());
        QStringList got;
        for (const ReportRow &r : page->state()->patientRows)
            got << shownText(r, "name") + "|" + shownText(r, "age") + "|" + shownText(r, "ortho");
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(page->findChild<QLabel *>("branchTitle")->text(), QString("North"));

        // The record, closed, reloads the same branch.
        emit page->rowClicked(0);
        QVERIFY(qobject_cast<ViewRecord *>(nav.top()));
        nav.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page->state()->isLoading);
        QVERIFY(waitFor([&] { return !page->state()->isLoading; }));
        QCOMPARE(page->state()->patientRows.size(), expected.size());
    }

    void todayHandOverAndFailures() {
        _f.branches({"North"});
        signIn("Admin", "Dental");
        Navigator nav;
        auto *list = new PatientsToday(nullptr, true);
        nav.push(list);
        nav.show();
        QVERIFY(waitFor([&] { return !list->state()->isLoading; }));
        _f.hide("TreatmentRecord");
        emit list->rowClicked(0);
        QCOMPARE(storedFilter(), std::optional<QString>("North"));
        auto *branch = qobject_cast<PxTodayBranch *>(nav.top());
        QVERIFY(branch);
        QVERIFY(waitFor([&] { return !branch->state()->isLoading; }));
        QVERIFY(branch->state()->loadFailed);
        QVERIFY(branch->findChild<QToolButton *>("backButton")->isVisible());
        QVERIFY(branch->findChild<QLabel *>("loadError")->isVisible());
        _f.restore("TreatmentRecord");
        branch->findChild<QPushButton *>("retryButton")->click();
        QVERIFY(waitFor([&] { return !branch->state()->isLoading; }));
        QVERIFY(!branch->state()->loadFailed);
        QCOMPARE(openDialogs("noPatientsDialog").size(), 1);
        closeAllDialogs();
        // Back: the branch list loads again.
        branch->findChild<QToolButton *>("backButton")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(nav.top(), list);
        QVERIFY(list->state()->isLoading);
        QVERIFY(waitFor([&] { return !list->state()->isLoading; }));
    }
};

QTEST_MAIN(TestDayLists)
#include "test_day_lists.moc"
