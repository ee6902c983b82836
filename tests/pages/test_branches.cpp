// The branches page against the real database: adding
// (empty, taken and new names, twins), deleting with the branch's permission
// rows in one transaction, and the page's controls.
#include "app/pages/branches.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/pages/admin_page_support.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

QStringList shownBranches(QWidget *page) { return shownRows(page, QStringLiteral("branchesRows")); }

} // namespace

class TestBranches : public QObject {
    Q_OBJECT
    PreferencesSandbox _prefs;
    std::unique_ptr<TestDatabase> _db;

    void seedBranches(const QStringList &names) {
        for (const QString &n : names)
            _db->admin(QStringLiteral("INSERT INTO branches (branch) VALUES (%1)").arg(sqlText(n)));
    }
    void seedPermission(const QString &user, const QString &dept, const QString &branch) {
        addPermissionRow(*_db, user, dept, branch);
    }
    QStringList storedBranches() {
        return column(*_db, QStringLiteral("SELECT branch FROM branches ORDER BY branchID"));
    }
    QStringList storedPermissions() { return storedPermissionRows(*_db); }
    static void signInAs(const QString &role) {
        Preferences::store().clear();
        Preferences::store().setText(QStringLiteral("role"), role);
    }

private slots:
    void initTestCase() {
        _db = useTestDatabase(QStringLiteral("branches"));
        setNoticeDurationMs(1500);
    }
    void init() {
        _db->admin(QStringLiteral("DELETE FROM permissions; DELETE FROM branches; DELETE FROM expenses;"));
        signInAs(QStringLiteral("Admin"));
    }
    void cleanup() { closeAllDialogs(); }
    void cleanupTestCase() {
        finishPendingWork();
        _db.reset();
    }

    // The list keeps the order in which the database returns the rows of
    // "SELECT branch FROM branches", whatever order they were added in.
    void listInTheDatabasesOrder() {
        seedBranches({"South", "North", "Main", "East Annex"});
        const QStringList returned = column(*_db, QStringLiteral("SELECT branch FROM branches"));
        QVERIFY(returned != storedBranches()); // the fixture tells the two orders apart
        BranchesState state;
        await(state.getBranches());
        QCOMPARE(state.branchRows(), returned);
        QWidget window;
        auto *page = showInWindow<Branches>(window);
        QTRY_COMPARE(shownBranches(page), returned);
    }

    void add_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");     // over the open dialog; empty for none
        QTest::addColumn<QString>("bar");        // message bar; empty for none
        QTest::addColumn<QStringList>("stored"); // the table afterwards
        QTest::addColumn<QString>("fieldAfter"); // the dialog's field afterwards
        const QStringList north{"North"};
        QTest::newRow("empty") << QStringList{} << ""
                               << "Please enter a branch name."
                               << "" << QStringList{} << "";
        QTest::newRow("blanks only") << north << "  \t "
                                     << "Please enter a branch name."
                                     << "" << north << "  \t ";
        QTest::newRow("new, trimmed") << north << "  San Juan  "
                                      << ""
                                      << "New branch added." << QStringList{"North", "San Juan"} << "";
        QTest::newRow("taken") << north << "North"
                               << "Branch already exists."
                               << "" << north << "North";
        QTest::newRow("taken, other case and blanks") << north << " nORTH "
                                                      << "Branch already exists."
                                                      << "" << north << " nORTH ";
        // Names the lists read as a choice: "All" branches, "Branch" not chosen.
        QTest::newRow("All") << north << "All"
                             << "\"All\" cannot be a branch name."
                             << "" << north << "All";
        QTest::newRow("all, other case and blanks") << north << " aLL "
                                                    << "\"aLL\" cannot be a branch name."
                                                    << "" << north << " aLL ";
        QTest::newRow("Branch") << north << "Branch"
                                << "\"Branch\" cannot be a branch name."
                                << "" << north << "Branch";
        QTest::newRow("All within a longer name") << north << "All Saints"
                                                  << ""
                                                  << "New branch added." << QStringList{"North", "All Saints"} << "";
        QTest::newRow("too long") << north << QString(101, u'x') << "The text of \"Branch Name/Location\" is too long."
                                  << "" << north << QString(101, u'x');
    }
    void add() {
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        QFETCH(QString, bar);
        QFETCH(QStringList, stored);
        QFETCH(QString, fieldAfter);
        seedBranches(existing);

        BranchesState state;
        await(state.getBranches());
        QCOMPARE(state.branchRows(), existing);
        QStringList messages;
        QStringList listAtMessage;
        connect(&state, &BranchesState::message, this, [&](const QString &m) {
            messages << m;
            listAtMessage = state.branchRows();
        });
        QSignalSpy closed(&state, &BranchesState::dialogDone);
        state.setBranchName(typed);

        QCOMPARE(await(state.addBranch()), notice);
        QCOMPARE(messages, bar.isEmpty() ? QStringList{} : QStringList{bar});
        QCOMPARE(closed.count(), notice.isEmpty() ? 1 : 0); // the dialog stays open with a notice
        QCOMPARE(storedBranches(), stored);
        QCOMPARE(state.branchName(), fieldAfter);
        QCOMPARE(state.nameTooLong(), notice.endsWith(QLatin1String("is too long.")));
        QVERIFY(!state.isAdding());
        if (bar == QLatin1String("New branch added.")) // the list had reloaded when the message came
            QCOMPARE(listAtMessage, column(*_db, QStringLiteral("SELECT branch FROM branches")));
        else
            QCOMPARE(state.branchRows(), existing); // not reloaded
    }

    // "Maximum branches reached." only when the server says the value does not
    // fit; any other refused insert is an error, not a cap.
    void otherInsertFailureIsNoCap() {
        _db->admin(QStringLiteral("CREATE TRIGGER refuse_branch BEFORE INSERT ON branches FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused for the test'"));
        BranchesState state;
        await(state.getBranches());
        QSignalSpy messages(&state, &BranchesState::message);
        state.setBranchName(QStringLiteral("Pasig"));
        QCOMPARE(await(state.addBranch()), QString());
        _db->admin(QStringLiteral("DROP TRIGGER refuse_branch"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("An error has occurred."));
        QVERIFY(storedBranches().isEmpty());
    }

    // Twins: one press while a save runs starts nothing, and two stations adding
    // the same name at once store one row; the later one hears "already".
    void twins() {
        BranchesState one;
        BranchesState other;
        await(one.getBranches());
        await(other.getBranches());
        QSignalSpy oneMessages(&one, &BranchesState::message);
        one.setBranchName(QStringLiteral("Makati"));
        other.setBranchName(QStringLiteral("makati"));
        QStringList notices;
        await(both(one.addBranch(), one.addBranch(), &notices));
        QCOMPARE(notices, (QStringList{"", ""}));
        QCOMPARE(oneMessages.count(), 1);
        QCOMPARE(storedBranches(), QStringList{"Makati"});

        one.setBranchName(QStringLiteral("Pasig"));
        other.setBranchName(QStringLiteral("PASIG"));
        notices.clear();
        await(both(one.addBranch(), other.addBranch(), &notices));
        notices.sort(); // which station comes first is the server's choice
        QCOMPARE(notices, (QStringList{"", "Branch already exists."}));
        const QStringList stored = storedBranches();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).toLower(), QString("pasig"));
    }

    // A deletion takes the branch and every permission row that names it, of
    // every user, and leaves the rows of other tables that name it.
    void deleteWithPermissions() {
        seedBranches({"North", "South"});
        seedPermission("ana", "Dental", "North");
        seedPermission("ana", "Optical", "South");
        seedPermission("Bob", "Optical", "north");
        seedPermission("bob", "Dental", "North");
        _db->admin(QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) "
                                  "VALUES ('2026-01-05', 'Rent', 100, 'Ana', 'North')"));

        BranchesState state;
        await(state.getBranches());
        QStringList messages;
        QStringList listAtMessage;
        connect(&state, &BranchesState::message, this, [&](const QString &m) {
            messages << m;
            listAtMessage = state.branchRows();
        });
        state.setSelBranch(QStringLiteral("North"));
        await(state.deleteBranch());
        QCOMPARE(messages, QStringList{"Branch deleted."});
        QCOMPARE(listAtMessage, (QStringList{"North", "South"})); // said before the reload
        QCOMPARE(state.branchRows(), QStringList{"South"});
        QCOMPARE(storedBranches(), QStringList{"South"});
        QCOMPARE(storedPermissions(), QStringList{"ana/Optical/South"});
        QCOMPARE(_db->adminValue("SELECT COUNT(*) FROM expenses WHERE branch = 'North'"), QString("1"));
        QVERIFY(!state.isDeleting());
    }

    // The connection dies between the two statements of the deletion: the
    // unit runs again, finds the rows still held at another desk, and neither
    // table changes; the page says what to do.
    void deleteCutHalfWay() {
        seedBranches({"North", "South"});
        seedPermission("ana", "Dental", "North");
        seedPermission("bob", "Optical", "North");
        const QStringList permissionsBefore = storedPermissions();

        BranchesState state;
        await(state.getBranches());
        QSignalSpy messages(&state, &BranchesState::message);
        state.setSelBranch(QStringLiteral("North"));

        RootSession root(_db->name());
        root.lock(QStringLiteral("SELECT * FROM permissions WHERE branch = 'North' FOR UPDATE"));
        const auto done = startTask([&state] { return state.deleteBranch(); });
        QVERIFY(killServiceWhileRunning(*_db, QStringLiteral("DELETE FROM permissions")));
        QTRY_VERIFY_WITH_TIMEOUT(*done, 15000);
        root.run(QStringLiteral("ROLLBACK"));

        QCOMPARE(storedBranches(), (QStringList{"North", "South"}));
        QCOMPARE(storedPermissions(), permissionsBefore);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QString("This is being changed at another desk. Please try again."));
        QVERIFY(!state.isDeleting());

        // The service goes on with a fresh connection.
        await(state.getBranches());
        QCOMPARE(state.branchRows(), (QStringList{"North", "South"}));
    }

    // A failed load ends the spinner and says so.
    void loadFailure() {
        _db->admin(QStringLiteral("RENAME TABLE branches TO branches_away"));
        auto back = qScopeGuard([this] { _db->admin(QStringLiteral("RENAME TABLE branches_away TO branches")); });

        BranchesState state;
        QSignalSpy messages(&state, &BranchesState::message);
        QVERIFY(state.isLoading());
        await(state.getBranches());
        QVERIFY(!state.isLoading());
        QVERIFY(state.branchRows().isEmpty());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QString("An error has occurred."));
    }

    // While a message shows at the bottom of the window, the round add button
    // keeps its place and the bar leaves it free: a second add clicks where
    // the first did.
    void addButtonClearOfTheMessageBar() {
        QWidget window;
        auto *page = showInWindow<Branches>(window);
        auto *add = page->findChild<QPushButton *>(QStringLiteral("addBranchButton"));
        QVERIFY(add);
        QTRY_VERIFY(add->isVisible());
        const QPoint resting = add->pos();
        showMessageBar(page, QStringLiteral("New branch added."), nullptr, 600);
        auto *bar = window.findChild<QWidget *>(QStringLiteral("messageBar"));
        QVERIFY(bar);
        QCoreApplication::processEvents();
        QCOMPARE(add->pos(), resting);
        QVERIFY(!QRect(add->mapTo(&window, QPoint(0, 0)), add->size()).intersects(bar->geometry()));
        QCOMPARE(window.childAt(add->mapTo(&window, add->rect().center())), add);
        QTRY_COMPARE(currentMessageBarText(&window), QString());
        QCOMPARE(add->pos(), resting);
    }

    // The controls: who sees the add and delete buttons, and that they do what
    // they say through the dialogs.
    void pageWiring_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("controls");
        QTest::newRow("Admin") << "Admin" << true;
        QTest::newRow("Supervisor") << "Supervisor" << false;
        QTest::newRow("nothing stored") << "" << false;
    }
    void pageWiring() {
        QFETCH(QString, role);
        QFETCH(bool, controls);
        Preferences::store().clear();
        if (!role.isEmpty())
            Preferences::store().setText(QStringLiteral("role"), role);
        seedBranches({"North", "South"});

        QWidget window;
        auto *page = showInWindow<Branches>(window);
        QTRY_COMPARE(shownBranches(page), (QStringList{"North", "South"}));
        auto *add = page->findChild<QPushButton *>(QStringLiteral("addBranchButton"));
        QVERIFY(add);
        QCOMPARE(add->isVisibleTo(page), controls);
        ActionList *list = rowList(page, QStringLiteral("branchesRows"));
        QVERIFY(list);
        for (const QString &branch : {"North", "South"})
            QCOMPARE(showsRowButton(list, branch, "deleteBranchButton"), controls);
        if (!controls)
            return;

        // A taken name: the notice shows over the dialog, which keeps the text;
        // CANCEL then empties the field.
        add->click();
        QPointer<DarkDialog> dialog = page->findChild<DarkDialog *>(QStringLiteral("addBranchDialog"));
        QVERIFY(dialog && dialog->isVisible());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("branchNameField"));
        QTest::keyClicks(field, QStringLiteral("south"));
        QCOMPARE(page->state()->branchName(), QString("south"));
        dialog->findChild<QPushButton *>(QStringLiteral("action_SUBMIT"))->click();
        QTRY_COMPARE(currentNoticeText(dialog), QString("Branch already exists."));
        QVERIFY(dialog->isVisible());
        QCOMPARE(field->text(), QString("south"));
        QVERIFY(!field->property("fault").toBool());
        // A name too long for its column: named, the field marked until edited.
        QTRY_COMPARE(currentNoticeText(dialog), QString());
        QTest::keyClicks(field, QString(100, u'x'));
        dialog->findChild<QPushButton *>(QStringLiteral("action_SUBMIT"))->click();
        QTRY_COMPARE(currentNoticeText(dialog), QString("The text of \"Branch Name/Location\" is too long."));
        QVERIFY(dialog->isVisible());
        QVERIFY(field->property("fault").toBool());
        QCOMPARE(field->text(), QString("south") + QString(100, u'x'));
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(!field->property("fault").toBool());
        QCOMPARE(storedBranches(), (QStringList{"North", "South"}));
        dialog->findChild<QPushButton *>(QStringLiteral("action_CANCEL"))->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(page->state()->branchName(), QString());

        // A new name: the dialog closes and the list shows it.
        add->click();
        QTRY_VERIFY(page->findChild<DarkDialog *>(QStringLiteral("addBranchDialog")) &&
                    page->findChild<DarkDialog *>(QStringLiteral("addBranchDialog"))->isVisible());
        dialog = nullptr;
        for (auto *d : page->findChildren<DarkDialog *>(QStringLiteral("addBranchDialog")))
            if (d->isVisible())
                dialog = d;
        QVERIFY(dialog);
        field = dialog->findChild<QLineEdit *>(QStringLiteral("branchNameField"));
        QCOMPARE(field->text(), QString());
        QTest::keyClicks(field, QStringLiteral(" East "));
        QTest::keyClick(field, Qt::Key_Return); // Enter submits, as SUBMIT does
        QTRY_VERIFY(shownBranches(page).contains(QStringLiteral("East")));
        QCOMPARE(shownBranches(page), column(*_db, QStringLiteral("SELECT branch FROM branches")));
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(currentMessageBarText(page), QString("New branch added."));

        // Delete: the row's button asks, YES deletes.
        const QPersistentModelIndex north = list->listModel()->index(shownBranches(page).indexOf("North"));
        QVERIFY(clickRowButton(list, "South", "deleteBranchButton"));
        auto *confirm = page->findChild<DarkDialog *>(QStringLiteral("confirmBranchDeleteDialog"));
        QVERIFY(confirm && confirm->isVisible());
        confirm->findChild<QPushButton *>(QStringLiteral("action_YES"))->click();
        QTRY_VERIFY(!shownBranches(page).contains(QStringLiteral("South")));
        QCOMPARE(shownBranches(page), column(*_db, QStringLiteral("SELECT branch FROM branches")));
        QCOMPARE(storedBranches(), (QStringList{"North", "East"}));

        // The list changed in place: North's row lived through the deletion.
        QVERIFY(north.isValid());
        QCOMPARE(north.data(ActionListModel::KeyRole).toString(), QString("North"));
        // The keyboard alone: Tab reaches the list, Down the last row, Enter its button.
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        page->setFocus();
        for (int i = 0; i < 12 && QApplication::focusWidget() != list; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        // It stands where the click left it; Home leads to the first row.
        QCOMPARE(list->focused(), qMakePair(1, QString("deleteBranchButton")));
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->focused(), qMakePair(0, QString("deleteBranchButton")));
        // Down to East's row, wherever the database's order puts it.
        const qsizetype east = shownBranches(page).indexOf(QStringLiteral("East"));
        QVERIFY(east >= 0);
        for (qsizetype i = 0; i < east; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->focused(), qMakePair(int(east), QString("deleteBranchButton")));
        QTest::keyClick(list, Qt::Key_Return);
        DarkDialog *again = nullptr;
        for (auto *d : page->findChildren<DarkDialog *>(QStringLiteral("confirmBranchDeleteDialog")))
            if (d->isVisible())
                again = d;
        QVERIFY(again);
        again->findChild<QPushButton *>(QStringLiteral("action_YES"))->click();
        QTRY_COMPARE(shownBranches(page), QStringList{"North"});
        QCOMPARE(storedBranches(), QStringList{"North"});
    }
};

QTEST_MAIN(TestBranches)
#include "test_branches.moc"
