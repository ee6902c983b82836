#pragma once

#include "engine/platform/platform.h"

#include <QThreadPool>
#include <mutex>
#include <optional>

namespace velmora::platform {

// The Linux layer's roles that need no widgets: what the host registers,
// and what the registry falls back to when nothing was registered.

class LinuxPackageInfo : public PackageInfo {
public:
    // The version compiled into the library; nothing at run time changes it
    // (tests register a package information of their own).
    QString version() const override;
    QString platformName() const override;
    // "vl_linux_update.deb": the Debian package, which the desktop's opener
    // hands to the package installer (it asks for an administrator's password).
    QString updateFileName() const override;
};

class LinuxPaths : public Paths {
public:
    QString applicationSupportDir() const override; // created with its parents
};

// The preferences store kept in a JSON file of its own, mode 0600:
// $VELMORA_PREFERENCES_FILE, else <generic config>/velmora/preferences.json.
// Saves run one after another on a worker thread; a save asked for while one
// runs is merged into the next, so the newest values always reach the file.
class LinuxPreferencesBackend : public PreferencesBackend {
public:
    explicit LinuxPreferencesBackend(QString path = defaultPath());
    ~LinuxPreferencesBackend() override;
    Q_DISABLE_COPY_MOVE(LinuxPreferencesBackend)

    static QString defaultPath();
    const QString &path() const { return _path; }

    QVariantMap load() override; // waits for saves still running
    void save(const QVariantMap &values) override;
    void waitForSaves();

private:
    void drain();
    static bool writeFile(const QString &path, const QVariantMap &values);

    QString _path;
    QThreadPool _pool;
    std::mutex _mutex;
    std::optional<QVariantMap> _next; // the newest values not yet written
    bool _writing = false;
};

} // namespace velmora::platform
