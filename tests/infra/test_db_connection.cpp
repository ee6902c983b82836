// A run of steps on one connection against the real TLS server: steps sent
// ahead of their predecessors' answers keep the server's order, and a run that
// stops early leaves the connection in step with its answers.
#include "engine/infra/db_connection.h"
#include "tests/support/db_fixture.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

QCoro::Task<DbConnection::OpenOutcome> opened(std::shared_ptr<Completion<DbConnection::OpenOutcome>> attempt) {
    co_return co_await CompletionAwaiter<DbConnection::OpenOutcome>(attempt);
}

std::shared_ptr<DbConnection> openConnection(const DbSettings &settings) {
    const DbConnection::OpenOutcome out = await(opened(DbConnection::open(settings, {}, 10000)));
    if (!out.connection)
        qFatal("no connection: %s", qPrintable(out.error));
    return out.connection;
}

using Step = DbConnection::Step;
constexpr int kLimit = 10000;
const QString kInsert = QStringLiteral("INSERT INTO marks (step) VALUES (:step)");

Step insertStep(int step, bool ahead) { return {kInsert, {{QStringLiteral("step"), step}}, kLimit, ahead}; }

QString firstValue(const CommandOutcome &out) {
    return out.result.rows.empty() ? QString() : out.result.rows.front().at(0).value_or(QString());
}

} // namespace

class TestDbConnection : public QObject {
    Q_OBJECT
private slots:
    void stepsSentAhead_data() {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<int>("ran");           // outcomes that come back
        QTest::addColumn<QString>("lastError"); // part of the last outcome's error; empty: it succeeded
        QTest::addColumn<QString>("marks");     // the steps stored, in the order stored

        const Step one{QStringLiteral("SELECT 1"), {}, kLimit, false};
        const Step countAhead{QStringLiteral("SELECT COUNT(*) FROM marks"), {}, kLimit, true};
        const Step badAhead{QStringLiteral("SELEC 2"), {}, kLimit, true};
        const Step unrenderableAhead{QStringLiteral("SELECT :gone"), {{QStringLiteral("other"), 1}}, kLimit, true};

        QTest::newRow("all answered, in order")
            << std::vector<Step>{insertStep(1, false), countAhead, insertStep(2, true), countAhead} << 4 << QString()
            << QStringLiteral("1,2");
        QTest::newRow("a server error: the ones sent with it still ran")
            << std::vector<Step>{one, badAhead, insertStep(3, true)} << 2 << QStringLiteral("SQL syntax")
            << QStringLiteral("3");
        QTest::newRow("a server error: a step that waits is never sent")
            << std::vector<Step>{one, badAhead, insertStep(4, false)} << 2 << QStringLiteral("SQL syntax") << QString();
        QTest::newRow("a step that cannot be rendered stops the sending")
            << std::vector<Step>{insertStep(5, false), unrenderableAhead, insertStep(6, true)} << 2
            << QStringLiteral("There is no parameter with name: gone") << QStringLiteral("5");
    }

    void stepsSentAhead() {
        QFETCH(std::vector<Step>, steps);
        QFETCH(int, ran);
        QFETCH(QString, lastError);
        QFETCH(QString, marks);
        TestDatabase db(QStringLiteral("steps"));
        db.admin(QStringLiteral("CREATE TABLE marks (id INT AUTO_INCREMENT PRIMARY KEY, step INT) ENGINE=InnoDB;"));
        auto c = openConnection(db.settings());

        const std::vector<CommandOutcome> out = await(DbConnection::runSteps(c, steps));
        QCOMPARE(int(out.size()), ran);
        for (int i = 0; i + 1 < ran; ++i)
            QVERIFY2(out[size_t(i)].ok, qPrintable(out[size_t(i)].error));
        if (lastError.isEmpty())
            QVERIFY2(out.back().ok, qPrintable(out.back().error));
        else
            QVERIFY2(!out.back().ok && out.back().error.contains(lastError), qPrintable(out.back().error));
        if (ran == 4) { // each count saw exactly the writes in front of it
            QCOMPARE(firstValue(out[1]), QStringLiteral("1"));
            QCOMPARE(firstValue(out[3]), QStringLiteral("2"));
        }
        // The answers of the steps sent ahead of a failure were read: the next
        // command gets its own answer, not one of theirs.
        const CommandOutcome next = await(DbConnection::run(c, QStringLiteral("SELECT 42"), {}, kLimit));
        QVERIFY2(next.ok, qPrintable(next.error));
        QCOMPARE(firstValue(next), QStringLiteral("42"));
        QVERIFY(!c->isSpoiled());
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COALESCE(GROUP_CONCAT(step ORDER BY id), '') FROM marks")),
                 marks);
    }

    // A step sent ahead that runs out of time stops the run there: the
    // connection is spoiled and a later step that waits is never sent.
    void stepSentAheadRunsOutOfTime() {
        TestDatabase db(QStringLiteral("stepslow"));
        db.admin(QStringLiteral("CREATE TABLE marks (id INT AUTO_INCREMENT PRIMARY KEY, step INT) ENGINE=InnoDB;"));
        auto c = openConnection(db.settings());
        const std::vector<CommandOutcome> out =
            await(DbConnection::runSteps(c, {{QStringLiteral("SELECT 1"), {}, kLimit, false},
                                             {QStringLiteral("SELECT SLEEP(1)"), {}, 200, true},
                                             insertStep(7, false)}));
        QCOMPARE(int(out.size()), 2);
        QVERIFY(out[0].ok);
        QVERIFY(out[1].timedOut);
        QVERIFY(out[1].mayHaveReachedServer);
        QVERIFY(c->isSpoiled());
        spin(1300); // past the end of the sleep
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM marks")), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestDbConnection)
#include "test_db_connection.moc"
