// The preferences store: in-memory reads and writes, saving in the background
// to a file of its own (mode 0600), and the three handles on one store.
#include "app/platform/linux_platform.h"
#include "engine/platform/platform.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace velmora;

namespace {

const QStringList kAllKeys{"username",           "name", "role",   "department", "dentalPermissions",
                           "opticalPermissions", "pxID", "bFilter"};

mode_t modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

void fillAll(Preferences &p) {
    p.setText("username", "maria");
    p.setText("name", "Maria Santos");
    p.setText("role", "Receptionist");
    p.setText("department", "Dental");
    p.setList("dentalPermissions", {"Makati", "Pasig"});
    p.setList("opticalPermissions", {"Cebu"});
    p.setText("pxID", "42");
    p.setText("bFilter", "Makati");
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    QString _file;

    platform::LinuxPreferencesBackend &backend() {
        return dynamic_cast<platform::LinuxPreferencesBackend &>(platform::Registry::preferences());
    }

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        // In a folder that does not exist yet: the first save makes it.
        _file = _dir.filePath("config/velmora/preferences.json");
        qputenv("VELMORA_PREFERENCES_FILE", _file.toUtf8());
        QCOMPARE(backend().path(), _file);
    }

    // The last test's save ends before its folder goes, not while the
    // process exits.
    void cleanupTestCase() { backend().waitForSaves(); }

    // The first start ever: nothing stored, every key absent.
    void firstStartEverythingAbsent() {
        Preferences &p = AccInfo::init();
        for (const QString &key : kAllKeys) {
            QVERIFY2(!p.text(key).has_value(), qPrintable(key));
            QVERIFY2(!p.list(key).has_value(), qPrintable(key));
            QCOMPARE(p.textOrNull(key), QStringLiteral("null"));
        }
        QVERIFY(!QFile::exists(_file)); // reading saves nothing
    }

    void handlesShareOneStore() {
        Preferences &acc = AccInfo::init();
        Preferences &selected = SelectedPatient::init();
        Preferences &branch = BranchFilter::init();
        QCOMPARE(&acc, &selected);
        QCOMPARE(&acc, &branch);
        QCOMPARE(AccInfo::acc, &acc);
        QCOMPARE(SelectedPatient::selected, &acc);
        QCOMPARE(BranchFilter::bFilter, &acc);
        QCOMPARE(&AccInfo::init(), &acc); // a second init gets the same store
        SelectedPatient::selected->setText("pxID", "7");
        QCOMPARE(AccInfo::acc->textOrNull("pxID"), QStringLiteral("7"));
        BranchFilter::bFilter->clear();
    }

    // A read right after a write sees it, without waiting for the save.
    void readAfterWrite() {
        Preferences &p = AccInfo::init();
        p.setText("role", "Doctor");
        QCOMPARE(p.text("role"), std::optional<QString>("Doctor"));
        p.setText("role", "Supervisor");
        QCOMPARE(p.textOrNull("role"), QStringLiteral("Supervisor"));
        p.setText("name", ""); // an empty text is a value, not absent
        QCOMPARE(p.text("name"), std::optional<QString>(""));
        p.setList("dentalPermissions", {});
        QCOMPARE(p.list("dentalPermissions"), std::optional<QStringList>(QStringList{}));
        // A text is not a list and a list is not a text.
        QVERIFY(!p.list("role").has_value());
        QVERIFY(!p.text("dentalPermissions").has_value());
        p.clear();
    }

    void listIsCopied() {
        Preferences &p = AccInfo::init();
        QStringList branches{"Makati"};
        p.setList("dentalPermissions", branches);
        branches.append("Pasig");
        QStringList read = *p.list("dentalPermissions");
        read.append("Cebu");
        QCOMPARE(p.list("dentalPermissions"), std::optional<QStringList>(QStringList{"Makati"}));
        p.clear();
    }

    void removeTakesOneKey() {
        Preferences &p = BranchFilter::init();
        fillAll(p);
        p.remove("bFilter");
        QVERIFY(!p.text("bFilter").has_value());
        QCOMPARE(p.textOrNull("pxID"), QStringLiteral("42"));
        p.remove("bFilter"); // removing an absent key is fine
        p.reload();
        QVERIFY(!p.text("bFilter").has_value());
        QCOMPARE(p.textOrNull("pxID"), QStringLiteral("42"));
        p.clear();
    }

    // Log-out clears every key, the selections included, also in the file.
    void clearEmptiesAll() {
        Preferences &p = AccInfo::init();
        fillAll(p);
        p.clear();
        for (const QString &key : kAllKeys)
            QVERIFY2(!p.text(key) && !p.list(key), qPrintable(key));
        p.reload();
        for (const QString &key : kAllKeys)
            QVERIFY2(!p.text(key) && !p.list(key), qPrintable(key));
    }

    // What was written is there at the next start, read by a store of its own.
    void valuesSurviveARestart() {
        Preferences &p = AccInfo::init();
        fillAll(p);
        p.setText("name", QString::fromUtf8("José \"Pepe\" Ñuñez / 名前"));
        platform::LinuxPreferencesBackend nextStart(_file);
        backend().waitForSaves();
        const QVariantMap stored = nextStart.load();
        QCOMPARE(stored.value("username").toString(), QStringLiteral("maria"));
        QCOMPARE(stored.value("name").toString(), QString::fromUtf8("José \"Pepe\" Ñuñez / 名前"));
        QCOMPARE(stored.value("dentalPermissions").toStringList(), (QStringList{"Makati", "Pasig"}));
        QCOMPARE(stored.value("opticalPermissions").toStringList(), QStringList{"Cebu"});
        QCOMPARE(stored.value("pxID").toString(), QStringLiteral("42"));
        p.reload();
        QCOMPARE(p.list("dentalPermissions"), std::optional<QStringList>(QStringList{"Makati", "Pasig"}));
        QCOMPARE(p.textOrNull("department"), QStringLiteral("Dental"));
        p.clear();
    }

    // Many writes in a row: saves run one after another and the newest wins.
    void newestValueIsSaved() {
        Preferences &p = SelectedPatient::init();
        for (int i = 0; i < 300; ++i)
            p.setText("pxID", QString::number(i));
        p.reload();
        QCOMPARE(p.textOrNull("pxID"), QStringLiteral("299"));
        p.clear();
    }

    void fileIsReadableOnlyByItsOwner() {
        Preferences &p = AccInfo::init();
        p.setText("username", "maria");
        backend().waitForSaves();
        QCOMPARE(modeOf(_file), mode_t(0600));
        // A file that others could read is narrowed at the next save.
        QVERIFY(
            QFile::setPermissions(_file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        p.setText("username", "juan");
        backend().waitForSaves();
        QCOMPARE(modeOf(_file), mode_t(0600));
        p.clear();
    }

    void unreadableFileReadsAsEmpty() {
        const QString path = _dir.filePath("broken.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{not json");
        f.close();
        platform::LinuxPreferencesBackend broken(path);
        QVERIFY(broken.load().isEmpty());
        platform::LinuxPreferencesBackend missing(_dir.filePath("missing.json"));
        QVERIFY(missing.load().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
