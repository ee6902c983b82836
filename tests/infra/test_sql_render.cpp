// Parameter rendering and the query row, without a server.
#include "engine/infra/db_error.h"
#include "engine/infra/query_result.h"
#include "engine/infra/sql_render.h"
#include "engine/model/amounts.h"

#include <QDateTime>
#include <QTest>
#include <cmath>
#include <limits>

using namespace velmora;

// Checks the bytes that renderValue and renderStatement produce with doublingEscaper, the DbError
// thrown by checkParameters for values or names it rejects, and the lookups of a QueryRow.
class TestSqlRender : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a value with the exact bytes expected. An invalid QVariant and nullptr both
    // give NULL. A whole real keeps its ".0", and 0.1 must come out in its shortest form rather
    // than with binary noise digits.
    void values_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("absent") << QVariant() << QByteArray("NULL");
        QTest::newRow("nullptr") << QVariant::fromValue(nullptr) << QByteArray("NULL");
        QTest::newRow("true") << QVariant(true) << QByteArray("TRUE");
        QTest::newRow("false") << QVariant(false) << QByteArray("FALSE");
        QTest::newRow("int") << QVariant(42) << QByteArray("42");
        QTest::newRow("negative") << QVariant(qint64(-9000000000)) << QByteArray("-9000000000");
        QTest::newRow("real") << QVariant(12.5) << QByteArray("12.5");
        QTest::newRow("whole real") << QVariant(3.0) << QByteArray("3.0");
        QTest::newRow("shortest real") << QVariant(0.1) << QByteArray("0.1");
        // Money is held in cents and rendered as a fixed two-decimal amount: 150050 cents gives
        // 1500.50. -5 cents gives -0.05, so the sign survives even when the whole part is zero.
        QTest::newRow("money") << QVariant::fromValue(Money::fromCents(150050)) << QByteArray("1500.50");
        QTest::newRow("negative money") << QVariant::fromValue(Money::fromCents(-5)) << QByteArray("-0.05");
        // The largest amount must render in full, with no exponent and no rounding.
        QTest::newRow("largest money") << QVariant::fromValue(Money::fromCents(kMaxCents))
                                       << QByteArray("9999999999.99");
        QTest::newRow("text") << QVariant(QStringLiteral("Ana")) << QByteArray("'Ana'");
        QTest::newRow("apostrophe and backslash")
            << QVariant(QStringLiteral("O'Neil \\ co")) << QByteArray("'O''Neil \\\\ co'");
        // An empty QString is sent as an empty text literal, not as NULL.
        QTest::newRow("empty text") << QVariant(QString()) << QByteArray("''");
        // Bytes are rendered as a quoted list of unsigned decimal byte values, so the first byte
        // 0x89 appears as 137 rather than as a negative number.
        QTest::newRow("bytes") << QVariant(QByteArray("\x89PNG", 4)) << QByteArray("'[137, 80, 78, 71]'");
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2025, 3, 4), QTime(0, 0), Qt::LocalTime))
                                   << QByteArray("'2025-03-04 00:00:00.000'");
    }
    // Data-driven: runs once for each row of values_data.
    void values() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, sent);
        QCOMPARE(renderValue(value, doublingEscaper), sent);
    }

    // NaN and infinity have no SQL literal, so both the value renderer and checkParameters must
    // throw DbError instead of sending them.
    void notFiniteRefused() {
        for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            QVERIFY_THROWS_EXCEPTION(DbError, renderValue(QVariant(d), doublingEscaper));
            QVERIFY_THROWS_EXCEPTION(DbError, checkParameters(QStringLiteral("SELECT :x"), {{"x", d}}));
        }
    }

    void statements_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QByteArray>("sent");
        // Every occurrence of the same name is replaced, not only the first.
        QTest::newRow("replaced everywhere") << "SELECT * FROM t WHERE a = :id OR b = :id" << QVariantMap{{"id", 7}}
                                             << QByteArray("SELECT * FROM t WHERE a = 7 OR b = 7");
        QTest::newRow("inside quotes left alone")
            << "SELECT ':id', :id" << QVariantMap{{"id", 1}} << QByteArray("SELECT ':id', 1");
        QTest::newRow("inside double quotes left alone")
            << "SELECT \":id\", :id" << QVariantMap{{"id", 1}} << QByteArray("SELECT \":id\", 1");
        // A name the statement does not use as a parameter stays as written.
        QTest::newRow("escaped quote inside a text")
            << "SELECT 'it\\'s :id', :id" << QVariantMap{{"id", 1}} << QByteArray("SELECT 'it\\'s :id', 1");
        // A doubled quote does not end the literal, so the ":id" after it is still text and stays
        // as written.
        QTest::newRow("doubled quote inside a text")
            << "SELECT 'it''s :id', :id" << QVariantMap{{"id", 1}} << QByteArray("SELECT 'it''s :id', 1");
        // Backtick identifiers are skipped like literals, and a doubled backtick stays inside the
        // name.
        QTest::newRow("backtick name") << "SELECT `a:id`, `x``:id` FROM t WHERE a = :id" << QVariantMap{{"id", 1}}
                                       << QByteArray("SELECT `a:id`, `x``:id` FROM t WHERE a = 1");
        QTest::newRow("comments") << "SELECT :id -- is :id\n, 2 # or :id\n /* :id */ /* :id" << QVariantMap{{"id", 1}}
                                  << QByteArray("SELECT 1 -- is :id\n, 2 # or :id\n /* :id */ /* :id");
        // Without a blank after it, "--" is two minus signs and not a comment, so :id is still
        // replaced.
        QTest::newRow("double dash without a blank is no comment")
            << "SELECT 3--:id" << QVariantMap{{"id", 1}} << QByteArray("SELECT 3--1");
        // Names match at their longest: ":ab" takes the value of ab (2) and does not become the
        // value of a followed by "b".
        QTest::newRow("longest name") << "SELECT :ab, :a" << QVariantMap{{"a", 1}, {"ab", 2}}
                                      << QByteArray("SELECT 2, 1");
        // Text inserted for a parameter is not scanned again: the value ":b" goes out as the
        // literal ':b' and does not receive the value 2.
        QTest::newRow("inserted text not searched again")
            << "SELECT :a, :b" << QVariantMap{{"a", ":b"}, {"b", 2}} << QByteArray("SELECT ':b', 2");
        // With an empty map the statement is sent exactly as written. Reporting a missing name is
        // left to checkParameters.
        QTest::newRow("no map sends text unchanged")
            << "SELECT ':x' , :x" << QVariantMap{} << QByteArray("SELECT ':x' , :x");
        QTest::newRow("unused entries ignored") << "SELECT 1" << QVariantMap{{"unused", 3}} << QByteArray("SELECT 1");
        // Output is UTF-8; the four-byte character must pass through whole.
        QTest::newRow("four-byte text") << "SELECT :t" << QVariantMap{{"t", QString::fromUtf8("Zoë \xF0\x9F\xA6\xB7")}}
                                        << QByteArray("SELECT 'Zo\xC3\xAB \xF0\x9F\xA6\xB7'");
    }
    void statements() {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QByteArray, sent);
        QCOMPARE(renderStatement(sql, params, doublingEscaper), sent);
    }

    // The message names the first name that has no entry in the map.
    void missingParameter() {
        try {
            checkParameters(QStringLiteral("INSERT INTO t VALUES (:a, :missing)"), {{"a", 1}});
            QFAIL("no failure");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("There is no parameter with name: missing"));
        }
    }

    // Column names match without regard to case. A null cell is nullopt, and text() gives "null"
    // for it. An unknown name or an index past the last column throws DbError.
    void rowLookup() {
        auto cols = std::make_shared<const QStringList>(QStringList{"PatientID", "name"});
        QueryRow row(cols, {QStringLiteral("5"), std::nullopt});
        QCOMPARE(*row.value("patientid"), QStringLiteral("5"));
        QVERIFY(!row.value("NAME").has_value());
        QCOMPARE(row.text("name"), QStringLiteral("null"));
        QCOMPARE(*row.at(0), QStringLiteral("5"));
        QCOMPARE(row.toMap().size(), 2);
        try {
            row.value("age");
            QFAIL("no failure");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("There is no column with name: age"));
        }
        try {
            row.at(2);
            QFAIL("no failure");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("Column index is out of range"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlRender)
#include "test_sql_render.moc"
