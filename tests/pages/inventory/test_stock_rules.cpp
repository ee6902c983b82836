// How the stock pages read typed numbers: what fits the columns and what is
// refused before anything is sent.
#include "engine/pages/inventory/stock_rules.h"

#include <QtTest>

using namespace velmora;

// Runs the stock parsing rules as Qt data-driven tests: each `_data` slot fills a table of rows,
// and the matching slot runs once per row with that row's columns fetched.
class TestStockRules : public QObject {
    Q_OBJECT
private slots:
    void quantity_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "12" << true << 12;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("blanks around") << " 5 " << true << 5;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("negative") << "-3" << true << -3;
        QTest::newRow("plus") << "+4" << true << 4;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        // The `LL` literal is needed because 2147483648 does not fit in an int, so writing the
        // negated literal directly would not be an int; the cast brings the int minimum back.
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
        // One past the int maximum is refused rather than wrapped around to a negative quantity.
        QTest::newRow("beyond the column") << "2147483648" << false << 0;
        // Twenty digits exceed even a 64-bit integer, so the parse must refuse rather than
        // overflow on a wider read.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << false << 0;
        QTest::newRow("decimal point") << "2.5" << false << 0;
        QTest::newRow("exponent") << "1e3" << false << 0;
        QTest::newRow("thousands") << "1,000" << false << 0;
        QTest::newRow("blank inside") << "1 0" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
    }
    void quantity() {
        QFETCH(QString, typed);
        QFETCH(bool, reads);
        QFETCH(int, value);
        const auto q = stock::readQuantity(typed);
        QCOMPARE(q.has_value(), reads);
        // The value is compared only for accepted rows, because refused rows carry a placeholder 0
        // that `readQuantity` never returns.
        if (reads)
            QCOMPARE(*q, value);
    }

    void money_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("whole") << "150"
                               << "150.00";
        QTest::newRow("two decimals") << "12.5"
                                      << "12.50";
        QTest::newRow("ends in the point") << "12."
                                           << "12.00";
        QTest::newRow("point first") << ".5"
                                     << "0.50";
        // More than two decimals are refused even when the extra digits are zeros, so 1.500 is not
        // quietly taken as 1.50.
        QTest::newRow("trailing zeros beyond two") << "1.500"
                                                   << "";
        QTest::newRow("blanks around") << " 99.99 "
                                       << "99.99";
        QTest::newRow("leading zeros") << "0007"
                                       << "7.00";
        QTest::newRow("negative") << "-5"
                                  << "-5.00";
        // A negative zero is stored without its sign.
        QTest::newRow("negative zero") << "-0"
                                       << "0.00";
        // The column holds ten integer digits and two decimals; the next row, with eleven integer
        // digits, is refused.
        QTest::newRow("largest") << "9999999999.99"
                                 << "9999999999.99";
        QTest::newRow("beyond the column") << "10000000000"
                                           << "";
        QTest::newRow("three decimals") << "1.005"
                                        << "";
        QTest::newRow("thousands separator") << "1,000"
                                             << "";
        QTest::newRow("exponent") << "1e3"
                                  << "";
        // Words that a floating-point reader might accept are refused here.
        QTest::newRow("infinity") << "inf"
                                  << "";
        QTest::newRow("not a number") << "nan"
                                      << "";
        QTest::newRow("point only") << "."
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "";
    }
    void money() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // `value_or(QString())` turns a refusal into an empty text, so one column checks both
        // accepted and refused input.
        QCOMPARE(stock::readMoney(typed).value_or(QString()), stored);
    }

    // Lines compare by their column names and texts, NULL read as "", and
    // read a column by its exact name.
    void linesCompareByTexts() {
        // Builds a `stock::Row` around a `QueryRow` that shares its column list through a
        // `shared_ptr`.
        auto line = [](QStringList columns, std::vector<SqlText> values) {
            return stock::Row{QueryRow(std::make_shared<const QStringList>(std::move(columns)), std::move(values))};
        };
        const stock::Row a = line({"id", "grade"}, {QStringLiteral("1"), std::nullopt});
        // A NULL cell and an empty text count as equal.
        QVERIFY(a == line({"id", "grade"}, {QStringLiteral("1"), QString()}));
        QVERIFY(!(a == line({"id", "grade"}, {QStringLiteral("1"), QStringLiteral("x")})));
        // Equal cell texts under different column names still make the lines unequal.
        QVERIFY(!(a == line({"id", "note"}, {QStringLiteral("1"), std::nullopt})));
        // The same letters split differently between the cells.
        QVERIFY(!(line({"a", "b"}, {QStringLiteral("ab"), QStringLiteral("c")}) ==
                  line({"a", "b"}, {QStringLiteral("a"), QStringLiteral("bc")})));
        QCOMPARE(a.value("id"), QStringLiteral("1"));
        QCOMPARE(a.value("grade"), QString());
        // Column lookup is case-sensitive: "ID" is absent, and reading it gives an empty text.
        QVERIFY(!a.has("ID"));
        QCOMPARE(a.value("ID"), QString());

        QueryResult result;
        result.rows = {a.line, line({"id", "grade"}, {QStringLiteral("2"), QStringLiteral("+0.50")}).line};
        const QList<stock::Row> copied = stock::rowsOf(result);
        // The temporary goes to the overload taking an rvalue, and it must give the same rows as
        // the copying call.
        const QList<stock::Row> moved = stock::rowsOf(QueryResult(result));
        QCOMPARE(copied.size(), 2);
        QVERIFY(copied == moved);
        // Cell text comes back exactly as stored, sign included, without being reread as money.
        QCOMPARE(moved[1].value("grade"), QStringLiteral("+0.50"));
    }
};

// The tests use no widgets, so `QTEST_GUILESS_MAIN` runs them without a GUI application.
QTEST_GUILESS_MAIN(TestStockRules)
#include "test_stock_rules.moc"
