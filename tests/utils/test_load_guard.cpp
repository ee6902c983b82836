// A load that awaited keeps its answer only while its owner lives and no later
// load replaced it.
#include "engine/infra/completion.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/load_guard.h"

#include <QTest>
#include <memory>

Q_LOGGING_CATEGORY(lcGuardProbe, "velmora.probe")

using namespace velmora;

namespace {

using Gate = std::shared_ptr<Completion<QString>>;

// A screen state in miniature: each load waits on its gate, then shows the
// answer when its ticket is still current.
class Owner : public QObject {
public:
    QCoro::Task<void> load(Gate gate) {
        const LoadGuard::Ticket ticket = _loads.begin();
        const QString answer = co_await CompletionAwaiter<QString>(gate);
        if (!ticket)
            co_return;
        shown << answer;
        if (!twoSteps)
            co_return;
        // A second step of the same load, after another await.
        const LoadGuard::Ticket again = _loads.join();
        const QString more = co_await CompletionAwaiter<QString>(_second);
        if (!again)
            co_return;
        shown << more;
    }
    void drop() { _loads.drop(); }

    QStringList shown;
    bool twoSteps = false;
    Gate _second = std::make_shared<Completion<QString>>();

private:
    LoadGuard _loads{this};
};

} // namespace

class TestLoadGuard : public QObject {
    Q_OBJECT
private slots:
    // Answers arriving in either order: only the newest load's shows.
    void newerLoadWins_data() {
        QTest::addColumn<bool>("olderAnswersFirst");
        QTest::newRow("older answers first") << true;
        QTest::newRow("older answers last") << false;
    }
    void newerLoadWins() {
        QFETCH(bool, olderAnswersFirst);
        Owner owner;
        auto older = std::make_shared<Completion<QString>>();
        auto newer = std::make_shared<Completion<QString>>();
        runDetached(owner.load(older), lcGuardProbe());
        runDetached(owner.load(newer), lcGuardProbe());
        if (olderAnswersFirst) {
            older->complete(QStringLiteral("old"));
            newer->complete(QStringLiteral("new"));
        } else {
            newer->complete(QStringLiteral("new"));
            older->complete(QStringLiteral("old"));
        }
        QCOMPARE(owner.shown, QStringList{QStringLiteral("new")});
    }

    // A dropped load shows nothing; a load begun after the drop shows again.
    void droppedLoadThrownAway() {
        Owner owner;
        auto first = std::make_shared<Completion<QString>>();
        runDetached(owner.load(first), lcGuardProbe());
        owner.drop();
        first->complete(QStringLiteral("stale"));
        QVERIFY(owner.shown.isEmpty());

        auto second = std::make_shared<Completion<QString>>();
        runDetached(owner.load(second), lcGuardProbe());
        second->complete(QStringLiteral("fresh"));
        QCOMPARE(owner.shown, QStringList{QStringLiteral("fresh")});
    }

    // The continuing step keeps its claim until a new load begins.
    void joinedStepFollowsTheLoad() {
        Owner owner;
        owner.twoSteps = true;
        auto first = std::make_shared<Completion<QString>>();
        runDetached(owner.load(first), lcGuardProbe());
        first->complete(QStringLiteral("rows"));
        Gate step = owner._second;
        owner._second = std::make_shared<Completion<QString>>();
        auto next = std::make_shared<Completion<QString>>();
        runDetached(owner.load(next), lcGuardProbe()); // replaces it
        step->complete(QStringLiteral("totals"));
        QCOMPARE(owner.shown, QStringList{QStringLiteral("rows")});
        next->complete(QStringLiteral("rows again"));
        owner._second->complete(QStringLiteral("totals again"));
        QCOMPARE(owner.shown,
                 (QStringList{QStringLiteral("rows"), QStringLiteral("rows again"), QStringLiteral("totals again")}));
    }

    // The owner goes while the load waits: the answer is dropped without
    // touching the freed owner or its guard (the checked build would say so).
    void ownerGoneMidLoad() {
        auto owner = std::make_unique<Owner>();
        auto gate = std::make_shared<Completion<QString>>();
        runDetached(owner->load(gate), lcGuardProbe());
        owner.reset();
        gate->complete(QStringLiteral("late"));
        QVERIFY(true);
    }
};

QTEST_MAIN(TestLoadGuard)
#include "test_load_guard.moc"
