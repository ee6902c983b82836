// The README's "Setting up the clinic's server", followed as an administrator
// follows it: its configuration lines start a fresh server of the test's own,
// its shell blocks run as they stand (only the values it tells the
// administrator to fill in replaced), on a terminal where the passwords are
// typed at the prompts, and then the first Admin signs in through the sign-in
// page's state with the desk's settings file the section wrote. Once on a
// server as its package leaves it and once on one with
// lower_case_table_names=1; on both the desks' account can read but not write
// the schema's version and the recorded versions, also when it was given
// every right on the whole database before (as an older README did).
#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/settings.h"
#include "engine/pages/login_page_state.h"
#include "engine/platform/platform.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/db_fixture.h"
#include "tests/support/preferences_sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <pty.h>
#include <sys/poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using Outcome = LoginPageState::Outcome;

namespace {

const QString kTitle = QStringLiteral("## Setting up the clinic's server");
// The server refuses a statement on a table the account has no right to.
constexpr unsigned int kTableAccessDenied = 1142;

struct Block {
    QString language;
    QString text;
};

struct Section {
    QString prose; // the text outside the blocks
    QList<Block> blocks;
};

// The section of README.md under `kTitle`, up to the next section; fenced
// blocks lose the indentation of their fence (a block inside a list item).
Section readSection() {
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    static const QRegularExpression fence(QStringLiteral("^( *)```(\\w*)\\s*$"));
    Section section;
    bool inside = false;
    std::optional<Block> block;
    qsizetype indent = 0;
    for (const QString &line : lines) {
        if (!inside) {
            inside = line == kTitle;
            continue;
        }
        if (!block && line.startsWith(QStringLiteral("## ")))
            break;
        const QRegularExpressionMatch m = fence.match(line);
        if (m.hasMatch()) {
            if (block) {
                section.blocks.append(*block);
                block.reset();
            } else {
                block = Block{m.captured(2), QString()};
                indent = m.captured(1).size();
            }
            continue;
        }
        if (block)
            block->text += (line.left(indent).trimmed().isEmpty() ? line.mid(indent) : line) + u'\n';
        else
            section.prose += line + u'\n';
    }
    return section;
}

QString replaced(QString text, const QList<std::pair<QString, QString>> &values) {
    for (const auto &[name, value] : values)
        text.replace(name, value);
    return text;
}

struct Answer {
    QString prompt; // a part of the prompt's text
    QString typed;
};

struct Run {
    int exitCode = -1;
    QString output;
    QString problem; // why it did not run to its end
};

// Runs `script` with bash -eo pipefail on a terminal of its own, in `home`,
// typing an answer at each password prompt it shows (a prompt that no answer
// fits stops it). The output comes back as the terminal showed it.
Run runOnTerminal(const QString &script, const QString &home, const QList<Answer> &answers, int limitMs = 300000) {
    Run run;
    const QString path = home + QStringLiteral("/step.sh");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            run.problem = QStringLiteral("cannot write %1").arg(path);
            return run;
        }
        f.write(script.toUtf8());
    }
    // The administrator's environment: the tool on the path, no settings of the caller's.
    QStringList env;
    for (const QString &kv : QProcess::systemEnvironment()) {
        const QString key = kv.section(u'=', 0, 0);
        if (key.startsWith(QStringLiteral("VELMORA_")) || key == QStringLiteral("HOME") ||
            key == QStringLiteral("PATH") || key.startsWith(QStringLiteral("MYSQL")) || key == QStringLiteral("TERM"))
            continue;
        env << kv;
    }
    env << QStringLiteral("HOME=") + home << QStringLiteral("TERM=dumb")
        << QStringLiteral("PATH=" VELMORA_BINARY_DIR "/tools:") + qEnvironmentVariable("PATH");
    std::vector<QByteArray> envBytes;
    for (const QString &kv : env)
        envBytes.push_back(kv.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &b : envBytes)
        envp.push_back(b.data());
    envp.push_back(nullptr);
    QByteArray bash("/bin/bash");
    QByteArray flags("-eo");
    QByteArray pipefail("pipefail");
    QByteArray file = path.toLocal8Bit();
    QByteArray dir = home.toLocal8Bit();
    char *argv[] = {bash.data(), flags.data(), pipefail.data(), file.data(), nullptr};

    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        run.problem = QStringLiteral("forkpty failed");
        return run;
    }
    if (child == 0) {
        if (chdir(dir.constData()) == 0)
            execve(argv[0], argv, envp.data());
        _exit(127);
    }

    QByteArray shown;
    qsizetype answeredUpTo = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (clock.elapsed() > limitMs) {
            run.problem = QStringLiteral("it did not end within %1 s").arg(limitMs / 1000);
            kill(child, SIGKILL);
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the terminal's other end is closed: the script has ended
        shown.append(buffer, n);
        const QString pending = QString::fromUtf8(shown.mid(answeredUpTo)).trimmed();
        if (!pending.endsWith(u':') || !pending.contains(QStringLiteral("assword")))
            continue;
        const QString prompt = pending.section(u'\n', -1).trimmed();
        const auto answer =
            std::find_if(answers.cbegin(), answers.cend(), [&](const Answer &a) { return prompt.contains(a.prompt); });
        if (answer == answers.cend()) {
            run.problem = QStringLiteral("no answer for the prompt \"%1\"").arg(prompt);
            kill(child, SIGKILL);
            break;
        }
        // Typed once the terminal no longer shows what is typed: a prompt that
        // shows the password is a fault, and typing before the program turned
        // the echo off could be thrown away with it.
        termios mode{};
        QElapsedTimer quiet;
        quiet.start();
        while (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ECHO) != 0 && quiet.elapsed() < 10000)
            poll(nullptr, 0, 10);
        if ((mode.c_lflag & ECHO) != 0) {
            run.problem = QStringLiteral("the prompt \"%1\" shows what is typed").arg(prompt);
            kill(child, SIGKILL);
            break;
        }
        const QByteArray typed = answer->typed.toUtf8() + '\n';
        if (write(master, typed.constData(), size_t(typed.size())) != typed.size()) {
            run.problem = QStringLiteral("typing at \"%1\" failed").arg(prompt);
            kill(child, SIGKILL);
            break;
        }
        answeredUpTo = shown.size();
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = QString::fromUtf8(shown).remove(u'\r');
    return run;
}

// A statement as the server's root, over its socket.
QString rootQuery(const QString &serverDir, const QString &sql) {
    QProcess p;
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--defaults-file=%1/my.cnf").arg(serverDir), QStringLiteral("--batch"),
             QStringLiteral("--skip-column-names"), QStringLiteral("-e"), sql});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool runScript(const QStringList &args, QString *output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VELMORA_SOURCE_DIR "/tests/host/fresh_server.sh"), args);
    const bool done = p.waitForFinished(180000);
    *output = QString::fromUtf8(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The error number of a statement of the program's database service; 0 when it ran.
unsigned int refusalOf(const QString &sql) {
    try {
        await(MySQLService::instance().execute(sql));
    } catch (const DbError &e) {
        return e.errorNumber();
    }
    return 0;
}

} // namespace

class TestServerSetup : public QObject {
    Q_OBJECT
    Section _section;
    std::unique_ptr<PreferencesSandbox> _prefs;

    // Every block of the section that changes the server, for the home of `who`.
    void runBlocks(const QString &language, const QString &serverHome, const QString &deskHome,
                   const QList<std::pair<QString, QString>> &values, const QList<Answer> &answers,
                   const QString &only = QString()) {
        for (const Block &block : std::as_const(_section.blocks)) {
            if (block.language != language || (!only.isEmpty() && !block.text.contains(only)))
                continue;
            const bool desk = block.text.section(u'\n', 0, 0).contains(QStringLiteral("on each desk"));
            const Run run = runOnTerminal(replaced(block.text, values), desk ? deskHome : serverHome, answers);
            const QString step = block.text.section(u'\n', 0, 2);
            QVERIFY2(run.problem.isEmpty(),
                     qPrintable(QStringLiteral("%1\n...\n%2\n%3").arg(step, run.problem, run.output)));
            QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("the step\n%1\n...\nended with %2:\n%3")
                                                       .arg(step)
                                                       .arg(run.exitCode)
                                                       .arg(run.output)));
            QVERIFY2(
                !run.output.contains(QRegularExpression(QStringLiteral("^ERROR"), QRegularExpression::MultilineOption)),
                qPrintable(QStringLiteral("the step\n%1\n...\nsays:\n%2").arg(step, run.output)));
        }
    }

    // The desks' account may write rows but neither the schema's version nor a
    // recorded version, in whichever case the server spells the tables.
    static void desksAccountReadsOnly() {
        QCOMPARE(refusalOf(QStringLiteral("SELECT version FROM schemaVersion")), 0u);
        QCOMPARE(refusalOf(QStringLiteral("UPDATE schemaVersion SET version = 99")), kTableAccessDenied);
        QCOMPARE(refusalOf(QStringLiteral("UPDATE schemaversion SET version = 99")), kTableAccessDenied);
        QCOMPARE(refusalOf(QStringLiteral("INSERT INTO app_versions (platform, version, download_url) "
                                          "VALUES ('linux', '99', 'https://elsewhere.example/x.deb')")),
                 kTableAccessDenied);
        QCOMPARE(refusalOf(QStringLiteral("DELETE FROM app_versions")), kTableAccessDenied);
        QCOMPARE(refusalOf(QStringLiteral("INSERT INTO branches (branch) VALUES ('Main')")), 0u);
        QCOMPARE(refusalOf(QStringLiteral("DELETE FROM branches")), 0u);
    }

private slots:
    void initTestCase() {
        for (const QString &kv : QProcess::systemEnvironment())
            if (kv.startsWith(QStringLiteral("VELMORA_DB_")) || kv.startsWith(QStringLiteral("VELMORA_CONNECTIVITY")))
                qunsetenv(kv.section(u'=', 0, 0).toLocal8Bit().constData());
        _prefs = std::make_unique<PreferencesSandbox>();
        _section = readSection();
        QVERIFY2(!_section.blocks.isEmpty(), "README.md has no section \"Setting up the clinic's server\" with steps");
    }

    void cleanupTestCase() {
        finishStatements();
        _prefs.reset();
    }

    void followed_data() {
        QTest::addColumn<QString>("serverLines"); // the test's own, after the README's
        QTest::addRow("as the package leaves it") << QString();
        QTest::addRow("lower_case_table_names=1") << QStringLiteral("lower_case_table_names = 1\n");
    }

    void followed() {
        QFETCH(QString, serverLines);
        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vsetup.XXXXXX"));
        QVERIFY(tmp.isValid());
        const QString serverDir = tmp.filePath(QStringLiteral("server"));
        const QString serverHome = tmp.filePath(QStringLiteral("root"));
        const QString deskHome = tmp.filePath(QStringLiteral("desk"));
        QVERIFY(QDir().mkpath(serverHome) && QDir().mkpath(deskHome));
        auto destroy = qScopeGuard([&] {
            QString out;
            MySQLService::instance().setSettings(DbSettings{});
            if (!runScript({QStringLiteral("destroy"), serverDir}, &out))
                qWarning("destroying the server: %s", qPrintable(out));
        });

        // What the administrator fills in: the server's name, address and
        // certificate folder, the desks' copy of the certificate authority,
        // the port and the name to resolve. The README must name each.
        QList<std::pair<QString, QString>> values = {
            {QStringLiteral("db.clinic.example"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("192.0.2.10"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("/etc/mysql/tls"), serverDir + QStringLiteral("/tls")},
            {QStringLiteral("/etc/velmora/ca.pem"), serverDir + QStringLiteral("/tls/ca.pem")},
            {QStringLiteral("www.clinic.example"), QStringLiteral("localhost")},
        };
        for (const auto &[name, value] : std::as_const(values))
            QVERIFY2(_section.prose.contains(QStringLiteral("`%1`").arg(name)),
                     qPrintable(QStringLiteral("the section does not say to fill in %1").arg(name)));
        QVERIFY(_section.prose.contains(QStringLiteral("`3306`")));

        // The server, with the README's configuration lines after the package's own.
        QString lines;
        for (const Block &block : std::as_const(_section.blocks))
            if (block.language == QStringLiteral("ini"))
                lines += replaced(block.text, values);
        QVERIFY2(!lines.isEmpty(), "the section has no configuration lines for the server");
        const QString cnf = tmp.filePath(QStringLiteral("server.cnf"));
        {
            QFile f(cnf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((lines + QStringLiteral("\n[mariadbd]\n") + serverLines).toUtf8());
        }
        QString out;
        QVERIFY2(runScript({QStringLiteral("start"), serverDir, cnf}, &out), qPrintable(out));
        QFile portFile(serverDir + QStringLiteral("/port"));
        QVERIFY(portFile.open(QIODevice::ReadOnly));
        const QString port = QString::fromLatin1(portFile.readAll()).trimmed();
        values.append({QStringLiteral("3306"), port});
        // Root's mariadb reaches the server through its socket, as on the server itself.
        {
            QFile f(serverHome + QStringLiteral("/.my.cnf"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[client]\nsocket = %1/mysqld.sock\nuser = root\n").arg(serverDir).toUtf8());
        }
        if (!serverLines.isEmpty())
            QCOMPARE(rootQuery(serverDir, QStringLiteral("SELECT @@lower_case_table_names")), QStringLiteral("1"));

        // The passwords, typed where the steps ask for them.
        const QString appPassword = QStringLiteral("Desks4Clinic2026");
        const QString upgradePassword = QStringLiteral("Upgrade4Clinic2026");
        const QString adminPassword = QStringLiteral("First Admin's pass, with blanks");
        const QList<Answer> answers = {
            {QStringLiteral("velmora_app"), appPassword},
            {QStringLiteral("velmora_admin"), upgradePassword},
            {QStringLiteral("first Admin"), adminPassword},
            {QStringLiteral("Enter password"), upgradePassword}, // mariadb's own, for the version row
        };
        runBlocks(QStringLiteral("sh"), serverHome, deskHome, values, answers);
        if (QTest::currentTestFailed())
            return;

        // Both accounts need TLS, whatever the server's own setting.
        const QString ssl = rootQuery(
            serverDir, QStringLiteral("SELECT CONCAT(User, ':', JSON_VALUE(Priv, '$.ssl_type')) FROM mysql.global_priv "
                                      "WHERE User LIKE 'velmora%' ORDER BY User"));
        QCOMPARE(ssl, QStringLiteral("velmora_admin:1\nvelmora_app:1"));

        // The desk's settings file as the program reads it.
        const QString deskSettings = deskHome + QStringLiteral("/.config/velmora/settings.conf");
        struct stat file {};
        QCOMPARE(stat(QFile::encodeName(deskSettings).constData(), &file), 0);
        QCOMPARE(file.st_mode & 0777, 0600u);
        const Settings settings = Settings::load(deskSettings);
        QVERIFY2(settings.fileProblem.isEmpty(), qPrintable(settings.fileProblem));
        QCOMPARE(settings.db.user, QStringLiteral("velmora_app"));
        QCOMPARE(settings.db.password, appPassword);
        QCOMPARE(settings.connectivityHost, QStringLiteral("localhost"));
        Settings::setCurrent(settings);
        MySQLService::instance().setSettings(settings.db);
        LoginPageState::setResolver({}); // the host lookup itself

        // The first Admin signs in at the desk.
        Preferences::store().clear();
        {
            LoginPageState state;
            QSignalSpy messages(&state, &LoginPageState::message);
            state.setUsername(QStringLiteral("Admin"));
            state.setPassword(adminPassword);
            await(state.internetLogin());
            QVERIFY2(state.lastOutcome() == Outcome::SignedIn,
                     qPrintable(QStringLiteral("the sign-in ended with %1 %2")
                                    .arg(QVariant::fromValue(state.lastOutcome()).toString())
                                    .arg(messages.isEmpty() ? QString() : messages.first().first().toString())));
            QCOMPARE(Preferences::store().text(QStringLiteral("role")),
                     std::optional<QString>(QStringLiteral("Admin")));
            QCOMPARE(Preferences::store().text(QStringLiteral("username")),
                     std::optional<QString>(QStringLiteral("Admin")));
        }
        // Only the hash is stored.
        QVERIFY(rootQuery(serverDir, QStringLiteral("SELECT password FROM velmoradb.users"))
                    .startsWith(QStringLiteral("$argon2id$")));

        desksAccountReadsOnly();
        if (QTest::currentTestFailed())
            return;

        // An account set up by the README of before, with every row right on
        // the whole database: the grants step, run again, leaves it only its own.
        QCOMPARE(
            rootQuery(serverDir, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON velmoradb.* TO velmora_app")),
            QString());
        MySQLService::instance().setSettings(settings.db);
        QCOMPARE(refusalOf(QStringLiteral("INSERT INTO app_versions (platform, version, download_url) "
                                          "VALUES ('linux', '98', 'https://elsewhere.example/x.deb')")),
                 0u);
        QCOMPARE(rootQuery(serverDir, QStringLiteral("DELETE FROM velmoradb.app_versions WHERE version = '98'")),
                 QString());
        runBlocks(QStringLiteral("sh"), serverHome, deskHome, values, answers, QStringLiteral("REVOKE"));
        MySQLService::instance().setSettings(settings.db);
        desksAccountReadsOnly();
    }
};

QTEST_GUILESS_MAIN(TestServerSetup)
#include "test_server_setup.moc"
