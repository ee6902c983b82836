// Time limits served by one timer: a limit set after a later one still comes
// at its own time, and a cleared one never comes.
#include "engine/infra/deadlines.h"

#include <QTest>
#include <optional>
#include <vector>

using namespace velmora;

class TestDeadlines : public QObject {
    Q_OBJECT
private slots:
    // Far-off limits stay armed while short ones come and go around them.
    void limitsComeInTheirOwnOrder() {
        using std::chrono::milliseconds;
        Deadlines &deadlines = Deadlines::here();
        std::vector<int> came;
        const auto farOff = deadlines.setIn(milliseconds(600'000), [&] { came.push_back(0); }); // armed first
        const auto cleared = deadlines.setIn(milliseconds(5), [&] { came.push_back(1); });
        deadlines.setIn(milliseconds(40), [&] { came.push_back(3); });
        deadlines.setIn(milliseconds(20), [&] {
            came.push_back(2);
            // Set from inside a due one: comes after the rest.
            deadlines.setIn(milliseconds(50), [&] { came.push_back(4); });
        });
        deadlines.clear(cleared);
        QTRY_COMPARE_WITH_TIMEOUT(came.size(), size_t(3), 30'000);
        QCOMPARE(came, (std::vector<int>{2, 3, 4}));
        deadlines.clear(farOff);
    }

    // A due one that sets a far-off limit (a run moving on to a long
    // statement) does not hold back a nearer one set before it (another
    // run's probe).
    void farLimitSetWhenDueKeepsNearerOnes() {
        using std::chrono::milliseconds;
        Deadlines &deadlines = Deadlines::here();
        std::vector<int> came;
        std::optional<Deadlines::Id> far;
        deadlines.setIn(milliseconds(10), [&] {
            came.push_back(1);
            far = deadlines.setIn(milliseconds(600'000), [&] { came.push_back(0); });
        });
        deadlines.setIn(milliseconds(60), [&] { came.push_back(2); });
        QTRY_COMPARE_WITH_TIMEOUT(came.size(), size_t(2), 30'000);
        QCOMPARE(came, (std::vector<int>{1, 2}));
        QVERIFY(far);
        deadlines.clear(*far);
    }
};

QTEST_GUILESS_MAIN(TestDeadlines)
#include "test_deadlines.moc"
