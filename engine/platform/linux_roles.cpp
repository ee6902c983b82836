/*
 * Linux versions of the package information, paths and preferences roles. The preferences backend
 * keeps a JSON object of strings and string lists in one file. save() only records the newest map
 * under a mutex and starts one job on a single-thread pool. drain() then writes maps until none is
 * pending. load() and the destructor wait for that pool first, so a read never overtakes a queued
 * write.
 */
#include "engine/platform/linux_roles.h"

#include "engine/logs/log.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELMORA_VERSION
// Used when the build defines no version, so version() always returns a string.
#define VELMORA_VERSION "0.0.0"
#endif

namespace velmora::platform {

// --- package information --------------------------------------------------------

QString LinuxPackageInfo::version() const { return QStringLiteral(VELMORA_VERSION); }

QString LinuxPackageInfo::platformName() const { return QStringLiteral("linux"); }

QString LinuxPackageInfo::updateFileName() const { return QStringLiteral("vl_linux_update.deb"); }

// --- paths ------------------------------------------------------------------------

QString LinuxPaths::applicationSupportDir() const {
    // mkpath creates every missing parent, so callers can write into the returned directory at
    // once.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

// --- preferences ------------------------------------------------------------------------

namespace {
// Read and write for the owner only, that is 0600.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// Makes `path` exist with mode 0600 (QSaveFile keeps the mode of the file it
// replaces, so the new contents are never readable by others).
bool ensureOwnerOnly(const QString &path) {
    const QByteArray p = QFile::encodeName(path);
    // O_CREAT without O_TRUNC makes an empty file when none exists and leaves existing contents
    // alone; the mode argument applies only to a newly created file.
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, kOwnerOnly);
    if (fd < 0)
        return false;
    // fchmod also narrows a file that already existed with wider permissions, which open's mode
    // cannot do.
    const bool ok = ::fchmod(fd, kOwnerOnly) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// One thread means two writes of the file never run at the same time.
LinuxPreferencesBackend::LinuxPreferencesBackend(QString path) : _path(std::move(path)) { _pool.setMaxThreadCount(1); }

// Waits so that no pool job still uses this object once it is destroyed.
LinuxPreferencesBackend::~LinuxPreferencesBackend() { waitForSaves(); }

QString LinuxPreferencesBackend::defaultPath() {
    // A non-empty variable replaces the default location entirely.
    QString fromEnv = qEnvironmentVariable("VELMORA_PREFERENCES_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/velmora/preferences.json");
}

QVariantMap LinuxPreferencesBackend::load() {
    // A save queued just before this call is on disk before the file is read.
    waitForSaves();
    QVariantMap out;
    QFile file(_path);
    if (!file.exists())
        return out;
    ensureOwnerOnly(_path); // an older file that others could read is narrowed
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Invalid JSON or a top-level array yields an empty object, so load() returns an empty map.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Only strings and arrays are kept; numbers, booleans and objects are dropped, and
        // non-string array elements become empty strings.
        if (it->isString()) {
            out.insert(it.key(), it->toString());
        } else if (it->isArray()) {
            QStringList list;
            for (const auto &v : it->toArray())
                list.append(v.toString());
            out.insert(it.key(), list);
        }
    }
    return out;
}

void LinuxPreferencesBackend::save(const QVariantMap &values) {
    std::unique_lock lock(_mutex);
    // A map not yet taken by drain() is overwritten: three saves during one write leave only the
    // third to be written.
    _next = values;
    if (_writing)
        return; // the running writer picks the newest values up next
    _writing = true;
    lock.unlock();
    _pool.start([this] { drain(); });
}

void LinuxPreferencesBackend::waitForSaves() { _pool.waitForDone(); }

// Checking _next and clearing _writing happen under one lock, so a concurrent save() either sees
// _writing still true and is picked up by this loop, or sees false and starts a new job.
void LinuxPreferencesBackend::drain() {
    for (;;) {
        QVariantMap values;
        {
            std::lock_guard lock(_mutex);
            if (!_next) {
                _writing = false;
                return;
            }
            values = std::move(*_next);
            _next.reset();
        }
        // The file is written outside the lock, so save() can queue newer values meanwhile.
        if (!writeFile(_path, values))
            qCWarning(logs::settings, "the preferences could not be saved to %s", qPrintable(_path));
    }
}

bool LinuxPreferencesBackend::writeFile(const QString &path, const QVariantMap &values) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file must be 0600 before QSaveFile replaces it.
    if (!ensureOwnerOnly(path))
        return false;
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Other values go through toString: an int 5 is stored as "5", and a value with no string
        // form as an empty string.
        if (it->typeId() == QMetaType::QStringList)
            object.insert(it.key(), QJsonArray::fromStringList(it->toStringList()));
        else
            object.insert(it.key(), it->toString());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // commit() puts the new file in place only if every write succeeded; otherwise the old file
    // stays.
    return file.commit();
}

} // namespace velmora::platform
