// Sign-in against the real database: the gates in order, passwords, user
// names byte for byte, the department and permission keys, failures, and the
// page's wiring.
#include "app/pages/login_page.h"
#include "app/pages/main_screen.h"
#include "app/platform/linux_platform.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/update_dialog.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/password.h"
#include "engine/infra/schema.h"
#include "engine/infra/settings.h"
#include "engine/platform/platform.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/db_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <sodium.h>

using namespace velmora;
using namespace velmora::test;
using Outcome = LoginPageState::Outcome;

namespace {

const QString kVersion = QStringLiteral("1.4.2");

// Stands in for the installed package so that appVersion() and the version gate always see
// kVersion; initTestCase registers it before any LoginPageState exists.
class FixedVersion : public platform::LinuxPackageInfo {
public:
    QString version() const override { return kVersion; }
};

// Keeps preferences in a map instead of a store on disk: load hands back whatever the last save
// passed in, so a test can read `saved` to see what reached the platform store.
class MemoryPreferences : public platform::PreferencesBackend {
public:
    QVariantMap load() override { return saved; }
    void save(const QVariantMap &values) override { saved = values; }
    // Starts empty, so the first reload in initTestCase finds nothing; each save replaces the
    // whole map instead of merging into it.
    QVariantMap saved;
};

// The answer the fake resolver gives. init resets it to true for every test, and gatesInOrder sets
// it per row, where false ends the sign-in as NoInternet.
bool g_resolves = true;
// Each host the resolver was asked for, in order. gatesInOrder expects exactly one entry whichever
// gate stops the sign-in, so the lookup runs once per sign-in and runs first.
QStringList g_resolved;

// Replaces LoginPageState's host lookup with one that touches no network and answers from
// g_resolves.
void installResolver() {
    // The QObject argument is ignored, and done runs before the lambda returns, so the answer
    // arrives inside the call.
    LoginPageState::setResolver([](const QString &host, QObject *, std::function<void(bool)> done) {
        g_resolved << host;
        done(g_resolves);
    });
}

// Runs one sign-in on a fresh state and returns it (owned by the caller).
std::unique_ptr<LoginPageState> signIn(const QString &user, const QString &pass) {
    // A fresh state on each call, so no busy flag, outcome or typed field carries over from one
    // sign-in to the next within a test.
    auto state = std::make_unique<LoginPageState>();
    state->setUsername(user);
    state->setPassword(pass);
    // Waits on the task that internetLogin returns, so lastOutcome() is final by the time the
    // caller reads it.
    await(state->internetLogin());
    return state;
}

} // namespace

class TestLoginPage : public QObject {
    Q_OBJECT
    std::shared_ptr<MemoryPreferences> _prefs = std::make_shared<MemoryPreferences>();
    // The shared database, made in initTestCase and dropped in cleanupTestCase. A test that needs
    // another schema builds its own TestDatabase and points the service back here before it ends.
    std::unique_ptr<TestDatabase> _db;

    // The Preferences the sign-in writes. After registerPreferences these tests expect it to save
    // into _prefs, and departmentChoice checks both.
    static Preferences &prefs() { return AccInfo::init(); }

    // Each value passes through sqlText before it goes into the statement. Rows that need a given
    // id or recordedAt are inserted by hand in gatesInOrder instead.
    static void addVersion(TestDatabase &db, const QString &platform, const QString &version, const QString &url) {
        db.admin(QStringLiteral("INSERT INTO app_versions (platform, version, download_url) VALUES (%1, %2, %3)")
                     .arg(sqlText(platform), sqlText(version), sqlText(url)));
    }
    // The password is stored exactly as given, so a plain value here is the legacy form. Tests
    // read it back afterwards to see whether the sign-in rewrote it.
    static void addUser(TestDatabase &db, const QString &user, const QString &role, const QString &password,
                        const QString &name = QStringLiteral("Maria Santos")) {
        db.admin(QStringLiteral("INSERT INTO users (username, name, role, password) VALUES (%1, %2, %3, %4)")
                     .arg(sqlText(user), sqlText(name), sqlText(role), sqlText(password)));
    }
    // Arguments come in user, department, branch order, which differs from the order of the
    // columns in the statement.
    static void addPermission(TestDatabase &db, const QString &user, const QString &department, const QString &branch) {
        db.admin(QStringLiteral("INSERT INTO permissions (department, branch, username) VALUES (%1, %2, %3)")
                     .arg(sqlText(department), sqlText(branch), sqlText(user)));
    }
    // BINARY makes the lookup byte for byte, so "Admin" and "admin" are different rows. This
    // matches how the sign-in is expected to match user names.
    static QString storedPassword(TestDatabase &db, const QString &user) {
        return db.adminValue(
            QStringLiteral("SELECT password FROM users WHERE username = BINARY %1").arg(sqlText(user)));
    }

private slots:
    // Order matters here: package info and preferences must be registered before reload and before
    // any state reads the version, and the resolver must be installed before the first sign-in.
    void initTestCase() {
        platform::Registry::registerPackageInfo(std::make_shared<FixedVersion>());
        platform::Registry::registerPreferences(_prefs);
        // Loads the still-empty map from _prefs, so no earlier role or department shows up.
        prefs().reload();
        installResolver();
        _db = std::make_unique<TestDatabase>(QStringLiteral("login"));
        MySQLService::instance().setSettings(_db->settings());
    }

    void cleanupTestCase() { _db.reset(); }

    // Every test starts with no version, user or permission rows, empty preferences, and a
    // resolver that succeeds with nothing recorded. schemaVersion is not reset here, so tests that
    // change it undo the change themselves.
    void init() {
        _db->admin("DELETE FROM app_versions; DELETE FROM users; DELETE FROM permissions;");
        prefs().clear();
        g_resolves = true;
        g_resolved.clear();
    }

    // Each gate stops the sign-in in its turn, with its own message and field rule.
    void gatesInOrder_data() {
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<QStringList>("versions"); // platform|version|url[|id|recordedAt], oldest first
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("expected"); // message bar text or update address
        QTest::addColumn<bool>("fieldsEmptied");

        // One linux row equal to kVersion, so the version gate lets the copy through and the row
        // goes on to the password check.
        const QStringList current{"linux|" + kVersion + "|https://dl.example/velmora.AppImage"};
        // The first gate. No version rows are needed, and the fields are kept for another try.
        QTest::addRow("no resolution") << false << QStringList{} << "Admin"
                                       << "pw" << Outcome::NoInternet << "No internet connection." << false;
        // The only row is for mac, so nothing is recorded for this platform.
        QTest::addRow("unknown device") << true << QStringList{"mac|" + kVersion + "|https://dl/x.dmg"} << "Admin"
                                        << "pw" << Outcome::UnknownDevice << "Unknown device." << true;
        // Two linux rows, the later one 1.5.0. The later row decides, and its address, query
        // string included, is what updateRequired carries. The wrong password shows that the
        // password is never reached.
        QTest::addRow("older copy, newest row decides")
            << true << QStringList{"linux|" + kVersion + "|https://dl/current", "linux|1.5.0|https://dl/new?k=1"}
            << "Admin"
            << "wrong" << Outcome::UpdateRequired << "https://dl/new?k=1" << true;
        // On a cluster a newer row may get a lower key: the time it was recorded decides.
        QTest::addRow("newest by time, not by key")
            << true
            << QStringList{"linux|1.5.0|https://dl/new|4|2026-02-01 09:00:00",
                           "linux|" + kVersion + "|https://dl/current|9|2026-01-05 09:00:00"}
            << "Admin"
            << "wrong" << Outcome::UpdateRequired << "https://dl/new" << true;
        // The recorded 1.4.1 is lower than kVersion, yet the outcome is still UpdateRequired with
        // that row's address. The gate asks for the recorded version whenever the two differ, even
        // though the password here is the right one.
        QTest::addRow("newer copy") << true << QStringList{"linux|1.4.1|https://dl/old"} << "Admin"
                                    << "legacy-pw" << Outcome::UpdateRequired << "https://dl/old" << true;
        // Only the first letter's case differs from the stored password, so the password check is
        // case-sensitive.
        QTest::addRow("wrong password") << true << current << "Admin"
                                        << "Legacy-pw" << Outcome::InvalidCredentials << "" << true;
        // The right password, but the user name differs in case, so no row matches.
        QTest::addRow("other letter case") << true << current << "admin"
                                           << "legacy-pw" << Outcome::InvalidCredentials << "" << true;
        // The trailing blank is not trimmed away, so "Admin " finds no row.
        QTest::addRow("trailing blank") << true << current << "Admin "
                                        << "legacy-pw" << Outcome::InvalidCredentials << "" << true;
        // An empty user name cannot match the Admin row.
        QTest::addRow("empty fields") << true << current << ""
                                      << "" << Outcome::InvalidCredentials << "" << true;
    }
    void gatesInOrder() {
        QFETCH(bool, resolves);
        QFETCH(QStringList, versions);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(Outcome, outcome);
        QFETCH(QString, expected);
        QFETCH(bool, fieldsEmptied);

        TestDatabase &db = *_db;
        for (const QString &v : versions) {
            const QStringList p = v.split('|');
            if (p.size() > 3)
                db.admin(QStringLiteral("INSERT INTO app_versions (id, platform, version, download_url, recordedAt) "
                                        "VALUES (%1, %2, %3, %4, %5)")
                             .arg(p[3], sqlText(p[0]), sqlText(p[1]), sqlText(p[2]), sqlText(p[4])));
            else
                addVersion(db, p[0], p[1], p[2]);
        }
        // "legacy-pw" is the right password. Rows that stop at the password gate use a wrong value
        // or a wrong name.
        addUser(db, QStringLiteral("Admin"), QStringLiteral("Admin"), QStringLiteral("legacy-pw"));
        // Set before the state runs, because the resolver reads it during the call.
        g_resolves = resolves;

        // A fresh state is idle and reports the version from FixedVersion before anything is
        // typed.
        LoginPageState state;
        QVERIFY(!state.busy());
        QCOMPARE(state.appVersion(), kVersion);
        state.setUsername(user);
        state.setPassword(pass);
        // The spies are attached before the call, so signals emitted while it runs are caught.
        QSignalSpy messages(&state, &LoginPageState::message);
        QSignalSpy updates(&state, &LoginPageState::updateRequired);
        QSignalSpy invalid(&state, &LoginPageState::invalidCredentials);
        QSignalSpy signedIn(&state, &LoginPageState::signedIn);
        await(state.internetLogin());

        // Exactly one lookup, of the configured connectivity host, whatever gate ends the sign-in.
        QCOMPARE(g_resolved, QStringList{Settings::current().connectivityHost});
        QCOMPARE(state.lastOutcome(), outcome);
        QVERIFY(!state.busy());
        // Every row fails at some gate, so no row ever signs in.
        QCOMPARE(signedIn.count(), 0);
        QCOMPARE(invalid.count(), outcome == Outcome::InvalidCredentials ? 1 : 0);
        QCOMPARE(updates.count(), outcome == Outcome::UpdateRequired ? 1 : 0);
        if (outcome == Outcome::UpdateRequired)
            QCOMPARE(updates.first().first().toString(), expected);
        // Only NoInternet and UnknownDevice use the message bar; updates and wrong credentials
        // have signals of their own.
        QCOMPARE(messages.count(), outcome == Outcome::NoInternet || outcome == Outcome::UnknownDevice ? 1 : 0);
        if (messages.count())
            QCOMPARE(messages.first().first().toString(), expected);
        // True only when both fields are empty. With user.isEmpty() in the check, the "empty
        // fields" row holds either way. "no resolution" typed "Admin" and expects the fields kept,
        // so both sides are false.
        QCOMPARE(state.username().isEmpty() && state.password().isEmpty(), fieldsEmptied || user.isEmpty());
        // The password is never tested before the version gate lets the copy through.
        if (outcome != Outcome::InvalidCredentials)
            QCOMPARE(storedPassword(db, "Admin"), QStringLiteral("legacy-pw"));
        // A failed sign-in writes no role to the preferences.
        QVERIFY(!prefs().text("role"));
    }

    // The database's schema version comes first, and for a newer schema after
    // the version gate (which may offer the program made for it); always
    // before the password: an older or newer schema stops the sign-in with
    // what an administrator must do, the fields kept.
    void schemaVersionGate_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("newest"); // the newest version recorded for the platform
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("expected"); // a piece of the refusal

        // Rows are built around this number: built - 1 stands for an older schema and built + 1
        // for a newer one.
        const int built = schema::builtVersion();
        // REPLACE on id 1 writes back the built version, whether the change updated the row or
        // deleted it.
        const QString undo = QStringLiteral("REPLACE INTO schemaVersion (id, version) VALUES (1, %1)").arg(built);
        // The refusal names both the database's version and the one this program needs, and tells
        // the administrator how to upgrade.
        QTest::addRow("older") << QStringLiteral("UPDATE schemaVersion SET version = %1").arg(built - 1) << undo
                               << kVersion << Outcome::WrongSchema
                               << QStringLiteral("has schema version %1; this program needs version %2. An "
                                                 "administrator must upgrade it with \"velmora-tool "
                                                 "upgrade-database\".")
                                      .arg(built - 1)
                                      .arg(built);
        // With the table renamed away, the database is reported as schema version 1.
        QTest::addRow("made before versions")
            << QStringLiteral("RENAME TABLE schemaVersion TO schemaVersion_away")
            << QStringLiteral("RENAME TABLE schemaVersion_away TO schemaVersion") << kVersion << Outcome::WrongSchema
            << QStringLiteral("has schema version 1;");
        // The table exists but holds no row, which gets its own wording, apart from an old
        // version.
        QTest::addRow("no version row") << QStringLiteral("DELETE FROM schemaVersion") << undo << kVersion
                                        << Outcome::WrongSchema << QStringLiteral("no schema version recorded");
        // A newer schema with the same program version recorded: the refusal asks for the program
        // made for that schema.
        QTest::addRow("newer") << QStringLiteral("UPDATE schemaVersion SET version = %1").arg(built + 1) << undo
                               << kVersion << Outcome::WrongSchema
                               << QStringLiteral("newer than version %1 that this program was built for. Install "
                                                 "the program version made for it.")
                                      .arg(built);
        // A newer schema, and 1.5.0 recorded for the platform. The version gate wins with
        // UpdateRequired and no refusal, because a newer schema is judged after the version gate.
        QTest::addRow("newer, a newer program recorded")
            << QStringLiteral("UPDATE schemaVersion SET version = %1").arg(built + 1) << undo << QStringLiteral("1.5.0")
            << Outcome::UpdateRequired << QString();
        // No change, so the stock schema and the right password sign in.
        QTest::addRow("the built version") << QString() << QString() << kVersion << Outcome::SignedIn << QString();
    }
    void schemaVersionGate() {
        QFETCH(QString, change);
        QFETCH(QString, undo);
        QFETCH(QString, newest);
        QFETCH(Outcome, outcome);
        QFETCH(QString, expected);
        TestDatabase &db = *_db;
        // The recorded version for the row, which decides whether the version gate passes.
        addVersion(db, "linux", newest, "https://dl/x");
        addUser(db, QStringLiteral("Admin"), QStringLiteral("Admin"), QStringLiteral("legacy-pw"));
        if (!change.isEmpty())
            db.admin(change);

        LoginPageState state;
        state.setUsername(QStringLiteral("Admin"));
        state.setPassword(QStringLiteral("legacy-pw"));
        QSignalSpy refusals(&state, &LoginPageState::schemaRefused);
        QSignalSpy messages(&state, &LoginPageState::message);
        await(state.internetLogin());
        // Undone straight after the sign-in, before any comparison can fail and return, so later
        // rows never find the shared database with a changed schema.
        if (!undo.isEmpty())
            db.admin(undo);

        QCOMPARE(state.lastOutcome(), outcome);
        // Refusals go through schemaRefused alone; nothing reaches the message bar.
        QCOMPARE(messages.count(), 0);
        QCOMPARE(refusals.count(), outcome == Outcome::WrongSchema ? 1 : 0);
        if (outcome == Outcome::WrongSchema) {
            const QString text = refusals.first().first().toString();
            // Each refusal starts with "The database " and contains the row's piece of text.
            QVERIFY2(text.startsWith(QStringLiteral("The database ")) && text.contains(expected), qPrintable(text));
            QCOMPARE(state.username(), QStringLiteral("Admin"));
            QVERIFY(!state.busy());
            // The password was never looked at: the legacy value is still there.
            QCOMPARE(storedPassword(db, "Admin"), QStringLiteral("legacy-pw"));
        }
    }

    // A database of each schema before this build's (one made before versions
    // were kept, the first schema, and the first taken step by step to each
    // later version) gets its refusal at sign-in, never the generic failure:
    // the schema's version is read before anything that an older schema lacks.
    void olderSchemasRefused_data() {
        QTest::addColumn<QString>("schemaFile");
        QTest::addColumn<int>("version");
        // The source directory is a compile-time string, joined to the literal that follows it.
        const QString schemas = QStringLiteral(VELMORA_SOURCE_DIR "/tests/infra/schemas/");
        // The file has no version table, so the expected refusal is the one for version 1. The
        // upgrade to 1 changes nothing here, since the schema already counts as 1.
        QTest::newRow("made before versions") << schemas + QStringLiteral("before_versions.sql") << 1;
        // One row for each version from 1 up to builtVersion() - 1. For example, a builtVersion of
        // 4 would give rows for 1, 2 and 3, each starting from first.sql.
        for (int version = 1; version < schema::builtVersion(); ++version)
            QTest::addRow("version %d", version) << schemas + QStringLiteral("first.sql") << version;
    }
    void olderSchemasRefused() {
        QFETCH(QString, schemaFile);
        QFETCH(int, version);
        // Its own database, loaded from the row's file, apart from _db.
        TestDatabase db(QStringLiteral("older"), schemaFile);
        {
            // The block closes the root session before the sign-in begins.
            RootSession root(db.name());
            // An empty string means the upgrade worked; any other text is the error, and QVERIFY2
            // prints it.
            const QString error = upgradeSchemaTo(root, version);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        addVersion(db, "linux", kVersion, "https://dl/x");
        addUser(db, QStringLiteral("Admin"), QStringLiteral("Admin"), QStringLiteral("legacy-pw"));
        // The service points here for this one sign-in only, and is pointed back at _db right
        // after it, before any check can fail.
        MySQLService::instance().setSettings(db.settings());
        LoginPageState state;
        state.setUsername(QStringLiteral("Admin"));
        state.setPassword(QStringLiteral("legacy-pw"));
        QSignalSpy refusals(&state, &LoginPageState::schemaRefused);
        QSignalSpy messages(&state, &LoginPageState::message);
        await(state.internetLogin());
        MySQLService::instance().setSettings(_db->settings());

        // value(0) yields an empty variant when the list is empty, so the diagnostic text is built
        // whether or not a message came.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).value(0).toString()));
        QCOMPARE(state.lastOutcome(), Outcome::WrongSchema);
        QCOMPARE(refusals.count(), 1);
        // The refusal must be exactly the text schema::signInRefusal gives for that version.
        QCOMPARE(refusals.first().first().toString(), schema::signInRefusal(version));
        // The plain password is untouched, because the sign-in stopped before looking at it.
        QCOMPARE(storedPassword(db, "Admin"), QStringLiteral("legacy-pw"));
    }

    // The page shows the refusal in a dialog that stays until it is closed.
    void pageShowsSchemaRefusal() {
        TestDatabase &db = *_db;
        addVersion(db, "linux", kVersion, "https://dl/x");
        // Version 1 is older than the built one, so the sign-in is refused.
        db.admin(QStringLiteral("UPDATE schemaVersion SET version = 1"));
        LoginPage page;
        page.resize(825, 750);
        page.show();
        page.findChild<QPushButton *>("signInButton")->click();
        QTRY_VERIFY(page.findChild<DarkDialog *>("schemaDialog"));
        // Restored as soon as the dialog exists, so the shared schema is right again even if a
        // later check fails. The dialog still holds the version 1 text.
        db.admin(QStringLiteral("UPDATE schemaVersion SET version = %1").arg(schema::builtVersion()));
        auto *dialog = page.findChild<DarkDialog *>("schemaDialog");
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>("dialogText")->text(), schema::signInRefusal(1));
        // The QPointer becomes null when the dialog is deleted, so waiting for null proves that OK
        // destroyed the dialog rather than hiding it.
        QPointer<DarkDialog> gone(dialog);
        dialog->findChild<QPushButton *>("action_OK")->click();
        QTRY_VERIFY(!gone);
    }

    // A legacy plain password signs in once and becomes a hash in its own row
    // only; from then on it is verified, and the hash text itself is no password.
    void legacyPasswordUpgradedOnce() {
        TestDatabase &db = *_db;
        addVersion(db, "linux", kVersion, "https://dl/x");
        // Two users with the same plain password, so a rewrite of one row can be seen to leave the
        // other alone.
        addUser(db, "maria", "Receptionist", "s3cret Zoë");
        addUser(db, "pedro", "Doctor", "s3cret Zoë", "Pedro Cruz");

        // Without the diaeresis the password is refused, and a failed attempt leaves the plain
        // value as it was.
        QCOMPARE(signIn("maria", "s3cret Zoe")->lastOutcome(), Outcome::InvalidCredentials);
        QCOMPARE(storedPassword(db, "maria"), QStringLiteral("s3cret Zoë"));

        QCOMPARE(signIn("maria", "s3cret Zoë")->lastOutcome(), Outcome::SignedIn);
        const QString hash = storedPassword(db, "maria");
        // The stored value is now an Argon2id hash string, recognised by its prefix.
        QVERIFY2(hash.startsWith("$argon2id$"), qPrintable(hash));
        QVERIFY(await(password::verify(hash, QStringLiteral("s3cret Zoë"))));
        QCOMPARE(storedPassword(db, "pedro"), QStringLiteral("s3cret Zoë"));

        // Cleared so that the user name checked next must have been written by the following
        // sign-in.
        prefs().clear();
        QCOMPARE(signIn("maria", "s3cret Zoë")->lastOutcome(), Outcome::SignedIn);
        QCOMPARE(storedPassword(db, "maria"), hash); // verified, not hashed again
        QCOMPARE(prefs().textOrNull("username"), QStringLiteral("maria"));
        // The hash string itself typed as the password is refused, so a stored hash is never
        // compared as plain text.
        QCOMPARE(signIn("maria", hash)->lastOutcome(), Outcome::InvalidCredentials);
        // A lowercase z is refused, so the check is case-sensitive for hashed passwords too.
        QCOMPARE(signIn("maria", "s3cret zoë")->lastOutcome(), Outcome::InvalidCredentials);
    }

    // An empty password never signs in, whatever is stored; a stored hash that
    // asks for more passes or memory than a sign-in may cost is refused without
    // being computed, and the refusal is logged. The program's own hash of the
    // same password signs in.
    void refusedPasswords_data() {
        QTest::addColumn<QString>("stored"); // "own:<pw>", "passes", "memory" or a plain value
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signsIn");
        QTest::addRow("empty legacy value, empty typed") << ""
                                                         << "" << false;
        QTest::addRow("empty legacy value, typed") << ""
                                                   << "x" << false;
        // Even the program's own hash of the empty password does not sign in, so an empty password
        // is refused before any verification.
        QTest::addRow("own hash of the empty password") << "own:"
                                                        << "" << false;
        // 20 passes is beyond what a sign-in may cost.
        QTest::addRow("hash with 20 passes") << "passes"
                                             << "pw" << false;
        // 300 MiB of memory is beyond what a sign-in may cost.
        QTest::addRow("hash with 300 MiB") << "memory"
                                           << "pw" << false;
        QTest::addRow("own hash") << "own:pw"
                                  << "pw" << true;
    }
    void refusedPasswords() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, signsIn);
        // sodium_init returns 0 on first use and 1 when it was already initialised; only a
        // negative value is a failure.
        QVERIFY(sodium_init() >= 0);
        // Builds an Argon2id hash of "pw" with the given passes and memory in bytes, standing for
        // a hash stored elsewhere with those costs.
        auto costly = [](unsigned long long passes, size_t bytes) {
            char out[crypto_pwhash_STRBYTES];
            if (crypto_pwhash_str_alg(out, "pw", 2, passes, bytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
                qFatal("hash failed");
            // The hash string is ASCII and ends with a NUL, so it is read as Latin-1.
            return QString::fromLatin1(out);
        };
        QString value = stored;
        // mid(4) drops the "own:" prefix, so the row "own:" hashes the empty password.
        if (stored.startsWith("own:"))
            value = await(password::hash(stored.mid(4)));
        else if (stored == "passes")
            value = costly(20, 8192);
        else if (stored == "memory")
            value = costly(1, size_t(300) << 20);
        // Only the two costly rows expect the warning. QtTest fails a test when a message it was
        // told to ignore never arrives.
        if (stored == "passes" || stored == "memory")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stored password hash asks for more"));
        addVersion(*_db, "linux", kVersion, "https://dl/x");
        addUser(*_db, "ana", "Doctor", value);
        QCOMPARE(signIn("ana", typed)->lastOutcome(), signsIn ? Outcome::SignedIn : Outcome::InvalidCredentials);
        QCOMPARE(storedPassword(*_db, "ana"), value); // a refused value is never rewritten
    }

    // The department and the permission keys by role and permission rows.
    void departmentChoice_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("rows"); // department|branch|username
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("dental"); // "-" for a key never written
        QTest::addColumn<QStringList>("optical");

        // "-" marks a key never written, which is what listOf returns when the key is absent.
        const QStringList absent{"-"};
        // An admin gets Dental, and no permission keys are written at all, even with an Optical
        // row present.
        QTest::addRow("admin") << "Admin" << QStringList{"Optical|Cebu|ana"} << "Dental" << absent << absent;
        // Branches are listed in the order the rows were added, since the comparison is between
        // ordered lists.
        QTest::addRow("dental only") << "Receptionist" << QStringList{"Dental|Makati|ana", "Dental|Pasig|ana"}
                                     << "Dental" << QStringList{"Makati", "Pasig"} << QStringList{};
        QTest::addRow("optical only") << "Doctor" << QStringList{"Optical|Cebu|ana"} << "Optical" << QStringList{}
                                      << QStringList{"Cebu"};
        // With both departments allowed, Dental is chosen.
        QTest::addRow("both") << "Supervisor" << QStringList{"Optical|Cebu|ana", "Dental|Makati|ana"} << "Dental"
                              << QStringList{"Makati"} << QStringList{"Cebu"};
        // "Ana" differs in case, "ana " has a trailing blank, and Lab is no known department. None
        // of them count, so the department is "None" and both keys are written as empty lists.
        QTest::addRow("none, others' rows ignored")
            << "Branch Head" << QStringList{"Dental|Makati|Ana", "Optical|Cebu|ana ", "Lab|Taguig|ana"} << "None"
            << QStringList{} << QStringList{};
    }
    void departmentChoice() {
        QFETCH(QString, role);
        QFETCH(QStringList, rows);
        QFETCH(QString, department);
        QFETCH(QStringList, dental);
        QFETCH(QStringList, optical);

        TestDatabase &db = *_db;
        addVersion(db, "linux", kVersion, "https://dl/x");
        addUser(db, "ana", role, "pw", "Ana Reyes");
        for (const QString &r : rows) {
            const QStringList p = r.split('|');
            addPermission(db, p[2], p[0], p[1]);
        }
        auto state = std::make_unique<LoginPageState>();
        state->setUsername("ana");
        state->setPassword("pw");
        QSignalSpy signedIn(state.get(), &LoginPageState::signedIn);
        // The task is kept, not awaited, so the state can be seen busy while it runs.
        auto task = state->internetLogin();
        QVERIFY(state->busy());
        // A second call while busy returns without starting another sign-in; signedIn counting 1
        // below proves it.
        await(state->internetLogin()); // a second press while busy does nothing
        await(std::move(task));
        QCOMPARE(state->lastOutcome(), Outcome::SignedIn);
        QCOMPARE(signedIn.count(), 1);
        // Busy stays set after success, so the page takes no further presses.
        QVERIFY(state->busy()); // the page is about to be replaced

        Preferences &p = prefs();
        QCOMPARE(p.textOrNull("role"), role);
        QCOMPARE(p.textOrNull("department"), department);
        QCOMPARE(p.textOrNull("name"), QStringLiteral("Ana Reyes"));
        QCOMPARE(p.textOrNull("username"), QStringLiteral("ana"));
        // Turns an unwritten key into {"-"}, so "never written" and "written empty" compare
        // differently.
        auto listOf = [&](const char *key) { return p.list(key) ? *p.list(key) : QStringList{"-"}; };
        QCOMPARE(listOf("dentalPermissions"), dental);
        QCOMPARE(listOf("opticalPermissions"), optical);
        // The department reaches the backend's map, not only the in-memory Preferences.
        QCOMPARE(_prefs->saved.value("department").toString(), department); // handed to the platform store
    }

    // A statement that fails clears busy and shows the generic message.
    void failingStatement_data() {
        QTest::addColumn<bool>("unreachable");
        QTest::addRow("server unreachable") << true;
        QTest::addRow("server error") << false;
    }
    void failingStatement() {
        QFETCH(bool, unreachable);
        TestDatabase &db = *_db;
        addVersion(db, "linux", kVersion, "https://dl/x");
        if (unreachable) {
            // The address now leads to a closed port (new settings drop the
            // current connection, so the service has to connect again).
            await(MySQLService::instance().execute("SELECT 1"));
            DbSettings settings = db.settings();
            // Listening picks a free local port, and closing it right away leaves a port where
            // every connection is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            settings.port = closed.serverPort();
            closed.close();
            MySQLService::instance().setSettings(settings);
        } else {
            // The users table goes missing, so the sign-in's query fails on the server.
            db.admin("RENAME TABLE users TO users_away");
        }
        LoginPageState state;
        state.setUsername("Admin");
        state.setPassword("pw");
        QSignalSpy messages(&state, &LoginPageState::message);
        await(state.internetLogin());
        QCOMPARE(state.lastOutcome(), Outcome::Failed);
        QVERIFY(!state.busy());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("An error has occurred."));
        QCOMPARE(state.username(), QStringLiteral("Admin")); // kept for another try
        // Restored before the test ends, so later tests reach the database again. This step is
        // skipped when a check above fails.
        MySQLService::instance().setSettings(db.settings());
        if (!unreachable)
            db.admin("RENAME TABLE users_away TO users");
    }

    // The page: fields, Enter, the eye, the dialog, the message bar, the update
    // dialog and the main screen.
    void pageWiring() {
        TestDatabase &db = *_db;
        // A user exists but no version row does yet, so the first sign-in stops at "Unknown
        // device.".
        addUser(db, "Admin", "Admin", "pw", "Administrator");

        Navigator navigator;
        navigator.resize(825, 750);
        // The navigator takes the page; it is deleted when the main screen replaces it, as the
        // check on `login` shows.
        auto *page = new LoginPage;
        navigator.push(page);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        auto *user = page->findChild<QLineEdit *>("usernameField");
        auto *pass = page->findChild<QLineEdit *>("passwordField");
        auto *eye = page->findChild<QPushButton *>("togglePassword");
        auto *button = page->findChild<QPushButton *>("signInButton");
        QVERIFY(user && pass && eye && button);
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(page->findChild<QLabel *>("versionText")->text(), "Version " + kVersion);

        // Enter in the user name goes to the password; the eye shows and hides.
        user->setFocus();
        QTest::keyClicks(user, "Admin");
        QTest::keyClick(user, Qt::Key_Return);
        QVERIFY(pass->hasFocus());
        QTest::keyClicks(pass, "bad");
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        eye->click();
        QCOMPARE(pass->echoMode(), QLineEdit::Normal);
        QCOMPARE(pass->text(), QStringLiteral("bad"));
        eye->click();
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        // The eye is a Tab stop after the password, named for what it does.
        QVERIFY(QTest::qWaitForWindowActive(&navigator));
        pass->setFocus();
        QTest::keyClick(pass, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), eye);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        // Space on the focused eye toggles it as a click does, and its accessible name follows the
        // new state.
        QTest::keyClick(eye, Qt::Key_Space);
        QCOMPARE(pass->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));
        QTest::keyClick(eye, Qt::Key_Space);
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        QTest::keyClick(eye, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        pass->setFocus();

        // No app_versions row: the message bar, fields emptied, the keyboard
        // back in the user name.
        QTest::keyClick(pass, Qt::Key_Return);
        QTRY_COMPARE(currentMessageBarText(page), QStringLiteral("Unknown device."));
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(user->text(), QString());
        // The sign-in emptied the fields, so focus returns to the user name.
        QTRY_COMPARE(QApplication::focusWidget(), user);

        // Wrong password: the "Try Again" dialog, closed by "OK".
        addVersion(db, "linux", kVersion, "https://dl/x");
        QTest::keyClicks(user, "Admin");
        QTest::keyClicks(pass, "bad");
        button->click();
        QTRY_VERIFY(page->findChild<DarkDialog *>("invalidLoginDialog"));
        auto *dialog = page->findChild<DarkDialog *>("invalidLoginDialog");
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("Try Again"));
        QCOMPARE(dialog->findChild<QLabel *>("dialogText")->text(), QStringLiteral("Incorrect username or password"));
        QPointer<DarkDialog> gone(dialog);
        dialog->findChild<QPushButton *>("action_OK")->click();
        QTRY_VERIFY(!gone);
        // The fields emptied, typing goes on in the user name.
        QTRY_COMPARE(QApplication::focusWidget(), user);

        // A failure that keeps the fields: the keyboard back in the password.
        db.admin("RENAME TABLE users TO users_away");
        QTest::keyClicks(user, "Admin");
        QTest::keyClicks(pass, "pw");
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_COMPARE(currentMessageBarText(page), QStringLiteral("An error has occurred."));
        QTRY_VERIFY(button->isVisible());
        // The fields were kept this time, so focus goes back to the password.
        QTRY_COMPARE(QApplication::focusWidget(), pass);
        db.admin("RENAME TABLE users_away TO users");
        // The kept text is selected and erased by key, so the next typing starts from empty
        // fields.
        for (QLineEdit *field : {user, pass}) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
        }

        // The right password: the main screen replaces the page.
        QTest::keyClicks(user, "Admin");
        QTest::keyClicks(pass, "pw");
        QPointer<LoginPage> login(page);
        button->click();
        // Waits until the main screen is on top; the page is deleted and the stack holds one page.
        QTRY_VERIFY(qobject_cast<MainScreen *>(navigator.top()));
        QTRY_VERIFY(!login);
        QCOMPARE(navigator.count(), 1);
    }

    void pageOpensUpdateDialog() {
        TestDatabase &db = *_db;
        // 9.9.9 differs from kVersion, so the sign-in asks for an update.
        addVersion(db, "linux", "9.9.9", "https://dl.example/velmora.AppImage");
        LoginPage page;
        page.resize(825, 750);
        page.show();
        page.findChild<QPushButton *>("signInButton")->click();
        QTRY_VERIFY(page.findChild<UpdateDialog *>());
        auto *dialog = page.findChild<UpdateDialog *>();
        QCOMPARE(dialog->state()->downloadUrl(), QStringLiteral("https://dl.example/velmora.AppImage"));
        QCOMPARE(dialog->state()->version(), QStringLiteral("9.9.9")); // the signed statement must name it
        QTRY_VERIFY(dialog->isVisible());
        // Escape does not dismiss the update dialog; it stays open.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
    }
};

QTEST_MAIN(TestLoginPage)
#include "test_login_page.moc"
