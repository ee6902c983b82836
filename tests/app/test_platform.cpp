// The registry of platform roles and the Linux layer behind it.
#include "app/platform/linux_platform.h"
#include "engine/platform/platform.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using namespace velmora::platform;

namespace {
// Fixed values that, once registered, tell the registry's answer apart from the Linux default.
class FixedPackageInfo : public PackageInfo {
public:
    QString version() const override { return "9.9.9"; }
    QString platformName() const override { return "test"; }
    QString updateFileName() const override { return "x"; }
};
} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths to test locations, so the support folder made below is not in
    // the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The registry is shared by the whole process, so this test puts back the default before it
    // ends.
    void registryFallsBackToTheLinuxLayer() {
        QVERIFY(dynamic_cast<LinuxPackageInfo *>(&Registry::packageInfo()));
        QVERIFY(dynamic_cast<LinuxWindowManager *>(&Registry::windowManager()));
        QVERIFY(dynamic_cast<LinuxPreferencesBackend *>(&Registry::preferences()));
        auto mine = std::make_shared<FixedPackageInfo>();
        Registry::registerPackageInfo(mine);
        QCOMPARE(&Registry::packageInfo(), mine.get());
        QCOMPARE(Registry::packageInfo().version(), QStringLiteral("9.9.9"));
        // Registering nullptr drops the registration, and the registry then falls back to the
        // Linux layer again.
        Registry::registerPackageInfo(nullptr);
        QVERIFY(dynamic_cast<LinuxPackageInfo *>(&Registry::packageInfo()));
    }

    // The version is the build's: the environment cannot lower it to skip the
    // mandatory update. The update's file type is the platform's own.
    void packageInfoIsFixedByTheBuild() {
        LinuxPackageInfo info;
        QCOMPARE(info.platformName(), QStringLiteral("linux"));
        QCOMPARE(info.updateFileName(), QStringLiteral("vl_linux_update.deb"));
        const QString built = info.version();
        // Three dot-separated numbers, e.g. "1.4.2".
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(built).hasMatch());
        qputenv("VELMORA_APP_VERSION", "0.0.1");
        QCOMPARE(info.version(), built);
        // Unset so no later test sees the lowered version.
        qunsetenv("VELMORA_APP_VERSION");
    }

    void applicationSupportDirIsCreated() {
        const QString dir = LinuxPaths().applicationSupportDir();
        QVERIFY(!dir.isEmpty());
        QVERIFY(QDir(dir).exists());
    }

    // Expects one display per Qt screen, and primaryIndex must index the list at Qt's primary
    // screen.
    void screensFromQt() {
        LinuxScreenInfo info;
        const auto displays = info.displays();
        QCOMPARE(displays.size(), QGuiApplication::screens().size());
        // With no screens, the index below would have nothing to point at.
        QVERIFY(!displays.isEmpty());
        QCOMPARE(displays[info.primaryIndex()].frame, QGuiApplication::primaryScreen()->geometry());
        for (const auto &d : displays)
            QVERIFY(d.frame.contains(d.visible));
    }
};

// QTEST_MAIN sets up a GUI application, which the screen checks need.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
