// Handing a document to the mail program: the private file, the exact program
// call, and how each outcome of the program is reported.
#include "engine/infra/mail_handoff.h"
#include "tests/support/db_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace velmora;
using namespace velmora::mail;

namespace {
// One launcher invocation as the stub received it: the program name and its argument list, in
// order.
struct Call {
    QString program;
    QStringList arguments;
};
} // namespace

// Every test runs with the stub launcher that init installs, so no mail program runs unless a test
// calls setLauncher({}) to go back to the real launcher.
class TestMailHandoff : public QObject {
    Q_OBJECT
    QTemporaryDir _home;
    // Filled by the stub in call order and emptied in init, so indexes such as _calls[1] count
    // only the sends of the current test.
    QList<Call> _calls;
    // Read by the stub at the moment of each call, so a test may change it after init and before
    // sending.
    LaunchOutcome _outcome;

    // Kept inside the temporary home so every file a test writes goes away with _home.
    QString folder() const { return _home.filePath(QStringLiteral("out/documents")); }

private slots:
    void init() {
        _calls.clear();
        // The default is a started, uncrashed run with exit code 0, which sendDocument treats as
        // success, so tests that never touch _outcome expect a plain send.
        _outcome = LaunchOutcome{true, 0, false, {}};
        setDocumentFolder(folder());
        // The stub captures this and returns _outcome by value on each call, recording the program
        // and arguments first so tests can check the exact call even when the outcome is a
        // failure.
        setLauncher([this](QString program, QStringList arguments) -> QCoro::Task<LaunchOutcome> {
            _calls.append({program, arguments});
            co_return _outcome;
        });
    }
    void cleanup() {
        // Both are reset to empty so the next test does not inherit this test's stub or folder;
        // realLauncher tests rely on the empty launcher meaning the real one.
        setLauncher({});
        setDocumentFolder({});
    }

    // The file is written privately and handed over as separate arguments.
    void handsOverThePrivateFile() {
        const QString path = test::await(sendDocument(QByteArray("%PDF-1.4 test"), QStringLiteral("Informed Consent"),
                                                      QStringLiteral("Ana Cruz"), QStringLiteral("ana@mail.com")));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Informed Consent - Ana Cruz.pdf"));
        // The grandparent of the file is the document folder, so each file sits one level down in
        // a subfolder made for that send.
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).absolutePath(), folder()); // a folder of its own
        // The 0x0777 mask keeps only the user, group and other bits; the subfolder must be rwx for
        // the user alone, i.e. 0x0700.
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 test"));
        // The document itself is read and write for the user only, with nothing for group or
        // others.
        QCOMPARE(QFileInfo(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        const auto folderPerms = QFileInfo(folder()).permissions();
        // The document folder must not be readable by the group or by others, nor traversable by
        // others.
        QVERIFY(!(folderPerms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther)));
        QCOMPARE(_calls.size(), 1);
        QCOMPARE(_calls[0].program, QStringLiteral("xdg-email"));
        // The path and the address are separate list entries, so spaces or shell signs in either
        // are never split or interpreted.
        QCOMPARE(_calls[0].arguments, (QStringList{QStringLiteral("--attach"), path, QStringLiteral("ana@mail.com")}));
    }

    // Without a cache folder, the shared temporary folder gets a folder whose
    // name no one can know in advance, the user's alone, the same for the run.
    void fallbackFolderIsPrivateAndUnpredictable() {
        // The scope guard deletes the folder even when a check below fails and returns early.
        const QString fallback = fallbackFolder();
        QVERIFY(!fallback.isEmpty());
        const auto removeIt = qScopeGuard([&] { QDir(fallback).removeRecursively(); });
        // A second call gives the same folder, so the name is chosen once per run and not on every
        // send.
        QCOMPARE(fallbackFolder(), fallback);
        QCOMPARE(QFileInfo(fallback).absolutePath(), QDir::tempPath());
        // The name is the fixed prefix plus six letters or digits; the path is printed if it does
        // not match.
        QVERIFY2(QRegularExpression("^velmora-[A-Za-z0-9]{6}$").match(QFileInfo(fallback).fileName()).hasMatch(),
                 qPrintable(fallback));
        // The name must not be built from the user name, which anyone on the machine could guess.
        QVERIFY(!fallback.endsWith(qEnvironmentVariable("USER", "user")));
        QCOMPARE(QFileInfo(fallback).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        // The folder must belong to the user running the tests.
        QCOMPARE(QFileInfo(fallback).ownerId(), ::getuid());
    }

    // Two patients of one name, or one document sent twice: each send keeps its
    // own file, so a mail program that reads the first one late still finds it.
    void noSendOverwritesAnother() {
        const QString first =
            test::await(sendDocument(QByteArray("%PDF first patient"), QStringLiteral("Medical History"),
                                     QStringLiteral("Ana Cruz"), QStringLiteral("ana@mail.com")));
        const QString second =
            test::await(sendDocument(QByteArray("%PDF second patient"), QStringLiteral("Medical History"),
                                     QStringLiteral("Ana Cruz"), QStringLiteral("ana.cruz@mail.com")));
        // The same title and patient name still give two different paths, so the first file is not
        // replaced.
        QVERIFY(first != second);
        QFile f(first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF first patient"));
        QCOMPARE(_calls.size(), 2);
        // Argument 1 follows --attach, so it is the attachment path of the second send.
        QCOMPARE(_calls[1].arguments.value(1), second);
    }

    // An address that looks like an option goes as a mailto link.
    void addressNeverReadAsOption() {
        test::await(sendDocument("x", QStringLiteral("Warranty"), QStringLiteral("B"), QStringLiteral("-x@mail.com")));
        // A leading dash would let xdg-email read the address as an option; the mailto: prefix
        // makes it a plain argument.
        QCOMPARE(_calls.last().arguments.last(), QStringLiteral("mailto:-x@mail.com"));
    }

    void outcomes_data() {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitCode");  // -1: still running, -2: crashed
        QTest::addColumn<QString>("error"); // empty: success
        QTest::addRow("done") << true << 0 << QString();
        QTest::addRow("still running: taken") << true << -1 << QString();
        QTest::addRow("program missing") << false << 0 << kNoEmailClients;
        QTest::addRow("no method (exit 3)") << true << 3 << kNoEmailClients;
        QTest::addRow("action failed (exit 4)") << true << 4 << QStringLiteral("exit code 4");
        QTest::addRow("syntax (exit 1)") << true << 1 << QStringLiteral("exit code 1");
        QTest::addRow("crashed") << true << -2 << QStringLiteral("abnormally");
    }
    void outcomes() {
        QFETCH(bool, started);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        _outcome.started = started;
        _outcome.crashed = exitCode == -2;
        // Only a started run with a code of zero or more gets an exit code; "crashed" becomes
        // started, crashed, no code, and "still running" becomes started, not crashed, no code,
        // which must count as success.
        _outcome.exitCode = exitCode >= 0 && started ? std::optional<int>(exitCode) : std::nullopt;
        try {
            test::await(
                sendDocument("x", QStringLiteral("Replacement"), QStringLiteral("C"), QStringLiteral("c@d.ef")));
            // Reached only when sendDocument did not throw, so the row must expect success.
            QVERIFY2(error.isEmpty(), "a failure was reported as success");
        } catch (const MailError &e) {
            QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
            // Only a missing program and exit 3 may say there is no mail client; other failures
            // must report their own cause instead.
            if (error != kNoEmailClients)
                QVERIFY(!e.message().contains(kNoEmailClients));
        }
    }

    // The real launcher, with no xdg-email on the path: no mail client.
    void realLauncherWithoutProgram() {
        // Empty launcher: the real program lookup and run are used.
        setLauncher({});
        QTemporaryDir emptyBin;
        const QByteArray oldPath = qgetenv("PATH");
        // PATH names only an empty folder, so no xdg-email can be found.
        qputenv("PATH", emptyBin.path().toUtf8());
        try {
            test::await(sendDocument("x", QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("n@m.co")));
            // PATH is restored before QFAIL, because QFAIL returns from the test at once.
            qputenv("PATH", oldPath);
            QFAIL("sent without a mail program");
        } catch (const MailError &e) {
            qputenv("PATH", oldPath);
            QCOMPARE(e.message(), kNoEmailClients);
        }
    }

    // The real launcher runs the program and reads its exit code.
    void realLauncherExitCode() {
        setLauncher({});
        QTemporaryDir bin;
        const QString script = bin.filePath(QStringLiteral("xdg-email"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script exits 3 only when it gets --attach, an existing file and the address in that
        // order; any other call exits 9, so getting the no-client message proves both the argument
        // order and the mapping of exit 3.
        f.write("#!/bin/sh\n[ \"$1\" = --attach ] && [ -f \"$2\" ] && [ \"$3\" = \"n@m.co\" ] && exit 3\nexit 9\n");
        f.close();
        // Owner read and execute are enough for /bin/sh to run the script.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // Putting the folder first on PATH makes the script hide any xdg-email installed on the
        // system.
        qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
        QString message;
        try {
            test::await(sendDocument("x", QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("n@m.co")));
        } catch (const MailError &e) {
            message = e.message();
        }
        // PATH is restored before QCOMPARE, which returns from the test if it fails.
        qputenv("PATH", oldPath);
        QCOMPARE(message, kNoEmailClients);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addRow("plain") << "Warranty"
                               << "Ana Cruz"
                               << "Warranty - Ana Cruz.pdf";
        QTest::addRow("slashes and dots") << "Informed Consent"
                                          << "../../etc/x"
                                          << "Informed Consent - _._.._etc_x.pdf";
        QTest::addRow("leading dot") << "Braces Removal"
                                     << ".hidden"
                                     << "Braces Removal - _hidden.pdf";
        QTest::addRow("quotes, shell signs") << "Replacement"
                                             << "O'Neil $(rm) `x`"
                                             << "Replacement - O_Neil __rm_ _x_.pdf";
        QTest::addRow("line break, tabs") << "Title\nTwo"
                                          << "A\tB"
                                          << "Title_Two - A_B.pdf";
        QTest::addRow("letters of any script") << "Warranty"
                                               << "José Ñuñez"
                                               << "Warranty - José Ñuñez.pdf";
        QTest::addRow("empty name") << "Warranty"
                                    << ""
                                    << "Warranty.pdf";
        QTest::addRow("null name from the record") << "Warranty"
                                                   << "null"
                                                   << "Warranty - null.pdf";
    }
    void fileNames() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(documentFileName(title, name), file);
    }

    void longNameStaysAFileName() {
        // 400 copies of é take 800 bytes in UTF-8, so the name must be cut to fit 255 bytes while
        // keeping the .pdf ending.
        const QString file = documentFileName(QStringLiteral("Warranty"), QString(400, QChar(0x00E9)));
        QVERIFY(file.endsWith(QStringLiteral(".pdf")));
        QVERIFY(file.toUtf8().size() <= 255);
    }
};

QTEST_MAIN(TestMailHandoff)
#include "test_mail_handoff.moc"
