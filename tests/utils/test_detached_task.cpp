// A coroutine started and not awaited: its failure is caught, logged in the
// caller's category, and shown only while its context lives.
#include "engine/infra/completion.h"
#include "engine/utils/detached_task.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcProbe, "velmora.probe")

using namespace velmora;

namespace {

// Waits for `gate`, then fails with "boom" when `fail`, else ends.
QCoro::Task<void> later(std::shared_ptr<Completion<bool>> gate, bool fail) {
    co_await CompletionAwaiter<bool>(gate);
    if (fail)
        throw std::runtime_error("boom");
}

QCoro::Task<int> laterValue(std::shared_ptr<Completion<bool>> gate) {
    co_await CompletionAwaiter<bool>(gate);
    throw std::runtime_error("boom");
    co_return 1;
}

} // namespace

class TestDetachedTask : public QObject {
    Q_OBJECT
private slots:
    void failureLoggedAndShownWhileContextLives_data() {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("context"); // 0: none, 1: alive, 2: deleted before the failure
        QTest::addColumn<bool>("shown");
        QTest::newRow("fails, context alive") << true << 1 << true;
        QTest::newRow("fails, context gone") << true << 2 << false;
        QTest::newRow("fails, no context") << true << 0 << true;
        QTest::newRow("ends well") << false << 1 << false;
    }
    void failureLoggedAndShownWhileContextLives() {
        QFETCH(bool, fail);
        QFETCH(int, context);
        QFETCH(bool, shown);
        auto gate = std::make_shared<Completion<bool>>();
        auto owner = std::make_unique<QObject>();
        QStringList messages;
        runDetached(later(gate, fail), lcProbe(), context ? owner.get() : nullptr,
                    [&messages](const QString &text) { messages << text; });
        QVERIFY(messages.isEmpty()); // nothing before the task ends
        if (context == 2)
            owner.reset();
        if (fail)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("boom"));
        else
            QTest::failOnWarning(QRegularExpression(".*"));
        gate->complete(true);
        QCOMPARE(messages, shown ? QStringList{QStringLiteral("An error has occurred.")} : QStringList{});
    }

    // A task with a result fails the same way; without `show` it is only logged.
    void valueTaskFailureLogged() {
        auto gate = std::make_shared<Completion<bool>>();
        runDetached(laterValue(gate), lcProbe());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("boom"));
        gate->complete(true);
    }
};

QTEST_MAIN(TestDetachedTask)
#include "test_detached_task.moc"
