// Every page the side menu opens, its load failing on a server that cannot be
// reached: the page says so and offers TRY AGAIN, it never shows an empty list
// for a failure; with the server back, TRY AGAIN shows what is stored. Run on
// the test cluster, the load fails instead on a node that refuses every
// statement, as a node cut off from the others does (error 1047), and every
// page says in words that the database is not available.
#include "app/pages/main_screen.h"
#include "app/utils/ui/message_bar.h"
#include "engine/infra/mysql_service.h"
#include "engine/model/page.h"
#include "engine/texts/messages.h"
#include "tests/support/cluster_nodes.h"
#include "tests/support/db_fixture.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// The settings of the test database with its port closed: every connection is refused.
DbSettings unreachable(DbSettings settings) {
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        qFatal("no free port for the closed server");
    settings.port = closed.serverPort();
    closed.close();
    return settings;
}

// Whether the test server is the cluster.
bool onCluster() { return !clusterList("VELMORA_CLUSTER_SOCKETS").isEmpty(); }

// Node 1, the desks' node, refuses every statement of its clients (or takes
// them again), as a node outside the cluster's majority does.
void refuseOnFirstNode(bool refuse) {
    onNode(0, QString(),
           refuse ? QStringLiteral("SET GLOBAL wsrep_reject_queries = ALL")
                  : QStringLiteral("SET GLOBAL wsrep_reject_queries = NONE"),
           NodeRead::AsItIs);
}

// The shown TRY AGAIN of `objectName`, or null.
QPushButton *shownRetry(QWidget *page, const QString &objectName) {
    for (QPushButton *b : page->findChildren<QPushButton *>(objectName))
        if (b->isVisible() && b->text() == QLatin1String("TRY AGAIN"))
            return b;
    return nullptr;
}

// Whether `text` is shown: in a visible label, drop-down or list.
bool shows(QWidget *page, const QString &text) {
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->isVisible() && l->text().contains(text))
            return true;
    for (QComboBox *c : page->findChildren<QComboBox *>())
        if (c->isVisible() && c->findText(text) >= 0)
            return true;
    for (QAbstractItemView *v : page->findChildren<QAbstractItemView *>()) {
        if (!v->isVisible() || !v->model())
            continue;
        const QAbstractItemModel *m = v->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString().contains(text))
                    return true;
    }
    return false;
}

// Rows of a list or table shown, the blank filler rows not counted.
int shownRows(QWidget *page) {
    int rows = 0;
    for (QAbstractItemView *v : page->findChildren<QAbstractItemView *>()) {
        if (!v->isVisible() || !v->model() || qobject_cast<QComboBox *>(v->parentWidget()))
            continue;
        for (int r = 0; r < v->model()->rowCount(); ++r)
            if (!v->model()->index(r, 0).data().toString().isEmpty())
                ++rows;
    }
    return rows;
}

} // namespace

class TestFailedLoads : public QObject {
    Q_OBJECT

    PreferencesSandbox _prefs;
    std::unique_ptr<TestDatabase> _db;

    // The load fails: on one server, which no connection reaches; on the
    // cluster, on a node that refuses what it is asked.
    void failLoads() {
        if (onCluster())
            refuseOnFirstNode(true);
        else
            MySQLService::instance().setSettings(unreachable(_db->settings()));
    }
    void endFailures() {
        if (onCluster())
            refuseOnFirstNode(false);
        MySQLService::instance().setSettings(_db->settings());
    }

private slots:
    void initTestCase() {
        _db = useTestDatabase(QStringLiteral("failed_loads"));
        _db->admin(QStringLiteral("INSERT INTO branches (branch) VALUES ('North')"));
        _db->admin(QStringLiteral("INSERT INTO users (username, name, role, password) "
                                  "VALUES ('ana', 'Ana Admin', 'Admin', 'x')"));
        _db->admin(QStringLiteral("INSERT INTO dentalInventory (Items, Note, Quantity, Capital, SRP) "
                                  "VALUES ('Gloves', 'box', 3, 1, 2)"));
        _db->admin(QStringLiteral("INSERT INTO opticalInventoryFrame (brand, framenumber, type, quantity, price, "
                                  "branch) VALUES ('Ray', 'F-77', 'Metal', 2, 100, 'North')"));
        _db->admin(QStringLiteral("INSERT INTO opticalInventoryLens (type, grade, quantity, price, branch) "
                                  "VALUES ('Single Blue', '+1.00 Dsph = -0.25 Dcyl', 4, 50, 'North')"));
        _db->admin(QStringLiteral("INSERT INTO patientinfo (name, branch) VALUES ('Maria Clara', 'North')"));
    }

    void cleanup() {
        if (onCluster())
            refuseOnFirstNode(false);
        MySQLService::instance().setSettings(_db->settings());
    }

    // `retry` names the TRY AGAIN the page offers: the page's own
    // ("retryButton", under "An error has occurred.") or its branch picker's
    // ("branchRetry"). `choose` is a branch chosen after a good first load,
    // when the failing load is the one that choice starts. `stored` is a text
    // the page shows once it could load.
    void sideMenuPages_data() {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("retry");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("stored");
        QTest::addRow("all patients") << Page::AllPatients << "Dental"
                                      << "retryButton"
                                      << ""
                                      << "Maria Clara";
        QTest::addRow("patients today") << Page::PatientsToday << "Dental"
                                        << "retryButton"
                                        << ""
                                        << "North";
        QTest::addRow("new patient") << Page::NewPatient << "Dental"
                                     << "branchRetry"
                                     << ""
                                     << "North";
        QTest::addRow("dental supplies") << Page::InventoryDental << "Dental"
                                         << "retryButton"
                                         << ""
                                         << "Gloves";
        QTest::addRow("frames") << Page::Frames << "Optical"
                                << "retryButton"
                                << ""
                                << "North";
        QTest::addRow("frames of a branch") << Page::Frames << "Optical"
                                            << "retryButton"
                                            << "North"
                                            << "F-77";
        QTest::addRow("lenses") << Page::Lenses << "Optical"
                                << "retryButton"
                                << ""
                                << "North";
        QTest::addRow("lenses of a branch") << Page::Lenses << "Optical"
                                            << "retryButton"
                                            << "North"
                                            << "Single Blue";
        QTest::addRow("branches") << Page::Branches << "Dental"
                                  << "retryButton"
                                  << ""
                                  << "North";
        QTest::addRow("sales") << Page::Sales << "Dental"
                               << "retryButton"
                               << ""
                               << "North";
        QTest::addRow("expenses") << Page::Expenses << "Dental"
                                  << "retryButton"
                                  << ""
                                  << "North";
        QTest::addRow("financials") << Page::Financials << "Dental"
                                    << "retryButton"
                                    << ""
                                    << "North";
        QTest::addRow("users") << Page::Users << "Dental"
                               << "retryButton"
                               << ""
                               << "Ana Admin";
    }
    void sideMenuPages() {
        QFETCH(Page, page);
        QFETCH(QString, department);
        QFETCH(QString, retry);
        QFETCH(QString, choose);
        QFETCH(QString, stored);
        signIn(Account{QStringLiteral("Admin"), department, QStringLiteral("Ana Admin"), std::nullopt, QStringList(),
                       QStringList()});
        if (choose.isEmpty())
            failLoads();

        QWidget window;
        window.resize(1024, 700);
        QWidget *shown = MainScreen::buildPage(page, pageKeyPrefix(page));
        shown->setParent(&window);
        shown->resize(window.size());
        window.show();

        if (!choose.isEmpty()) {
            auto *picker = shown->findChild<QComboBox *>(QStringLiteral("branchPicker"));
            QVERIFY(picker);
            QVERIFY(waitFor([&] { return picker->findText(choose) > 0; }));
            failLoads();
            picker->setCurrentIndex(picker->findText(choose));
            emit picker->activated(picker->currentIndex());
        }
        QVERIFY2(waitFor([&] { return shownRetry(shown, retry) != nullptr; }), "no TRY AGAIN");
        const QString told = onCluster() ? messages::readUnavailable() : QStringLiteral("An error has occurred.");
        if (retry == QLatin1String("branchRetry")) {
            // TRY AGAIN beside the branch picker: the message bar says what failed.
            QCOMPARE(currentMessageBarText(shown), told);
        } else {
            QStringList said;
            for (QLabel *l : shown->findChildren<QLabel *>(QStringLiteral("loadError")))
                if (l->isVisible())
                    said << l->text();
            QCOMPARE(said, QStringList{told});
            QCOMPARE(shownRows(shown), 0); // no list stands beside the failure
        }

        endFailures();
        shownRetry(shown, retry)->click();
        QVERIFY2(waitFor([&] { return shows(shown, stored); }), qPrintable(stored + " is not shown"));
        QVERIFY(!shownRetry(shown, retry));
        QVERIFY(!shownRetry(shown, QStringLiteral("retryButton")));
    }
};

QTEST_MAIN(TestFailedLoads)
#include "test_failed_loads.moc"
