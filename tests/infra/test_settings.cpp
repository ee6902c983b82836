// The settings file is used only when no one but its owner can change it, nor
// read it when it holds the password; otherwise it is refused as a whole.
#include "engine/infra/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <sys/stat.h>

using namespace velmora;

namespace {
QStringList g_warnings;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        for (const char *v : {"VELMORA_DB_HOST", "VELMORA_DB_PASSWORD", "VELMORA_DB_CA", "VELMORA_UPDATE_PUBLIC_KEY"})
            qunsetenv(v);
    }

    void modes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("problem"); // part of the refusal; empty: the file is used
        QTest::addRow("owner only, password") << 0600 << true << "";
        QTest::addRow("owner read-only, password") << 0400 << true << "";
        QTest::addRow("readable by others, no password") << 0644 << false << "";
        QTest::addRow("readable by the group, password") << 0640 << true << "can be read by other users";
        QTest::addRow("readable by others, password") << 0604 << true << "can be read by other users";
        QTest::addRow("group may write") << 0660 << false << "can be changed by other users";
        QTest::addRow("others may write") << 0602 << true << "can be changed by other users";
    }
    void modes() {
        QFETCH(int, mode);
        QFETCH(bool, withPassword);
        QFETCH(QString, problem);
        const QString path = _dir.filePath("settings.conf");
        QFile::remove(path);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("db_host=db.example\ndb_ca=/etc/ca.pem\n");
            if (withPassword)
                f.write("db_password=s3cret\n");
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

        const Settings s = Settings::load(path);
        // Never narrowed behind the owner's back: what was judged is what stays.
        QCOMPARE(int(QFileInfo(path).permissions() & 0x0ff) != 0, (mode & 077) != 0);
        if (problem.isEmpty()) {
            QVERIFY2(s.fileProblem.isEmpty(), qPrintable(s.fileProblem));
            QCOMPARE(s.db.host, QStringLiteral("db.example"));
            QCOMPARE(s.db.caFile, QStringLiteral("/etc/ca.pem"));
            QCOMPARE(s.db.password, withPassword ? QStringLiteral("s3cret") : QString());
        } else {
            QVERIFY2(s.fileProblem.contains(problem), qPrintable(s.fileProblem));
            QVERIFY(s.fileProblem.contains(path));
            // Nothing of a refused file is used: not the host, not the CA, not the password.
            QCOMPARE(s.db.host, Settings().db.host);
            QVERIFY(s.db.caFile.isEmpty());
            QVERIFY(s.db.password.isEmpty());
        }
    }

    // An update key in the user's own settings or environment changes nothing
    // and is told of once, however often the settings are read.
    void updateKeyIsIgnoredAndToldOnce() {
        const QString path = _dir.filePath("key.conf");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("db_host=db.example\nupdate_public_key=KEY\n");
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        qputenv("VELMORA_UPDATE_PUBLIC_KEY", "KEY");
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
        const Settings first = Settings::load(path);
        const Settings second = Settings::load(path);
        qInstallMessageHandler(previous);
        qunsetenv("VELMORA_UPDATE_PUBLIC_KEY");
        QCOMPARE(first.db.host, QStringLiteral("db.example")); // the rest of the file counts
        QVERIFY(first.fileProblem.isEmpty());
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains("ignored") && g_warnings.first().contains("/etc/velmora/update-key"),
                 qPrintable(g_warnings.first()));
        // The saved file holds no key either.
        QVERIFY(first.save(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(!saved.readAll().contains("update_public_key"));
    }

    void missingFileIsNoProblem() {
        const Settings s = Settings::load(_dir.filePath("none.conf"));
        QVERIFY(s.fileProblem.isEmpty());
    }
    // Every setting: written and read back under its file key, and its
    // environment variable over the file. A port that is no port keeps the
    // default.
    void everyKeyRoundTripsAndYieldsToTheEnvironment() {
        struct Member {
            const char *env;
            std::function<QString &(Settings &)> text;
        };
        const QList<Member> members{
            {"VELMORA_DB_HOST", [](Settings &s) -> QString & { return s.db.host; }},
            {"VELMORA_DB_USER", [](Settings &s) -> QString & { return s.db.user; }},
            {"VELMORA_DB_PASSWORD", [](Settings &s) -> QString & { return s.db.password; }},
            {"VELMORA_DB_NAME", [](Settings &s) -> QString & { return s.db.database; }},
            {"VELMORA_DB_CA", [](Settings &s) -> QString & { return s.db.caFile; }},
            {"VELMORA_CONNECTIVITY_HOST", [](Settings &s) -> QString & { return s.connectivityHost; }},
            {"VELMORA_DRIVE_FOLDER", [](Settings &s) -> QString & { return s.driveFolder; }},
            {"VELMORA_DRIVE_CREDENTIALS", [](Settings &s) -> QString & { return s.credentialsFile; }},
            {"VELMORA_DRIVE_API_ROOT", [](Settings &s) -> QString & { return s.driveApiRoot; }},
            {"VELMORA_DRIVE_TOKEN_URI", [](Settings &s) -> QString & { return s.driveTokenUri; }},
        };
        const QString path = _dir.filePath("all.conf");
        Settings written;
        for (const Member &m : members)
            m.text(written) = QStringLiteral("file-") + QLatin1String(m.env);
        written.db.port = 3407;
        QVERIFY(written.save(path));
        Settings read = Settings::load(path);
        QVERIFY2(read.fileProblem.isEmpty(), qPrintable(read.fileProblem));
        for (const Member &m : members)
            QCOMPARE(m.text(read), m.text(written));
        QCOMPARE(read.db.port, 3407);

        for (const Member &m : members)
            qputenv(m.env, QByteArray("env-") + m.env);
        qputenv("VELMORA_DB_PORT", "3408");
        read = Settings::load(path);
        for (const Member &m : members)
            QCOMPARE(m.text(read), QStringLiteral("env-") + QLatin1String(m.env));
        QCOMPARE(read.db.port, 3408);
        for (const char *bad : {"0", "65536", "port"}) {
            qputenv("VELMORA_DB_PORT", bad);
            QCOMPARE(Settings::load(path).db.port, 3407);
        }
        for (const Member &m : members)
            qunsetenv(m.env);
        qunsetenv("VELMORA_DB_PORT");
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
