// The settings file is used only when no one but its owner can change it, nor
// read it when it holds the password; otherwise it is refused as a whole.
#include "infra/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace velmora;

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
            f.write("db_host=db.example\ndb_ca=/etc/ca.pem\nupdate_public_key=KEY\n");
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
            QCOMPARE(s.updatePublicKey, QStringLiteral("KEY"));
            QCOMPARE(s.db.password, withPassword ? QStringLiteral("s3cret") : QString());
        } else {
            QVERIFY2(s.fileProblem.contains(problem), qPrintable(s.fileProblem));
            QVERIFY(s.fileProblem.contains(path));
            // Nothing of a refused file is used: not the host, not the CA, not the key.
            QCOMPARE(s.db.host, Settings().db.host);
            QVERIFY(s.db.caFile.isEmpty());
            QVERIFY(s.db.password.isEmpty());
            QVERIFY(s.updatePublicKey.isEmpty());
        }
    }

    void missingFileIsNoProblem() {
        const Settings s = Settings::load(_dir.filePath("none.conf"));
        QVERIFY(s.fileProblem.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
