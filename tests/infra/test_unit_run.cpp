// A transaction unit run with its failure texts, against the real server.
#include "engine/infra/db_error.h"
#include "engine/infra/unit_run.h"
#include "engine/texts/messages.h"
#include "tests/support/db_fixture.h"

#include <QRegularExpression>
#include <QTest>

Q_LOGGING_CATEGORY(lcProbe, "velmora.probe")

using namespace velmora;
using namespace velmora::test;

class TestUnitRun : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data() {
        // Endings 4 and 5 throw a DbError and a CommitOutcomeUnknown, both carrying
        // kNodeNotReadyError.
        QTest::addColumn<int>("ending"); // 0 commits, 1 refused, 2 a statement fails, 3 commit unconfirmed
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("logged");
        QTest::newRow("committed") << 0 << QString() << "1" << QString();
        // A UnitRefused's own message is handed back as the text, and nothing is logged.
        QTest::newRow("refused") << 1 << "Not enough frame/s"
                                 << "0" << QString();
        // A failing statement gives the screen's failure text and logs the server's detail under
        // the unit's name.
        QTest::newRow("failed") << 2 << "Could not save."
                                << "0"
                                << "the probe unit: .*nowhere";
        QTest::newRow("unconfirmed") << 3 << "Check before saving again."
                                     << "0"
                                     << "the probe unit: the commit was not confirmed";
        // A server that refuses to serve: the words for it, not the screen's failure text.
        QTest::newRow("unavailable") << 4 << messages::saveUnavailable() << "0"
                                     << "the probe unit: WSREP has not yet prepared";
        // Settling stopped at that refusal: a screen's own unconfirmed text stands.
        QTest::newRow("unconfirmed unavailable") << 5 << "Check before saving again."
                                                 << "0"
                                                 << "the probe unit: the commit was not confirmed";
    }
    void outcomes() {
        QFETCH(int, ending);
        QFETCH(QString, text);
        QFETCH(QString, rows);
        QFETCH(QString, logged);
        TestDatabase db(QStringLiteral("unitrun"));
        db.admin(QStringLiteral("CREATE TABLE scratch (i INT) ENGINE=InnoDB"));
        MySQLService service(db.settings());
        // When no log line is expected, any warning fails the row.
        if (logged.isEmpty())
            QTest::failOnWarning(QRegularExpression(".*"));
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        // runUnit yields nullopt when the unit committed and otherwise the text to show.
        const std::optional<QString> result = await(runUnit(
            service,
            [ending](Transaction &tx) -> QCoro::Task<void> {
                // Every ending throws after this insert, so the row count of 0 proves the insert
                // was rolled back.
                co_await tx.execute(QStringLiteral("INSERT INTO scratch (i) VALUES (1)"));
                if (ending == 1)
                    throw UnitRefused(QStringLiteral("Not enough frame/s"));
                if (ending == 2)
                    co_await tx.execute(QStringLiteral("INSERT INTO nowhere (i) VALUES (1)"));
                if (ending == 3)
                    throw CommitOutcomeUnknown(QStringLiteral("no answer to COMMIT"));
                if (ending == 4)
                    throw DbError(QStringLiteral("WSREP has not yet prepared node for application use"),
                                  kNodeNotReadyError);
                // The node-not-ready code rides on an unconfirmed commit here, yet the expected
                // text is the screen's own, because that text is not one of the shared ones that
                // unconfirmedWhileUnavailable swaps.
                if (ending == 5)
                    throw CommitOutcomeUnknown(QStringLiteral("refused"), kNodeNotReadyError);
            },
            UnitTexts{QStringLiteral("Could not save."), QStringLiteral("Check before saving again.")}, lcProbe(),
            QStringLiteral("the probe unit")));
        QCOMPARE(result.value_or(QString()), text);
        // Success must be nullopt, never an empty string.
        QCOMPARE(result.has_value(), !text.isEmpty());
        QCOMPARE(db.adminValue(QStringLiteral("SELECT COUNT(*) FROM scratch")), rows);
    }

    // Without an unconfirmed text the failure text stands for it.
    void unconfirmedFallsBackToFailed() {
        // No table is created because the unit throws before running any statement.
        TestDatabase db(QStringLiteral("unitrun2"));
        MySQLService service(db.settings());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not confirmed"));
        const std::optional<QString> result = await(runUnit(
            service, [](Transaction &) -> QCoro::Task<void> { throw CommitOutcomeUnknown(QStringLiteral("lost")); },
            UnitTexts{QStringLiteral("Could not save."), QString()}, lcProbe(), QStringLiteral("the probe unit")));
        QCOMPARE(result, std::optional<QString>(QStringLiteral("Could not save.")));
    }

    // The shared unconfirmed texts say why when the server refused to tell;
    // a read refused alike gets the read's words.
    void unavailableTexts() {
        // Each shared unconfirmed text maps to its unavailable variant. Any other text, such as
        // "Own.", comes back unchanged.
        QCOMPARE(unconfirmedWhileUnavailable(messages::saveUnconfirmed()), messages::saveUnconfirmedUnavailable());
        QCOMPARE(unconfirmedWhileUnavailable(messages::changeUnconfirmed()), messages::changeUnconfirmedUnavailable());
        QCOMPARE(unconfirmedWhileUnavailable(QStringLiteral("Own.")), QStringLiteral("Own."));
        // Only kNodeNotReadyError turns a read failure into the read-unavailable words; a lost
        // connection (2013) keeps the caller's text.
        QCOMPARE(readFailureText(DbError(QStringLiteral("refused"), kNodeNotReadyError), QStringLiteral("Own.")),
                 messages::readUnavailable());
        QCOMPARE(readFailureText(DbError(QStringLiteral("gone"), 2013), QStringLiteral("Own.")),
                 QStringLiteral("Own."));
        TestDatabase db(QStringLiteral("unitrun3"));
        MySQLService service(db.settings());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not confirmed"));
        const std::optional<QString> result = await(runUnit(
            service,
            [](Transaction &) -> QCoro::Task<void> {
                throw CommitOutcomeUnknown(QStringLiteral("refused"), kNodeNotReadyError);
            },
            UnitTexts{QStringLiteral("Could not save."), messages::saveUnconfirmed()}, lcProbe(),
            QStringLiteral("the probe unit")));
        // With a shared unconfirmed text and the node-not-ready code, runUnit returns that text's
        // unavailable variant.
        QCOMPARE(result, std::optional<QString>(messages::saveUnconfirmedUnavailable()));
    }
};

QTEST_MAIN(TestUnitRun)
#include "test_unit_run.moc"
