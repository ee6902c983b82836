// The calendar and money rules of the reports, the month picker's bounds, and
// the line chart's points, tooltip and tap (no database).
#include "app/utils/app_colors.h"
#include "app/utils/line_chart.h"
#include "app/utils/ui/month_picker.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/expenses_state.h"
#include "engine/pages/reports/sales_today/sales_today_state.h"

#include <QPushButton>
#include <QtTest>
#include <ctime>

using namespace velmora;
namespace rr = velmora::report_rules;

// Qt Test runs initTestCase first and then the other private slots in the order they are declared;
// each slot ending in _data supplies the rows for the slot of the same name without that ending.
class TestReportRules : public QObject {
    Q_OBJECT

    static VLLineChart::Data march2025() {
        // Day 3 has 100.00 of dental sales against 150.00 of expenses, so its revenue is 100.00 -
        // 150.00 = -50.00; day 7 totals 200.00 + 150.50 = 350.50 with no expense, so revenue
        // equals sales; day 20 has an expense of 900.00 and no sales at all.
        VLLineChart::Data d;
        // Amounts are given in cents, so 10000 is 100.00 and 15050 is 150.50.
        const auto php = [](qint64 cents) { return Money::fromCents(cents); };
        d.dentalSales = {{3, php(10000)}, {7, php(20000)}};
        d.opticalSales = {{7, php(15050)}};
        d.totalSales = {{3, php(10000)}, {7, php(35050)}};
        d.dailyRevenue = {{3, php(-5000)}, {7, php(35050)}};
        d.dailyExpenses = {{3, php(15000)}, {20, php(90000)}};
        // highestSale is in whole currency units (350.5, the day 7 total), not cents, and it sits
        // below the 900.00 expense on day 20.
        d.highestSale = 350.5;
        // chartSeries and chartWithoutLines expect lastDay to be the day drawn at the right edge
        // of the plot.
        d.lastDay = 31;
        // The branch is handed to onDayTapped; chartTouchAndTap expects "North" at the start of
        // the recorded tap.
        d.branch = QStringLiteral("North");
        d.monthText = QStringLiteral("March 2025");
        return d;
    }

private slots:
    void initTestCase() {
        // A zone with daylight saving: the clock goes forward on 8 March 2026
        // and back on 1 November 2026.
        qputenv("TZ", "America/New_York");
        // Setting TZ alone does not update local-time data the C library has already loaded; tzset
        // makes it read the variable again before any bounds are worked out.
        tzset();
    }

    void dayBoundsFollowTheLocalCalendar_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("hours");
        QTest::newRow("ordinary") << QDate(2026, 3, 4) << 24;
        // On the day the clock goes forward one hour is skipped, so the day lasts 23 hours; on 1
        // November one hour repeats, so it lasts 25.
        QTest::newRow("clock forward") << QDate(2026, 3, 8) << 23;
        QTest::newRow("clock back") << QDate(2026, 11, 1) << 25;
    }
    void dayBoundsFollowTheLocalCalendar() {
        QFETCH(QDate, day);
        QFETCH(int, hours);
        const rr::DayBounds b = rr::dayBounds(day);
        QCOMPARE(b.start.date(), day);
        QCOMPARE(b.start.time(), QTime(0, 0));
        QCOMPARE(b.end.date(), day.addDays(1));
        QCOMPARE(b.end.time(), QTime(0, 0));
        // secsTo counts the seconds that really pass, so the offset change shows: 23 * 3600 =
        // 82800 on 8 March and 25 * 3600 = 90000 on 1 November, although both ends are still at
        // midnight.
        QCOMPARE(b.start.secsTo(b.end), qint64(hours) * 3600);
        // Any moment of the day gives the same day.
        QCOMPARE(rr::dayBounds(QDateTime(day, QTime(23, 59, 59))).start, b.start);
    }

    // 2100 is divisible by 100 but not by 400, so its February has 28 days; the December row
    // checks that the end moves into the next year.
    void months_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("February, leap year") << 2024 << 2 << 29 << "2024-02-01"
                                             << "2024-03-01";
        QTest::newRow("February, other year") << 2025 << 2 << 28 << "2025-02-01"
                                              << "2025-03-01";
        QTest::newRow("February 2100, no leap") << 2100 << 2 << 28 << "2100-02-01"
                                                << "2100-03-01";
        QTest::newRow("December") << 2025 << 12 << 31 << "2025-12-01"
                                  << "2026-01-01";
        QTest::newRow("April") << 2025 << 4 << 30 << "2025-04-01"
                               << "2025-05-01";
    }
    void months() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QCOMPARE(rr::daysInMonth(year, month), days);
        // The bounds are compared as "yyyy-MM-dd" text, and the end is the first day of the next
        // month, not the month's last day.
        const rr::MonthBounds b = rr::monthBounds(year, month);
        QCOMPARE(b.start, start);
        QCOMPARE(b.end, end);
        // Day 17 is used so that the round trip has to drop the day: parsing the month text gives
        // the first of the month.
        const QString text = rr::monthText(QDate(year, month, 17));
        QCOMPARE(rr::parseMonthText(text), QDate(year, month, 1));
    }

    // longDate and monthDay print the day without padding ("4"), while headerDate pads it to two
    // digits ("07").
    void texts() {
        QCOMPARE(rr::monthText(QDate(2025, 5, 3)), QString("May 2025"));
        QCOMPARE(rr::longDate(QDate(2025, 3, 4)), QString("March 4, 2025"));
        QCOMPARE(rr::shortDate(QDate(2025, 3, 4)), QString("Mar 4, 2025"));
        QCOMPARE(rr::parseShortDate("Mar 4, 2025"), QDate(2025, 3, 4));
        QCOMPARE(rr::monthDay(QDate(2025, 3, 4)), QString("March 4"));
        QCOMPARE(rr::headerDate(QDate(2025, 3, 7)), QString("March 07, 2025"));
        // A month name that does not exist gives no date rather than a guessed one.
        QVERIFY(!rr::parseMonthText("Smarch 2025"));
    }

    // The PHP form always has two decimals, no thousands separators and the minus after "PHP ";
    // the plain form groups thousands with commas and drops zeros after the point, so 1250 cents
    // is "12.5" and 200 cents is "2".
    void money_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("php");
        QTest::addColumn<QString>("plain");
        QTest::newRow("zero") << qint64(0) << "PHP 0.00"
                              << "0";
        QTest::newRow("negative revenue") << qint64(-15000) << "PHP -150.00"
                                          << "-150";
        QTest::newRow("no grouping in PHP") << qint64(123475) << "PHP 1234.75"
                                            << "1,234.75";
        QTest::newRow("million") << qint64(100000000) << "PHP 1000000.00"
                                 << "1,000,000";
        QTest::newRow("cents") << qint64(12) << "PHP 0.12"
                               << "0.12";
        QTest::newRow("trailing zeros") << qint64(200) << "PHP 2.00"
                                        << "2";
        QTest::newRow("half") << qint64(1250) << "PHP 12.50"
                              << "12.5";
        // Minus one cent keeps its sign; if the whole part were found by integer division alone,
        // -1 / 100 would be 0 and the minus would be lost.
        QTest::newRow("one cent below zero") << qint64(-1) << "PHP -0.01"
                                             << "-0.01";
        // By this row, kMaxCents prints as 9999999999.99, which is 999,999,999,999 cents.
        QTest::newRow("largest") << kMaxCents << "PHP 9999999999.99"
                                 << "9,999,999,999.99";
    }
    void money() {
        QFETCH(qint64, cents);
        QFETCH(QString, php);
        QFETCH(QString, plain);
        QCOMPARE(rr::moneyText(Money::fromCents(cents)), php);
        QCOMPARE(rr::decimalText(Money::fromCents(cents)), plain);
    }

    // sumText formats a sum given as optional text: no value or text that is not a number gives
    // "0", and the grouping and zero trimming match decimalText.
    void sumTexts() {
        QCOMPARE(SalesTodayState::sumText(std::nullopt), QString("0"));
        QCOMPARE(SalesTodayState::sumText(QString("1234.75")), QString("1,234.75"));
        QCOMPARE(SalesTodayState::sumText(QString("not a number")), QString("0"));
        QCOMPARE(SalesTodayState::sumText(QString("20.50")), QString("20.5"));
        QCOMPARE(SalesTodayState::sumText(QString("1000000.00")), QString("1,000,000"));
        QCOMPARE(SalesTodayState::sumText(QString("-0.05")), QString("-0.05"));
        // This value is above the kMaxCents limit and is still formatted in full, so sumText does
        // not apply that limit.
        QCOMPARE(SalesTodayState::sumText(QString("99999999999999.99")), QString("99,999,999,999,999.99"));
    }

    // typed is the raw input, kept is what filterAmount leaves, and stored is what readAmount
    // gives, with -1 meaning refused: either no value or a value that breaks the rule.
    void amounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");  // what the field keeps
        QTest::addColumn<double>("stored"); // -1: refused
        QTest::newRow("twelve and a point") << "12."
                                            << "12." << 12.0;
        QTest::newRow("a point and five") << ".5"
                                          << ".5" << 0.5;
        QTest::newRow("two decimals") << "1500.25"
                                      << "1500.25" << 1500.25;
        QTest::newRow("empty") << ""
                               << "" << -1.0;
        QTest::newRow("lone point") << "."
                                    << "." << -1.0;
        QTest::newRow("two points") << "1.2.3"
                                    << "1.2.3" << -1.0;
        // Only digits and points survive the filter, so a minus sign cannot be typed and "-4a5"
        // becomes "45".
        QTest::newRow("letters and minus dropped") << "-4a5"
                                                   << "45" << 45.0;
        QTest::newRow("exponent dropped") << "1e5"
                                          << "15" << 15.0;
        // Three decimals pass the filter but break the rule, because an amount has at most two
        // decimals.
        QTest::newRow("three decimals do not fit") << "1.234"
                                                   << "1.234" << -1.0;
        QTest::newRow("largest that fits") << "9999999999.99"
                                           << "9999999999.99" << 9999999999.99;
        // 10000000000 is more than the largest 9999999999.99, so it is refused even though it has
        // no decimals.
        QTest::newRow("too large") << "10000000000"
                                   << "10000000000" << -1.0;
    }
    void amounts() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(double, stored);
        QCOMPARE(ExpensesState::filterAmount(typed), kept);
        const std::optional<AmountText> value = readAmount(kept);
        if (stored < 0) {
            QVERIFY(!value || !value->fitsRule);
        } else {
            QVERIFY(value && value->fitsRule);
            // The double times 100 may land just below a whole number of cents, so qRound64 rounds
            // it; 9999999999.99 * 100 becomes 999999999999 cents.
            QCOMPARE(value->value, Money::fromCents(qRound64(stored * 100)));
        }
    }

    // The earliest month that can be picked depends on the role: January 2025 for a Branch Head
    // and January 2018 for an Admin.
    void pickerBounds_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QDate>("first");
        QTest::newRow("Branch Head") << "Branch Head" << QDate(2025, 1, 1);
        QTest::newRow("Admin") << "Admin" << QDate(2018, 1, 1);
    }
    void pickerBounds() {
        QFETCH(QString, role);
        QFETCH(QDate, first);
        QCOMPARE(rr::firstPickableMonth(roleFromText(role)), first);
        const QDate today(2026, 12, 16);
        const QDate last = rr::lastPickableMonth(today);
        // The expected last month is the first of the month 365 days ahead: 2026-12-16 plus 365
        // days is 2027-12-16, so 2027-12-01.
        QCOMPARE(last, QDate(2027, 12, 1));
        // 365 days after the last day of February of a leap year is in March.
        QCOMPARE(rr::lastPickableMonth(QDate(2027, 3, 1)), QDate(2028, 2, 1));

        // The picker takes the parent, today and the first and last months that can be picked.
        MonthPicker picker(nullptr, today, first, last);
        QCOMPARE(picker.chosen(), QDate(2026, 12, 1)); // opens on the current month
        // Asking for a year before the first one shows the first year instead, and the button for
        // the previous year is then disabled.
        picker.showYear(1990);
        QCOMPARE(picker.shownYear(), first.year());
        QVERIFY(!picker.findChild<QWidget *>("previousYear")->isEnabled());
        picker.showYear(first.year());
        // choose takes a month number from 1 to 12 in the year shown, so 1 is January of the first
        // year.
        picker.choose(1);
        QCOMPARE(picker.chosen(), first);
        QVERIFY(!picker.canChoose(first.year() - 1, 12));
        picker.showYear(2027);
        QVERIFY(picker.findChild<QPushButton *>("month_12")->isEnabled());
        // 2028 is after the last month, so the picker stays on 2027.
        picker.showYear(2028);
        QCOMPARE(picker.shownYear(), 2027);
        picker.showYear(2027);
        QVERIFY(!picker.canChoose(2028, 1));
        picker.choose(12);
        QCOMPARE(picker.chosen(), QDate(2027, 12, 1));
        // A month out of range is not taken.
        MonthPicker early(nullptr, today, QDate(2026, 6, 1), last);
        // With June 2026 as the first month, choosing May in 2026 is ignored and the choice stays
        // on the current month, December 2026.
        early.showYear(2026);
        early.choose(5);
        QCOMPARE(early.chosen(), QDate(2026, 12, 1));
        QVERIFY(!early.findChild<QPushButton *>("month_5")->isEnabled());
    }

    void chartSeries() {
        VLLineChart chart(march2025());
        // The plot area and the screen positions depend on the widget's size, so the chart is
        // given one before anything is measured.
        chart.resize(620, 300);
        // One point per record, no zeros filled in for the days between.
        QCOMPARE(chart.spots(VLLineChart::Dental), (QList<QPointF>{{3, 100}, {7, 200}}));
        // Expense values are turned from cents to units, so 15000 and 90000 become 150 and 900.
        QCOMPARE(chart.spots(VLLineChart::Expenses), (QList<QPointF>{{3, 150}, {20, 900}}));
        QCOMPARE(chart.seriesColor(VLLineChart::Revenue), AppColors::revenueColor());
        QCOMPARE(chart.seriesColor(VLLineChart::Expenses), AppColors::expensesColor());
        const QRectF area = chart.plotArea();
        // x from 1 to lastDay; y covers every value drawn: the expense day
        // above the best sales day at the top, the negative revenue at the
        // bottom, zero between them.
        QCOMPARE(chart.verticalRange(), std::make_pair(-50.0, 900.0));
        // 900, the highest value drawn, lands on the top edge of the plot.
        QCOMPARE(chart.toScreen({20, 900}), QPointF(chart.toScreen({20, 0}).x(), area.top()));
        QCOMPARE(chart.toScreen({3, -50}).y(), area.bottom());
        // Because the range goes down to -50, zero lies above the bottom edge.
        QVERIFY(chart.toScreen({1, 0}).y() < area.bottom());
        QCOMPARE(chart.toScreen({1, 0}).x(), area.left());
        QCOMPARE(chart.toScreen({31, 0}).x(), area.right());

        // Expenses of 12,345.67 against sales of 50: a revenue of -12,295.67,
        // every line in sight.
        VLLineChart::Data loss;
        // 50.00 of sales against 12,345.67 of expenses gives 50.00 - 12,345.67 = -12,295.67;
        // highestSale stays at 50 while the expense and the revenue reach far beyond it.
        loss.totalSales = {RawSales{2, Money::fromCents(5000)}};
        loss.dentalSales = loss.totalSales;
        loss.dailyExpenses = {ExpensesRecords{2, Money::fromCents(1234567)}};
        loss.dailyRevenue = {RawSales{2, Money::fromCents(-1229567)}};
        loss.highestSale = 50;
        loss.lastDay = 31;
        // Every point of every line, in both data sets, has to be drawn inside the plot; the 1e-9
        // margin allows for floating-point rounding at the edges.
        for (const VLLineChart::Data &data : {march2025(), loss}) {
            VLLineChart c(data);
            c.resize(620, 300);
            const QRectF plot = c.plotArea();
            for (int s = 0; s < VLLineChart::SeriesCount; ++s)
                for (const QPointF &p : c.spots(VLLineChart::Series(s))) {
                    const double y = c.toScreen(p).y();
                    QVERIFY2(y >= plot.top() - 1e-9 && y <= plot.bottom() + 1e-9, qPrintable(QString::number(p.y())));
                }
        }

        VLLineChart::Data flat;
        flat.lastDay = 31;
        VLLineChart nothing(flat);
        nothing.resize(620, 300);
        // With no records at all, zero is drawn on the bottom edge.
        QCOMPARE(nothing.toScreen({20, 0}).y(), nothing.plotArea().bottom());
    }

    void chartTouchAndTap() {
        VLLineChart chart(march2025());
        chart.resize(620, 300);
        const double x7 = chart.toScreen({7, 0}).x();
        // The press is two pixels to the right of day 7 and at a screen y of 150, yet it still
        // reaches the points of day 7.
        const QList<VLLineChart::Spot> touched = chart.touchedAt(QPointF(x7 + 2, 150));
        // Expenses have records only on days 3 and 20, so no expense point is near day 7.
        QCOMPARE(touched.size(), 4); // dental, optical, sales and revenue have day 7; expenses none near
        // The tooltip prints values with two decimals and no "PHP".
        QCOMPARE(VLLineChart::tooltipLines(touched),
                 (QStringList{"Dental: 200.00", "Optical: 150.50", "Sales: 350.50", "Revenue: 350.50"}));
        QCOMPARE(chart.tapDate(touched), QDateTime(QDate(2025, 3, 7), QTime(0, 0)));

        // Day 3: every line but optical; the tooltip keeps its fixed order.
        const QList<VLLineChart::Spot> day3 = chart.touchedAt(chart.toScreen({3, 0}));
        QCOMPARE(VLLineChart::tooltipLines(day3),
                 (QStringList{"Dental: 100.00", "Sales: 100.00", "Expenses: 150.00", "Revenue: -50.00"}));
        // An expense day without sales is reached too.
        QCOMPARE(VLLineChart::tooltipLines(chart.touchedAt(chart.toScreen({20, 0}))), QStringList{"Expenses: 900.00"});

        // A completed tap hands the branch and the day on; a tap on an empty
        // stretch hands nothing on.
        QStringList taps;
        // onDayTapped receives the branch and the day of a completed tap; the test records them as
        // text.
        chart.onDayTapped = [&](const QString &branch, const QDateTime &day) {
            taps << branch + " " + day.toString("yyyy-MM-dd HH:mm");
        };
        // The chart is shown so that the simulated mouse events reach it.
        chart.show();
        QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.toScreen({7, 200}).toPoint());
        // No line has a record on day 13, so this click adds nothing.
        QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.toScreen({13, 0}).toPoint());
        QCOMPARE(taps, QStringList{"North 2025-03-07 00:00"});
        // A press alone only shows the tooltip.
        QTest::mousePress(&chart, Qt::LeftButton, {}, chart.toScreen({3, 0}).toPoint());
        // Day 3 has dental, sales, expense and revenue points, so four are shown; a press without
        // a release does not call onDayTapped, and taps stays at one.
        QCOMPARE(chart.shownSpots().size(), 4);
        QCOMPARE(taps.size(), 1);
    }

    void chartWithoutLines() {
        VLLineChart::Data d;
        d.lastDay = 28;
        d.monthText = QStringLiteral("February 2025");
        VLLineChart chart(d);
        chart.resize(620, 300);
        for (int s = 0; s < VLLineChart::SeriesCount; ++s)
            QVERIFY(chart.spots(VLLineChart::Series(s)).isEmpty());
        // With no points, a touch finds nothing.
        QVERIFY(chart.touchedAt(chart.toScreen({10, 0})).isEmpty());
        QCOMPARE(chart.toScreen({28, 0}).x(), chart.plotArea().right());
        // grab renders the widget into a pixmap, so painting runs with empty lines.
        QVERIFY(!chart.grab().isNull()); // paints without points
    }
};

// The chart and the month picker are widgets, so this test uses QTEST_MAIN, which creates an
// application object before the slots run.
QTEST_MAIN(TestReportRules)
#include "test_report_rules.moc"
