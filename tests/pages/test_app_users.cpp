// The users page against the real database: who sees
// which rows and buttons, new accounts and taken names (letter case counts),
// deletion with the permission rows in one transaction, password changes as
// sign-in then sees them, branch permissions as sign-in reads them, and the
// page's controls.
#include "app/pages/app_users.h"
#include "app/pages/login_page.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "engine/infra/password.h"
#include "engine/pages/user_permissions_state.h"
#include "engine/platform/platform.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/pages/admin_page_support.h"
#include "tests/support/beside_menu.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolTip>
#include <QtTest>
#include <memory>

using namespace velmora;
using namespace velmora::test;
using Outcome = LoginPageState::Outcome;

namespace {

// Clears the whole preference store before writing, so keys left by an earlier test or by a
// sign-in never carry over. An empty role or username leaves that key absent instead of storing
// empty text; the "nothing stored" row of viewerRules depends on this.
void viewAs(const QString &role, const QString &username) {
    Preferences &store = Preferences::store();
    store.clear();
    if (!role.isEmpty())
        store.setText(QStringLiteral("role"), role);
    if (!username.isEmpty())
        store.setText(QStringLiteral("username"), username);
}

// Matches with QString ==, which is case- and byte-exact, so "Bob" never answers for "bob" and
// "bob " differs from "bob". When nothing matches it warns and returns a default UserEntry, so a
// later compare fails on empty fields instead of crashing.
UserEntry rowOf(const AppUsersState &state, const QString &username) {
    for (const UserEntry &u : state.userList())
        if (u.username == username)
            return u;
    qWarning("no row %s", qPrintable(username));
    return {};
}

// Gives one "department/branch" text per row, in list order, keeping duplicates. For example, two
// Dental grants at North give {"Dental/North", "Dental/North"}. permissionsAtSignIn relies on
// seeing both copies.
QStringList permissionTexts(const UserPermissionsState &state) {
    QStringList out;
    for (const PermissionEntry &p : state.permissionList())
        out << p.department + "/" + p.branch;
    return out;
}

// A visible dialog of the page by objectName (closed ones may linger until deleted).
DarkDialog *openDialog(QWidget *page, const QString &name) {
    // Returns the first visible match or null, so callers wrap the result in QVERIFY. A dialog
    // that was closed but not yet deleted is skipped.
    for (auto *d : page->findChildren<DarkDialog *>(name))
        if (d->isVisible())
            return d;
    return nullptr;
}

// Both helpers find the page's user list by the object name "usersRows".
ActionList *usersList(QWidget *page) { return rowList(page, QStringLiteral("usersRows")); }

QStringList shownUsers(QWidget *page) { return shownRows(page, QStringLiteral("usersRows")); }

// The New User dialog's entries; no role for none chosen.
void enterNewUser(AppUsersState &state, const QString &name, const QString &username, const QString &pass,
                  const std::optional<Role> &role) {
    // Each call writes all four entries, so calling it again for a second account replaces every
    // value from the first call.
    state.setNewName(name);
    state.setNewUsername(username);
    state.setNewPassword(pass);
    state.setNewUserRole(role);
}

} // namespace

// The test functions share one TestDatabase. init empties its tables before every test function
// and every data row, so each case starts with no users, permissions or branches.
class TestAppUsers : public QObject {
    Q_OBJECT
    PreferencesSandbox _prefs;
    // Created in initTestCase and reset in cleanupTestCase, so the database handle is released
    // before the test application ends.
    std::unique_ptr<TestDatabase> _db;

    // Each value is quoted through sqlText. With no name given, the name defaults to the username
    // plus " Name", which is why the Edit Permissions title reads "doc Name". The password text is
    // stored unchanged, so a test can store either a plain value such as "x" or the output of
    // password::hash.
    void addUser(const QString &user, const QString &role, const QString &stored, const QString &name = QString()) {
        _db->admin(
            QStringLiteral("INSERT INTO users (username, name, role, password) VALUES (%1, %2, %3, %4)")
                .arg(sqlText(user), sqlText(name.isEmpty() ? user + " Name" : name), sqlText(role), sqlText(stored)));
    }
    void addPermission(const QString &user, const QString &dept, const QString &branch) {
        addPermissionRow(*_db, user, dept, branch);
    }
    // BINARY makes the comparison byte-exact whatever the column's collation, so looking up "bob"
    // never returns the row for "Bob".
    QString storedPassword(const QString &user) {
        return _db->adminValue(
            QStringLiteral("SELECT password FROM users WHERE username = BINARY %1").arg(sqlText(user)));
    }
    // Rows come back in userID order. Expected lists such as {"root", "bob", "ana"} treat that as
    // the order in which the accounts were added.
    QStringList storedUsers() { return column(*_db, QStringLiteral("SELECT username FROM users ORDER BY userID")); }
    // Rows come back as "user/department/branch" texts, as in "Bob/Dental/North".
    QStringList storedPermissions() { return storedPermissionRows(*_db); }

    // Signs in through the sign-in page's own state; the viewer's keys are
    // overwritten, so callers set them again.
    static Outcome signIn(const QString &user, const QString &pass) {
        // Each sign-in uses a fresh state, and await blocks until internetLogin finishes. It runs
        // with the resolver installed in initTestCase, which always calls done(true).
        LoginPageState state;
        state.setUsername(user);
        state.setPassword(pass);
        await(state.internetLogin());
        return state.lastOutcome();
    }
    static QStringList prefList(const QString &key) {
        // A missing key yields the single entry "<absent>", so an absent list never compares equal
        // to an empty one. After the last dental revoke the test expects {}, which means sign-in
        // must write an empty list rather than leave the key out.
        return Preferences::store().list(key).value_or(QStringList{QStringLiteral("<absent>")});
    }

    // An Admin's users page, loaded in `window`, over the accounts "root" (the
    // Admin) and "doc" and the branches North and South; null when it did not load.
    AppUsers *adminsPage(QWidget &window) {
        // Both accounts store the plain password "x". The list shows root before doc, so doc is
        // row 1 of the list model.
        addUser("root", "Admin", "x");
        addUser("doc", "Doctor", "x");
        _db->admin("INSERT INTO branches (branch) VALUES ('North'), ('South')");
        viewAs("Admin", "root");
        // Gives the rows five seconds to appear. On timeout it returns null, which every caller
        // checks with QVERIFY(page).
        auto *page = showInWindow<AppUsers>(window);
        if (!QTest::qWaitFor([&] { return shownUsers(page) == QStringList{"root", "doc"}; }, 5000))
            return nullptr;
        return page;
    }

    static std::unique_ptr<AppUsersState> loaded(const QString &role, const QString &username) {
        // The viewer keys are written before the state is built. The list is then read once and
        // awaited, so the returned state already holds the rows this viewer may see.
        viewAs(role, username);
        auto state = std::make_unique<AppUsersState>();
        await(state->getUsers());
        return state;
    }

private slots:
    void initTestCase() {
        // Gives the "users" test database to the whole class, which then owns it through _db.
        _db = useTestDatabase(QStringLiteral("users"));
        // Notices last 1500 ms while these tests run.
        setNoticeDurationMs(1500);
        // Every sign-in in this class gets this resolver. It ignores its arguments and calls
        // done(true) at once.
        LoginPageState::setResolver([](const QString &, QObject *, std::function<void(bool)> done) { done(true); });
    }
    void init() {
        // Grants are deleted first, then accounts, branches and versions. The tables are emptied
        // this way before each test function and each data row.
        _db->admin(QStringLiteral("DELETE FROM permissions; DELETE FROM users; DELETE FROM branches; "
                                  "DELETE FROM app_versions;"));
        // Each test starts with exactly one app_versions row, and it holds the running package's
        // own platform name and version.
        _db->admin(QStringLiteral("INSERT INTO app_versions (platform, version, download_url) VALUES (%1, %2, 'x')")
                       .arg(sqlText(platform::Registry::packageInfo().platformName()),
                            sqlText(platform::Registry::packageInfo().version())));
    }
    // Closes any dialog a failed check left open, so it cannot catch keys or focus in the next
    // test.
    void cleanup() { closeAllDialogs(); }
    void cleanupTestCase() { _db.reset(); }

    // Rows and buttons by the viewer's role. Flags per shown row: P password
    // button, M the two permission buttons, D delete by long press.
    void viewerRules_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QStringList>("rows"); // "username:flags", in list order
        QTest::addColumn<bool>("newUser");
        QTest::addColumn<QStringList>("roleOptions");
        const QStringList three{"Doctor", "Receptionist", "Supervisor"};
        QTest::newRow("Admin") << "Admin"
                               << "root"
                               << QStringList{"root:PD", "sup:PMD", "Bob:PMD", "bob:PMD", "head:PMD", "boss:PD"} << true
                               << (three + QStringList{"Branch Head", "Admin"});
        QTest::newRow("Supervisor") << "Supervisor"
                                    << "sup" << QStringList{"root:", "sup:PM", "Bob:M", "bob:M", "head:M", "boss:"}
                                    << false << three;
        QTest::newRow("Receptionist") << "Receptionist"
                                      << "Bob" << QStringList{"Bob:P"} << false << three;
        QTest::newRow("Doctor, other letter case") << "Doctor"
                                                   << "bob" << QStringList{"bob:P"} << false << three;
        QTest::newRow("Branch Head") << "Branch Head"
                                     << "head" << QStringList{"head:P"} << false << three;
        QTest::newRow("nothing stored") << ""
                                        << "" << QStringList{} << false << three;
    }
    // Six accounts are stored, including both "Bob" and "bob" and a second Admin, "boss", so the
    // rules are tested by role and exact name rather than by row position.
    void viewerRules() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QStringList, rows);
        QFETCH(bool, newUser);
        QFETCH(QStringList, roleOptions);
        addUser("root", "Admin", "x");
        addUser("sup", "Supervisor", "x");
        addUser("Bob", "Receptionist", "x");
        addUser("bob", "Doctor", "x");
        addUser("head", "Branch Head", "x");
        addUser("boss", "Admin", "x");
        viewAs(role, username);

        QWidget window;
        auto *page = showInWindow<AppUsers>(window);
        AppUsersState *state = page->state();
        // The list is drawn after the event loop has run, so loading finishing is not enough. The
        // test also waits for the row count.
        QTRY_VERIFY(!state->isLoading());
        QTRY_COMPARE(shownUsers(page).size(), rows.size()); // rows show once the loop has run
        QStringList offered;
        // Roles are compared as display text through roleText. Only an Admin is offered "Branch
        // Head" and "Admin".
        for (Role r : state->roleOptions())
            offered << roleText(r);
        QCOMPARE(offered, roleOptions);
        // isVisibleTo(page) is used so that visibility is judged against the page and not against
        // the window being on screen.
        QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("addUserButton"))->isVisibleTo(page), newUser);
        // The filler row is required even when no rows are shown, as in the "nothing stored" case.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("fillerRow"))); // the list always ends in it

        QStringList seen;
        // Delete by long press has no button to look for, so its D flag comes from canDelete. P
        // and M come from the buttons actually drawn, and each must agree with the state's own
        // predicate.
        for (const UserEntry &u : state->userList()) {
            ActionList *list = usersList(page);
            QVERIFY2(rowOf(list, u.username) >= 0, qPrintable(u.username));
            auto has = [&](const QString &name) { return showsRowButton(list, u.username, name); };
            const bool perms = has("addPermissionButton");
            // The two permission buttons always appear together, so a single flag M stands for
            // both.
            QCOMPARE(has("editPermissionsButton"), perms);
            QCOMPARE(state->showsPasswordButton(u), has("passwordButton"));
            QCOMPARE(state->showsPermissionButtons(u), perms);
            seen << u.username + ":" + (has("passwordButton") ? "P" : "") + (perms ? "M" : "") +
                        (state->canDelete(u) ? "D" : "");
            // The rules hold in the state too, not only in what is drawn.
            UserPermissionsState permissions;
            QCOMPARE(permissions.beginAddPermissions(u), perms);
            AppUsersState probe;
            QCOMPARE(probe.beginEditPassword(u), has("passwordButton"));
        }
        // This compares flags and also order, so the list order must match the order in which the
        // accounts were added.
        QCOMPARE(seen, rows);
    }

    // "notice" is the text addNewUser returns, and an empty notice means the account was added.
    // "bar" is the text of the single message signal. "stored" is the list of users afterwards.
    void addNewUser_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("role"); // empty: none chosen
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QStringList>("stored");
        const QStringList before{"root", "bob"};
        const QString blanks = "Please fill in all the blanks.";
        QTest::newRow("no name") << ""
                                 << "ana"
                                 << "pw"
                                 << "Doctor" << blanks << "" << before;
        QTest::newRow("no username") << "Ana"
                                     << ""
                                     << "pw"
                                     << "Doctor" << blanks << "" << before;
        QTest::newRow("no password") << "Ana"
                                     << "ana"
                                     << ""
                                     << "Doctor" << blanks << "" << before;
        QTest::newRow("no user type") << "Ana"
                                      << "ana"
                                      << "pw"
                                      << "" << blanks << "" << before;
        // The password keeps its leading, inner and trailing blanks. The success branch of
        // addNewUser checks that removing them no longer verifies.
        QTest::newRow("new, password with blanks") << "Ana Cruz"
                                                   << "ana"
                                                   << " pw 1 "
                                                   << "Branch Head"
                                                   << ""
                                                   << "New user added." << QStringList{"root", "bob", "ana"};
        // An exact duplicate of "bob" is refused. The later check confirms that bob's stored
        // password "bobs-pw" is unchanged.
        QTest::newRow("taken") << "Other Bob"
                               << "bob"
                               << "pw"
                               << "Doctor"
                               << "Username is already taken."
                               << "" << before;
        // "Bob" and "bob " are accepted as new accounts, so the taken-name check compares names
        // exactly, with no case folding and no trimming.
        QTest::newRow("other letter case is another account") << "Big Bob"
                                                              << "Bob"
                                                              << "pw 2"
                                                              << "Receptionist"
                                                              << ""
                                                              << "New user added." << QStringList{"root", "bob", "Bob"};
        QTest::newRow("a trailing blank is another account") << "Bob Two"
                                                             << "bob "
                                                             << "pw 3"
                                                             << "Doctor"
                                                             << ""
                                                             << "New user added." << QStringList{"root", "bob", "bob "};
        // A text too long for its column is named; the dialog stays with it.
        QTest::newRow("name too long") << QString(256, u'n') << "long"
                                       << "pw"
                                       << "Doctor"
                                       << "The text of \"Name\" is too long."
                                       << "" << before;
        // Both lengths are chosen to exceed their columns. The notice names the field, and
        // tooLongField reports it as "username" or "name".
        QTest::newRow("username too long") << "Ana" << QString(101, u'u') << "pw"
                                           << "Doctor"
                                           << "The text of \"Username\" is too long."
                                           << "" << before;
    }
    // "bob" stores a plain password so that a refused duplicate can be caught by comparing the
    // stored text.
    void addNewUser() {
        QFETCH(QString, name);
        QFETCH(QString, username);
        QFETCH(QString, pass);
        QFETCH(QString, role);
        QFETCH(QString, notice);
        QFETCH(QString, bar);
        QFETCH(QStringList, stored);
        addUser("root", "Admin", "x");
        addUser("bob", "Doctor", "bobs-pw");
        auto state = loaded("Admin", "root");
        QSignalSpy messages(state.get(), &AppUsersState::message);
        QSignalSpy closed(state.get(), &AppUsersState::dialogDone);
        // An empty role text becomes nullopt, which means no role was chosen.
        enterNewUser(*state, name, username, pass, role.isEmpty() ? std::nullopt : std::optional(roleFromText(role)));

        QCOMPARE(await(state->addNewUser()), notice);
        // A message is sent only when an account was added, never together with a notice.
        QCOMPARE(messages.count(), bar.isEmpty() ? 0 : 1);
        if (!bar.isEmpty())
            QCOMPARE(messages.first().first().toString(), bar);
        // dialogDone fires once on success and never when a notice is returned, so the dialog
        // stays open to be corrected.
        QCOMPARE(closed.count(), notice.isEmpty() ? 1 : 0);
        QCOMPARE(storedUsers(), stored);
        QCOMPARE(storedPassword("bob"), QString("bobs-pw")); // a taken name changes nothing
        // Entries stay with a notice and go once the dialog closed.
        QCOMPARE(state->newUsername(), notice.isEmpty() ? QString() : username);
        QCOMPARE(state->newUserRole().has_value(), notice.isEmpty() ? false : !role.isEmpty());
        QCOMPARE(state->tooLongField(), notice.contains(QLatin1String("\"Username\"")) ? QString("username")
                                        : notice.contains(QLatin1String("\"Name\""))   ? QString("name")
                                                                                       : QString());

        if (bar == QLatin1String("New user added.")) {
            // The stored value must be a hash that verifies against the exact typed text, blanks
            // included, and that fails once the blanks are removed. This shows the password is not
            // trimmed.
            const QString hash = storedPassword(username);
            QVERIFY(password::isHash(hash));
            QVERIFY(await(password::verify(hash, pass)));
            QVERIFY(!await(password::verify(hash, QString(pass).remove(u' '))));
            // The reloaded list already holds the new row, with the chosen role and name.
            QCOMPARE(rowOf(*state, username).role, role);
            QCOMPARE(rowOf(*state, username).name, name);
        } else {
            // A refused entry does not reload the list, which still holds only root and bob.
            QCOMPARE(state->userList().size(), 2); // not reloaded, nothing new
        }
    }

    // "Maximum users reached." only when the server says the value does not fit;
    // any other refused insert is an error, not a cap.
    void otherInsertFailureIsNoCap() {
        // The trigger raises SQLSTATE 45000 on every insert, which is a refusal other than a value
        // not fitting. The trigger is dropped before the checks run, because a failing QCOMPARE
        // returns at once and would otherwise leave the trigger in place for later tests.
        addUser("root", "Admin", "x");
        auto state = loaded("Admin", "root");
        _db->admin(QStringLiteral("CREATE TRIGGER refuse_user BEFORE INSERT ON users FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused for the test'"));
        QSignalSpy messages(state.get(), &AppUsersState::message);
        enterNewUser(*state, "Ana", "ana", "pw", Role::Doctor);
        // No notice is returned, so the dialog has nothing to show. The generic error goes to the
        // message bar instead, and no row is added.
        QCOMPARE(await(state->addNewUser()), QString());
        _db->admin(QStringLiteral("DROP TRIGGER refuse_user"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("An error has occurred."));
        QCOMPARE(storedUsers(), QStringList{"root"});
    }

    // One SUBMIT while a save runs starts nothing; two stations saving the same
    // name at once store one account.
    void addTwins() {
        // Both states view as the same Admin and get the same entries.
        addUser("root", "Admin", "x");
        auto one = loaded("Admin", "root");
        auto other = loaded("Admin", "root");
        for (AppUsersState *s : {one.get(), other.get()})
            enterNewUser(*s, "Ana", "ana", "pw", Role::Doctor);
        QStringList notices;
        QSignalSpy oneMessages(one.get(), &AppUsersState::message);
        // Two submits from the same state are awaited together. Both return no notice and only one
        // "added" message is sent, so the second submit starts nothing and only one "ana" is
        // stored.
        await(both(one->addNewUser(), one->addNewUser(), &notices));
        QCOMPARE(notices, (QStringList{"", ""}));
        QCOMPARE(oneMessages.count(), 1);
        QCOMPARE(storedUsers(), (QStringList{"root", "ana"}));

        for (AppUsersState *s : {one.get(), other.get()})
            enterNewUser(*s, "Lu", "lu", "pw", Role::Doctor);
        notices.clear();
        // Two separate states submit "lu" together. Exactly one succeeds and the other is told the
        // name is taken. Sorting the notices removes any dependence on which finishes first.
        await(both(one->addNewUser(), other->addNewUser(), &notices));
        notices.sort();
        QCOMPARE(notices, (QStringList{"", "Username is already taken."}));
        QCOMPARE(storedUsers(), (QStringList{"root", "ana", "lu"}));
    }

    // Deleting one of "Bob" and "bob" takes that account and its grants only.
    void deleteUser() {
        // "Bob" and "bob" both hold a grant for Dental at North, and "bob" also holds Optical at
        // South.
        addUser("root", "Admin", "x");
        addUser("Bob", "Doctor", "x");
        addUser("bob", "Doctor", "x");
        addPermission("Bob", "Dental", "North");
        addPermission("bob", "Dental", "North");
        addPermission("bob", "Optical", "South");
        auto state = loaded("Admin", "root");
        QSignalSpy messages(state.get(), &AppUsersState::message);
        // beginDelete accepts the row. Deleting "bob" must remove both of its grants and leave
        // Bob's identical grant in place.
        QVERIFY(state->beginDelete(rowOf(*state, "bob")));
        await(state->deleteUser());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QString("User deleted."));
        QCOMPARE(storedUsers(), (QStringList{"root", "Bob"}));
        QCOMPARE(storedPermissions(), QStringList{"Bob/Dental/North"});
        // The list is read again after the delete, leaving root and Bob.
        QCOMPARE(state->userList().size(), 2);

        // An Admin may delete the own account; the page stays and reloads.
        QVERIFY(state->beginDelete(rowOf(*state, "root")));
        await(state->deleteUser());
        QCOMPARE(storedUsers(), QStringList{"Bob"});
        QCOMPARE(state->userList().size(), 1);

        // Nobody else deletes.
        auto sup = loaded("Supervisor", "sup");
        QVERIFY(!sup->beginDelete(rowOf(*sup, "Bob")));
    }

    // The connection dies between the two deletes: the unit runs again, finds
    // the grants still held at another desk, and the account and its grants
    // are all still there; the page says what to do.
    void deleteCutHalfWay() {
        // The snapshot is taken before the attempt so the checks can require every row to be back
        // exactly as before.
        addUser("root", "Admin", "x");
        addUser("bob", "Doctor", "x");
        addPermission("bob", "Dental", "North");
        const QStringList usersBefore = storedUsers();
        const QStringList permissionsBefore = storedPermissions();
        auto state = loaded("Admin", "root");
        QSignalSpy messages(state.get(), &AppUsersState::message);
        QVERIFY(state->beginDelete(rowOf(*state, "bob")));

        // A separate root session holds bob's permission rows with FOR UPDATE. This keeps the
        // page's DELETE FROM permissions waiting while the connection is cut.
        RootSession root(_db->name());
        root.lock(QStringLiteral("SELECT * FROM permissions WHERE username = 'bob' FOR UPDATE"));
        // deleteUser runs as a task so the test can act while it is blocked. The done flag is then
        // polled for up to 15 seconds.
        const auto done = startTask([s = state.get()] { return s->deleteUser(); });
        QVERIFY(killServiceWhileRunning(*_db, QStringLiteral("DELETE FROM permissions")));
        QTRY_VERIFY_WITH_TIMEOUT(*done, 15000);
        // Rolling back releases the lock only after the page has given up, so the grant rows are
        // never removed during the attempt.
        root.run(QStringLiteral("ROLLBACK"));

        QCOMPARE(storedUsers(), usersBefore);
        QCOMPARE(storedPermissions(), permissionsBefore);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QString("This is being changed at another desk. Please try again."));
    }

    // A password change as sign-in sees it: the new password only; a viewer
    // other than Admin and Supervisor signs in again.
    void editPassword_data() {
        // "again" requires the signInAgain signal. Only the Receptionist changing its own password
        // expects it. Admin and Supervisor rows expect no signal.
        QTest::addColumn<QString>("viewerRole");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("again"); // replaced by the sign-in page
        QTest::newRow("own, Receptionist") << "Receptionist"
                                           << "rec"
                                           << "rec"
                                           << "new pw"
                                           << "Password changed" << true;
        QTest::newRow("own, Supervisor") << "Supervisor"
                                         << "sup"
                                         << "sup"
                                         << "new pw"
                                         << "Password changed" << false;
        QTest::newRow("Admin for bob, not Bob") << "Admin"
                                                << "root"
                                                << "bob"
                                                << "new pw"
                                                << "Password changed" << false;
        QTest::newRow("empty") << "Receptionist"
                               << "rec"
                               << "rec"
                               << ""
                               << "No changes were made." << false;
        // The typed text equals bob's hashed password, so the current password is recognised
        // through the hash. "plain" stores its password as text, so there the match is a direct
        // comparison.
        QTest::newRow("same as the hash") << "Admin"
                                          << "root"
                                          << "bob"
                                          << "bob-pw"
                                          << "No changes were made." << false;
        QTest::newRow("same as a plain value") << "Admin"
                                               << "root"
                                               << "plain"
                                               << "plain-pw"
                                               << "No changes were made." << false;
        // "Plain-pw" differs from the stored "plain-pw" only in case, yet counts as a change, so
        // the comparison is case-sensitive.
        QTest::newRow("differs from a plain value only in case") << "Admin"
                                                                 << "root"
                                                                 << "plain"
                                                                 << "Plain-pw"
                                                                 << "Password changed" << false;
    }
    void editPassword() {
        QFETCH(QString, viewerRole);
        QFETCH(QString, viewer);
        QFETCH(QString, target);
        QFETCH(QString, typed);
        QFETCH(QString, bar);
        QFETCH(bool, again);
        // root keeps a plain password, and the others store hashes of "<name>-pw". "plain" stores
        // "plain-pw" without hashing.
        addUser("root", "Admin", "root-pw");
        addUser("rec", "Receptionist", await(password::hash("rec-pw")));
        addUser("sup", "Supervisor", await(password::hash("sup-pw")));
        addUser("Bob", "Doctor", await(password::hash("bob-pw")));
        addUser("bob", "Doctor", await(password::hash("bob-pw")));
        addUser("plain", "Doctor", "plain-pw");
        // For example, target "bob" gives "bob-pw", and target "plain" gives "plain-pw".
        const QString oldPassword = target == "plain" ? "plain-pw" : target + "-pw";
        const QString bigBobBefore = storedPassword("Bob");
        const QString before = storedPassword(target);

        auto state = loaded(viewerRole, viewer);
        QSignalSpy messages(state.get(), &AppUsersState::message);
        QSignalSpy closed(state.get(), &AppUsersState::dialogDone);
        QSignalSpy signInAgain(state.get(), &AppUsersState::signInAgain);
        // The dialog opens on the row the viewer chose. With the Admin and target "bob", that is
        // the lowercase account and never "Bob".
        QVERIFY(state->beginEditPassword(rowOf(*state, target)));
        state->setEditPass(typed);
        await(state->editUserPass());
        // Every case sends its message and closes the dialog once. The typed text is cleared, and
        // Bob's stored value stays the same.
        QCOMPARE(messages.first().first().toString(), bar);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(signInAgain.count(), again ? 1 : 0);
        QCOMPARE(state->editPass(), QString());
        QCOMPARE(storedPassword("Bob"), bigBobBefore);

        if (bar != QLatin1String("Password changed")) {
            // When nothing changed, the stored value stays byte-identical, so even a plain
            // password is not rehashed.
            QCOMPARE(storedPassword(target), before);
            return;
        }
        // After a change the value is a hash. The old password no longer signs in and the typed
        // one does.
        QVERIFY(password::isHash(storedPassword(target)));
        QCOMPARE(signIn(target, oldPassword), Outcome::InvalidCredentials);
        QCOMPARE(signIn(target, typed), Outcome::SignedIn);
        // Changing "bob" left "Bob" able to sign in with its old password.
        if (target == "bob")
            QCOMPARE(signIn("Bob", "bob-pw"), Outcome::SignedIn);
    }

    // The account went away while its dialog was open: the change says so.
    void editPasswordOfDeletedUser() {
        // The row is chosen while the account exists and is deleted before the submit. The change
        // reports an error and does not recreate the account.
        addUser("root", "Admin", "x");
        addUser("gone", "Doctor", "x");
        auto state = loaded("Admin", "root");
        QSignalSpy messages(state.get(), &AppUsersState::message);
        QVERIFY(state->beginEditPassword(rowOf(*state, "gone")));
        _db->admin("DELETE FROM users WHERE username = 'gone'");
        state->setEditPass("new");
        await(state->editUserPass());
        QCOMPARE(messages.first().first().toString(), QString("An error has occurred."));
        QCOMPARE(storedUsers(), QStringList{"root"});
    }

    // Grants and revocations reach the two branch lists at the next sign-in.
    void permissionsAtSignIn() {
        // "doc" and "Doc" differ only in case. Three branches are stored so the branch options can
        // be compared with the database's own order.
        addUser("root", "Admin", "x");
        addUser("doc", "Doctor", "doc-pw");
        addUser("Doc", "Doctor", "Doc-pw");
        for (const QString b : {"North", "South", "East"})
            _db->admin(QStringLiteral("INSERT INTO branches (branch) VALUES (%1)").arg(sqlText(b)));
        auto users = loaded("Admin", "root");
        const UserEntry doc = rowOf(*users, "doc");
        auto state = std::make_unique<UserPermissionsState>();
        QSignalSpy messages(state.get(), &UserPermissionsState::message);
        QSignalSpy closed(state.get(), &UserPermissionsState::addDone);

        QVERIFY(state->beginAddPermissions(doc));
        QCOMPARE(await(state->getBranches()), QString());
        // In the order the database returns "SELECT branch FROM branches".
        QCOMPARE(state->branchOptions(), velmora::test::column(*_db, QStringLiteral("SELECT branch FROM branches")));
        // With neither department nor branch chosen, the add is refused. It is refused again with
        // only a department, and that choice stays for the next attempt.
        QCOMPARE(await(state->addPermission()), QString("Fill up all fields"));
        state->setPermDept(Department::Dental);
        QCOMPARE(await(state->addPermission()), QString("Fill up all fields"));
        QCOMPARE(state->permDept(), std::optional(Department::Dental)); // the choice stays
        auto grant = [&](Department dept, const QString &branch) {
            state->setPermDept(dept);
            state->setPermBranch(branch);
            return await(state->addPermission());
        };
        // A successful grant clears both choices and fires addDone. Three successes give three
        // addDone signals, while the two refusals gave none.
        QCOMPARE(grant(Department::Dental, "North"), QString());
        QVERIFY(!state->permDept() && !state->permBranch()); // the next opening starts empty
        QCOMPARE(grant(Department::Optical, "South"), QString());
        // The same grant is stored twice, as two rows, with no merging.
        QCOMPARE(grant(Department::Dental, "North"), QString()); // twice: two rows
        QCOMPARE(closed.count(), 3);
        QCOMPARE(messages.last().first().toString(), QString("New permission added"));

        QVERIFY(state->beginEditPermissions(doc));
        QCOMPARE(await(state->getPermissions()), QString());
        QCOMPARE(permissionTexts(*state), (QStringList{"Dental/North", "Optical/South", "Dental/North"}));
        QVERIFY(state->beginEditPermissions(rowOf(*users, "Doc")));
        QCOMPARE(await(state->getPermissions()), QString());
        // The grants made for "doc" never appear for "Doc".
        QVERIFY(state->permissionList().isEmpty()); // never the other letter case

        // Sign-in fills one list per department and keeps duplicates, for example {"North",
        // "North"} for the two Dental rows. With both Dental and Optical held, the department
        // reads "Dental".
        QCOMPARE(signIn("doc", "doc-pw"), Outcome::SignedIn);
        QCOMPARE(prefList("dentalPermissions"), (QStringList{"North", "North"}));
        QCOMPARE(prefList("opticalPermissions"), QStringList{"South"});
        QCOMPARE(Preferences::store().textOrNull("department"), QString("Dental"));

        // Revoke both dental rows, one at a time.
        viewAs("Admin", "root");
        QVERIFY(state->beginEditPermissions(doc));
        await(state->getPermissions());
        // Index 0 is the first Dental/North row. After it goes, the list is {Optical/South,
        // Dental/North}, so index 1 in the next step is the second Dental row.
        QCOMPARE(await(state->deletePermission(state->permissionList().at(0).permissionID)), QString());
        QCOMPARE(permissionTexts(*state), (QStringList{"Optical/South", "Dental/North"}));
        QCOMPARE(signIn("doc", "doc-pw"), Outcome::SignedIn);
        QCOMPARE(prefList("dentalPermissions"), QStringList{"North"});
        QCOMPARE(await(state->deletePermission(state->permissionList().at(1).permissionID)), QString());
        QCOMPARE(permissionTexts(*state), QStringList{"Optical/South"});
        QCOMPARE(signIn("doc", "doc-pw"), Outcome::SignedIn);
        // With no Dental row left, the key holds an empty list, not "<absent>", and the department
        // becomes "Optical".
        QCOMPARE(prefList("dentalPermissions"), QStringList{});
        QCOMPARE(prefList("opticalPermissions"), QStringList{"South"});
        QCOMPARE(Preferences::store().textOrNull("department"), QString("Optical"));
    }

    // A failed list load ends its spinner and says so.
    void loadFailures() {
        addUser("root", "Admin", "x");
        // Renaming both tables makes the user and branch queries fail. The scope guard renames
        // them back even when a check fails and returns early, so later tests find the tables.
        _db->admin(QStringLiteral("RENAME TABLE users TO users_away, branches TO branches_away"));
        auto back = qScopeGuard(
            [this] { _db->admin(QStringLiteral("RENAME TABLE users_away TO users, branches_away TO branches")); });
        auto state = loaded("Admin", "root");
        QVERIFY(!state->isLoading());
        QVERIFY(state->userList().isEmpty());
        UserPermissionsState permissions;
        // An entry built by hand, with no row in the database behind it, is enough to open Add
        // Permissions for an Admin.
        QVERIFY(permissions.beginAddPermissions(UserEntry{"doc", "Doc", "Doctor"}));
        // The branch load returns its error text, and its loading flag ends false.
        QCOMPARE(await(permissions.getBranches()), QString("An error has occurred"));
        QVERIFY(!permissions.loadingBranches());
    }

    // The controls of an Admin: New User, long press to delete, the permission
    // dialogs.
    // The keyboard alone: the round + comes after the list, Enter opens New
    // User, and once its SUBMIT stored the account and the list was read
    // again, the focus is back on the + (not on the side menu's Home beside
    // the page, where the next Space would leave).
    void keyboardComesBackAfterNewUser() {
        // The page is parented to the window here, unlike showInWindow, so that the side menu's
        // Home button can sit beside it.
        addUser("root", "Admin", "x");
        viewAs("Admin", "root");
        QWidget window;
        auto *page = new AppUsers(&window);
        QPushButton *home = test::showBesideMenu(window, page);
        QTRY_COMPARE(shownUsers(page), QStringList{"root"});
        auto *add = page->findChild<QPushButton *>(QStringLiteral("addUserButton"));
        home->setFocus();
        // At most six Tabs are tried, so a broken tab order fails the next compare instead of
        // looping forever.
        for (int i = 0; i < 6 && QApplication::focusWidget() != usersList(page); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), usersList(page));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), add); // reading order: the list, then the +

        // Return on the focused + opens New User, as a click would.
        QTest::keyClick(add, Qt::Key_Return);
        QPointer<DarkDialog> dialog = openDialog(page, "newUserDialog");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("nameField"), "Lu Reyes");
        QTest::keyClicks(dialog->findChild<QLineEdit *>("usernameField"), "lu");
        QTest::keyClicks(dialog->findChild<QLineEdit *>("passwordField"), "pw");
        auto *combo = dialog->findChild<QComboBox *>("roleCombo");
        // setCurrentIndex alone does not emit QComboBox::activated, which fires only on user
        // interaction. The test emits it itself to stand for a real choice.
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        auto *submit = dialog->findChild<QPushButton *>("action_SUBMIT");
        submit->setFocus();
        // SUBMIT is pressed with Space from the keyboard. The test then waits for the reloaded
        // list, for the dialog object to be deleted, and for focus to be back on the +.
        QTest::keyClick(submit, Qt::Key_Space);
        QTRY_COMPARE(shownUsers(page), (QStringList{"root", "lu"}));
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(QApplication::focusWidget(), add);
    }

    // The whole round trip is driven through the widgets on the Admin's page: add an account,
    // grant and revoke a permission, then delete by long press.
    void adminPageWiring() {
        QWidget window;
        AppUsers *page = adminsPage(window);
        QVERIFY(page);
        // The row of an account still listed is the same row after each reload.
        const QPersistentModelIndex docRow = usersList(page)->listModel()->index(1);

        // New User
        page->findChild<QPushButton *>(QStringLiteral("addUserButton"))->click();
        QPointer<DarkDialog> dialog = openDialog(page, "newUserDialog");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("nameField"), "Lu Reyes");
        QTest::keyClicks(dialog->findChild<QLineEdit *>("usernameField"), "lu");
        auto *pass = dialog->findChild<QLineEdit *>("passwordField");
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        QTest::keyClicks(pass, "pw");
        dialog->findChild<QPushButton *>("action_SUBMIT")->click();
        // Name, username and password are filled but no role is chosen, so the notice appears
        // inside the dialog. The combo starts at -1, with no role preselected.
        QTRY_COMPARE(currentNoticeText(dialog), QString("Please fill in all the blanks."));
        auto *combo = dialog->findChild<QComboBox *>("roleCombo");
        QCOMPARE(combo->currentIndex(), -1);
        // Index 1 selects Receptionist, as the next compare shows.
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QCOMPARE(page->state()->newUserRole(), std::optional(Role::Receptionist));
        dialog->findChild<QPushButton *>("action_SUBMIT")->click();
        QTRY_COMPARE(shownUsers(page), (QStringList{"root", "doc", "lu"}));
        QTRY_VERIFY(!dialog);

        // Add Permissions for doc
        QVERIFY(clickRowButton(usersList(page), "doc", "addPermissionButton"));
        dialog = openDialog(page, "addPermissionsDialog");
        QVERIFY(dialog);
        auto *branch = dialog->findChild<QComboBox *>("branchCombo");
        // The branch combo is filled asynchronously with North and South, so the test waits for
        // it.
        QTRY_COMPARE(branch->count(), 2);
        QTRY_VERIFY(branch->isVisibleTo(dialog));
        auto *dept = dialog->findChild<QComboBox *>("departmentCombo");
        // Index 1 of both combos gives Optical at South, which is stored as "doc/Optical/South".
        dept->setCurrentIndex(1);
        emit dept->activated(1);
        branch->setCurrentIndex(1);
        emit branch->activated(1);
        dialog->findChild<QPushButton *>("action_SUBMIT")->click();
        QTRY_COMPARE(storedPermissions(), QStringList{"doc/Optical/South"});
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(currentMessageBarText(page), QString("New permission added"));

        // Edit Permissions for doc: the row, then its deletion.
        QVERIFY(clickRowButton(usersList(page), "doc", "editPermissionsButton"));
        dialog = openDialog(page, "editPermissionsDialog");
        QVERIFY(dialog);
        // The title uses the account's name, here the default "doc Name" from addUser, and not the
        // username.
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QString("Edit Permissions  |  doc Name"));
        ActionList *permissions = rowList(dialog, QStringLiteral("permissionRows"));
        QVERIFY(permissions);
        // Each permission row shows the branch as its title and the department as its detail.
        QTRY_COMPARE(permissions->shownRows().size(), 1);
        QCOMPARE(permissions->shownRows().first().title, QString("South"));
        QCOMPARE(permissions->shownRows().first().detail, QString("Optical"));
        QTRY_VERIFY(showsRowButton(permissions, permissions->shownRows().first().key, "deletePermissionButton"));
        QVERIFY(clickRowButton(permissions, permissions->shownRows().first().key, "deletePermissionButton"));
        // Deleting the last permission shows the "no permissions" text, and the stored rows are
        // empty.
        QTRY_VERIFY(dialog->findChild<QLabel *>("noPermissionsText")->isVisibleTo(dialog));
        QCOMPARE(storedPermissions(), QStringList{});
        dialog->findChild<QPushButton *>("action_CLOSE")->click();

        // Long press on a row asks, YES deletes.
        ActionList *list = usersList(page);
        // The press is placed five pixels inside lu's row. The confirm dialog must appear while
        // the button is still held, so it comes from the hold and not from the release.
        const QPoint lu = list->visualRect(list->listModel()->index(rowOf(list, "lu"))).topLeft() + QPoint(5, 5);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, lu);
        QTRY_VERIFY(openDialog(page, "confirmUserDeleteDialog"));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, lu);
        openDialog(page, "confirmUserDeleteDialog")->findChild<QPushButton *>("action_YES")->click();
        QTRY_COMPARE(shownUsers(page), (QStringList{"root", "doc"}));
        QCOMPARE(storedUsers(), (QStringList{"root", "doc"}));
        // After two reloads and a delete, doc's persistent index still points at the row keyed
        // "doc".
        QVERIFY(docRow.isValid());
        QCOMPARE(docRow.data(ActionListModel::KeyRole).toString(), QString("doc"));
    }

    // Escape in an open drop-down of New User and Add Permissions closes only
    // the list: the dialog stays with what was typed and chosen, and a second
    // Escape closes it.
    void escapeInADropDownKeepsTheDialog() {
        // Each case opens a drop-down and presses Escape inside its popup. It then checks the
        // dialog stays, and finally presses Escape again on the combo itself.
        QWidget window;
        AppUsers *page = adminsPage(window);
        QVERIFY(page);

        // The combo's popup opens with Alt+Down, and Escape goes to the popup's own window. The
        // event loop then runs three more times so a delayed close would already have happened
        // before the dialog is checked.
        const auto escapeInList = [](QDialog *dialog, QComboBox *combo) {
            combo->setFocus(Qt::TabFocusReason);
            QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
            QPointer<QWidget> list = combo->view()->window();
            QTRY_VERIFY(list->isVisible());
            QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(!list || !list->isVisible());
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QVERIFY(dialog->isVisible());
        };
        page->findChild<QPushButton *>(QStringLiteral("addUserButton"))->click();
        QPointer<DarkDialog> dialog = openDialog(page, "newUserDialog");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("nameField"), "Lu Reyes");
        escapeInList(dialog, dialog->findChild<QComboBox *>("roleCombo"));
        // A failed QVERIFY inside the lambda returns only from the lambda, so the test checks
        // currentTestFailed and stops here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dialog->findChild<QLineEdit *>("nameField")->text(), QStringLiteral("Lu Reyes"));
        QTest::keyClick(dialog->findChild<QComboBox *>("roleCombo"), Qt::Key_Escape);
        QTRY_VERIFY(!dialog);

        QVERIFY(clickRowButton(usersList(page), "doc", "addPermissionButton"));
        dialog = openDialog(page, "addPermissionsDialog");
        QVERIFY(dialog);
        auto *dept = dialog->findChild<QComboBox *>("departmentCombo");
        // A department is chosen first so the later check can show that Escape in the branch list
        // kept it.
        dept->setCurrentIndex(1);
        emit dept->activated(1);
        auto *branch = dialog->findChild<QComboBox *>("branchCombo");
        QTRY_VERIFY(branch->isVisibleTo(dialog) && branch->count() == 2);
        escapeInList(dialog, branch);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dept->currentIndex(), 1);
        QTest::keyClick(branch, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        // Closing with Escape stores no permission.
        QCOMPARE(storedPermissions(), QStringList());
    }

    // A long name ends in an ellipsis: no row grows past the page, every row
    // keeps its buttons in sight, and the whole name is the tool tip.
    void longNamesKeepTheButtons() {
        // The username and the name are both 74 wide letters, long enough that the row text must
        // be shortened.
        const QString longName = QString(74, u'w');
        addUser("root", "Admin", "x");
        addUser(longName, "Doctor", "x", longName);
        viewAs("Admin", "root");
        QWidget window;
        auto *page = showInWindow<AppUsers>(window);
        QTRY_COMPARE(shownUsers(page).size(), 2);
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // No horizontal scroll bar may appear. Each permission button's rectangle, mapped into the
        // scroll area's viewport, must lie fully inside it.
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
        ActionList *list = usersList(page);
        const int row = rowOf(list, longName);
        for (const QString &button : {"addPermissionButton", "editPermissionsButton"}) {
            const QRect at = list->buttonRect(row, button);
            QVERIFY(scroll->viewport()->rect().contains(
                QRect(list->viewport()->mapTo(scroll->viewport(), at.topLeft()), at.size())));
        }
        // The shortened title ends in U+2026, the single-character ellipsis.
        QVERIFY(list->shownTitle(row).endsWith(QChar(0x2026)));
        // The whole name is the tool tip of the shortened text, a button's its own.
        const QPoint overName = list->textRect(row).topLeft() + QPoint(10, 8);
        QHelpEvent nameTip(QEvent::ToolTip, overName, list->viewport()->mapToGlobal(overName));
        QApplication::sendEvent(list->viewport(), &nameTip);
        QTRY_COMPARE(QToolTip::text(), longName);
        const QPoint overButton = list->buttonRect(row, "addPermissionButton").center();
        QHelpEvent buttonTip(QEvent::ToolTip, overButton, list->viewport()->mapToGlobal(overButton));
        QApplication::sendEvent(list->viewport(), &buttonTip);
        QTRY_COMPARE(QToolTip::text(), QString("Add permissions"));
    }

    // A Receptionist's own password: the eye, CANCEL empties the field, and a
    // change ends on the sign-in page the navigator makes.
    void ownPasswordWiring() {
        // The account stores a hash of "old", and the viewer is that same Receptionist, so its own
        // password button is shown.
        addUser("rec", "Receptionist", await(password::hash("old")));
        viewAs("Receptionist", "rec");
        Navigator navigator;
        // The factory marks its page, so the test can tell that the sign-in page on top came from
        // this navigator.
        navigator.setSignInPage([] {
            auto *login = new LoginPage;
            login->setProperty("madeByNavigator", true);
            return login;
        });
        navigator.resize(825, 750);
        auto *page = new AppUsers;
        navigator.push(page);
        navigator.show();
        QTRY_COMPARE(shownUsers(page), QStringList{"rec"});

        QVERIFY(clickRowButton(usersList(page), "rec", "passwordButton"));
        QPointer<DarkDialog> dialog = openDialog(page, "editPasswordDialog");
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>("editPasswordField");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        dialog->findChild<QPushButton *>("togglePassword")->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(field, "typed");
        // CANCEL hides or deletes the dialog and empties editPass. Reopening shows an empty field,
        // masked again.
        dialog->findChild<QPushButton *>("action_CANCEL")->click();
        QVERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(page->state()->editPass(), QString());

        QVERIFY(clickRowButton(usersList(page), "rec", "passwordButton"));
        dialog = openDialog(page, "editPasswordDialog");
        QVERIFY(dialog);
        field = dialog->findChild<QLineEdit *>("editPasswordField");
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The keyboard alone: Tab from the field reaches the eye, named for what
        // it does, and Space on it shows and hides the text.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Tab);
        auto *eye = dialog->findChild<QPushButton *>("togglePassword");
        QCOMPARE(QApplication::focusWidget(), eye);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QTest::keyClick(eye, Qt::Key_Space);
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));
        QTest::keyClick(eye, Qt::Key_Space);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(QApplication::focusWidget(), eye);
        // keyClicks sends the text straight to the field even though focus is on the eye.
        QTest::keyClicks(field, "brand new");
        dialog->findChild<QPushButton *>("action_SUBMIT")->click();
        // The new password is hashed (Argon2id) before the page signs out: slow in the checked build.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginPage *>(navigator.top()), 20000);
        QVERIFY(navigator.top()->property("madeByNavigator").toBool());
        QCOMPARE(navigator.count(), 1);
        // Signing out keeps the username key, and the stored hash verifies against the new text.
        QCOMPARE(Preferences::store().textOrNull("username"), QString("rec")); // the keys stay
        QVERIFY(await(password::verify(storedPassword("rec"), "brand new")));
    }
};

// QTEST_MAIN builds the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAppUsers)
#include "test_app_users.moc"
