/*
 * Builds the program's settings from a key=value file and environment variables, writes them back,
 * and keeps one process-wide copy. load collects the file's lines first and applies them only if
 * the file belongs to the current user and others cannot change it, or, when it sets the password,
 * cannot read it either. Environment variables are applied afterwards and override the file. save
 * writes every key through QSaveFile with owner-only permissions. current loads once on first use,
 * and setCurrent replaces that copy.
 */
#include "infra/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QtGlobal>
#include <optional>
#include <unistd.h>

namespace velmora {

namespace {

// Each setting has a key used in the file and a name used in the environment. kAll fixes the order
// in which save writes them and in which the environment pass applies them.
struct Key {
    const char *file;
    const char *env;
};

constexpr Key kHost{"db_host", "VELMORA_DB_HOST"};
constexpr Key kPort{"db_port", "VELMORA_DB_PORT"};
constexpr Key kUser{"db_user", "VELMORA_DB_USER"};
constexpr Key kPassword{"db_password", "VELMORA_DB_PASSWORD"};
constexpr Key kName{"db_name", "VELMORA_DB_NAME"};
constexpr Key kCa{"db_ca", "VELMORA_DB_CA"};
constexpr Key kConnectivity{"connectivity_host", "VELMORA_CONNECTIVITY_HOST"};
constexpr Key kDriveFolder{"drive_folder", "VELMORA_DRIVE_FOLDER"};
constexpr Key kCredentials{"drive_credentials", "VELMORA_DRIVE_CREDENTIALS"};
constexpr Key kDriveApiRoot{"drive_api_root", "VELMORA_DRIVE_API_ROOT"};
constexpr Key kDriveTokenUri{"drive_token_uri", "VELMORA_DRIVE_TOKEN_URI"};
constexpr Key kUpdateKey{"update_public_key", "VELMORA_UPDATE_PUBLIC_KEY"};

constexpr Key kAll[] = {kHost, kPort, kUser, kPassword, kName, kCa, kConnectivity, kDriveFolder, kCredentials,
                         kDriveApiRoot, kDriveTokenUri, kUpdateKey};

// A function-local static, created on first call, so current and setCurrent share one slot.
std::optional<Settings> &currentSlot() {
    static std::optional<Settings> slot;
    return slot;
}

// Unknown keys are ignored. A port that is not a number or lies outside 1..65535 leaves the
// earlier port; for example, "db_port=0" or "db_port=abc" keeps whatever s.db.port already held.
void assign(Settings &s, const QString &key, const QString &value) {
    if (key == QLatin1String(kHost.file)) s.db.host = value;
    else if (key == QLatin1String(kPort.file)) { bool ok = false; int p = value.toInt(&ok); if (ok && p > 0 && p < 65536) s.db.port = p; }
    else if (key == QLatin1String(kUser.file)) s.db.user = value;
    else if (key == QLatin1String(kPassword.file)) s.db.password = value;
    else if (key == QLatin1String(kName.file)) s.db.database = value;
    else if (key == QLatin1String(kCa.file)) s.db.caFile = value;
    else if (key == QLatin1String(kConnectivity.file)) s.connectivityHost = value;
    else if (key == QLatin1String(kDriveFolder.file)) s.driveFolder = value;
    else if (key == QLatin1String(kCredentials.file)) s.credentialsFile = value;
    else if (key == QLatin1String(kDriveApiRoot.file)) s.driveApiRoot = value;
    else if (key == QLatin1String(kDriveTokenUri.file)) s.driveTokenUri = value;
    else if (key == QLatin1String(kUpdateKey.file)) s.updatePublicKey = value;
}

// The reverse of assign, key by key. Every key in kAll except kDriveTokenUri is tested above, so
// the final return serves that key.
QString valueOf(const Settings &s, const Key &k) {
    const QString key = QLatin1String(k.file);
    if (key == QLatin1String(kHost.file)) return s.db.host;
    if (key == QLatin1String(kPort.file)) return QString::number(s.db.port);
    if (key == QLatin1String(kUser.file)) return s.db.user;
    if (key == QLatin1String(kPassword.file)) return s.db.password;
    if (key == QLatin1String(kName.file)) return s.db.database;
    if (key == QLatin1String(kCa.file)) return s.db.caFile;
    if (key == QLatin1String(kConnectivity.file)) return s.connectivityHost;
    if (key == QLatin1String(kDriveFolder.file)) return s.driveFolder;
    if (key == QLatin1String(kCredentials.file)) return s.credentialsFile;
    if (key == QLatin1String(kDriveApiRoot.file)) return s.driveApiRoot;
    if (key == QLatin1String(kUpdateKey.file)) return s.updatePublicKey;
    return s.driveTokenUri;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

QString Settings::defaultPath() {
    // A non-empty VELMORA_SETTINGS wins; one that is set but empty falls back to the user's config
    // location.
    const QString env = qEnvironmentVariable("VELMORA_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/velmora/settings.conf");
}

Settings Settings::load(const QString &path) {
    Settings s;
    QFile file(path);
    // A missing file is no problem: the defaults stay, and the environment pass still runs.
    if (file.exists()) {
        // Read first, judged after: the lines count only if the file may be trusted.
        QList<std::pair<QString, QString>> lines;
        bool readable = file.open(QIODevice::ReadOnly | QIODevice::Text);
        if (readable) {
            QTextStream in(&file);
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                // Blank lines and '#' lines are skipped. The split is at the first '=', so
                // "db_password=a=b" gives the value "a=b"; a line with no '=' or one starting with
                // '=' has no key and is dropped.
                if (line.isEmpty() || line.startsWith(u'#'))
                    continue;
                const qsizetype eq = line.indexOf(u'=');
                if (eq <= 0)
                    continue;
                lines.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
            }
        }
        const QFileInfo info(path);
        const QFile::Permissions mode = info.permissions();
        bool holdsPassword = false;
        // Any line with the password key counts, even one with an empty value.
        for (const auto &[key, value] : lines)
            holdsPassword = holdsPassword || key == QLatin1String(kPassword.file);
        // The checks run in order and the first one that holds gives the message. Any problem
        // discards every line from the file, not only the password.
        if (!readable)
            s.fileProblem = QStringLiteral("The settings file %1 cannot be read.").arg(path);
        else if (info.ownerId() != ::getuid())
            s.fileProblem = QStringLiteral("The settings file %1 belongs to another user; it was not used.").arg(path);
        else if (mode & (QFile::WriteGroup | QFile::WriteOther))
            s.fileProblem = QStringLiteral("The settings file %1 can be changed by other users; it was not used "
                                           "(chmod 600 it).").arg(path);
        else if (holdsPassword && (mode & (QFile::ReadGroup | QFile::ReadOther)))
            s.fileProblem = QStringLiteral("The settings file %1 holds the database password and can be read by "
                                           "other users; it was not used (chmod 600 it).").arg(path);
        if (!s.fileProblem.isEmpty()) {
            qWarning("velmora: %s", qPrintable(s.fileProblem));
        } else {
            for (const auto &[key, value] : lines)
                assign(s, key, value);
        }
    }
    // This pass runs even when the file was rejected, and it runs after the file, so the
    // environment overrides it. A variable that is set but empty assigns an empty string, except
    // for the port, which then fails toInt and stays.
    for (const Key &k : kAll) {
        if (qEnvironmentVariableIsSet(k.env))
            assign(s, QLatin1String(k.file), qEnvironmentVariable(k.env));
    }
    return s;
}

bool Settings::save(const QString &path, QString *error) const {
    // If the folder cannot be made, the open below fails and reports its error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    // Owner-only permissions are set before any text is written; they are set again on the final
    // path once commit has replaced it.
    file.setPermissions(kOwnerOnly);
    QTextStream out(&file);
    out << "# Velmora settings. Keep this file readable by its owner only.\n";
    // Every key is written, empty ones and the password included, so a saved file always holds the
    // password key and load will then insist that others cannot read it.
    for (const Key &k : kAll)
        out << k.file << '=' << valueOf(*this, k) << '\n';
    out.flush();
    // QSaveFile replaces the target only on a successful commit, so a failed write leaves the
    // earlier file as it was.
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    QFile::setPermissions(path, kOwnerOnly);
    return true;
}

// A looser reader than load: it makes no ownership or permission checks, reads each line as UTF-8,
// and trims only the whole line. A later duplicate key overwrites an earlier one.
QHash<QString, QString> Settings::readAssignments(const QString &path) {
    QHash<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !line.startsWith(u'#'))
            out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

// Lookups use the environment names (VELMORA_...), not the file keys. Settings missing from the
// hash keep their defaults, and only the database part is returned.
DbSettings Settings::dbFromAssignments(const QHash<QString, QString> &assignments) {
    Settings s;
    for (const Key &k : kAll) {
        auto it = assignments.constFind(QLatin1String(k.env));
        if (it != assignments.cend())
            assign(s, QLatin1String(k.file), it.value());
    }
    return s.db;
}

const Settings &Settings::current() {
    auto &slot = currentSlot();
    // Only the first call reads the file. Later calls return the same copy until setCurrent
    // replaces it.
    if (!slot)
        slot = load();
    return *slot;
}

void Settings::setCurrent(const Settings &settings) { currentSlot() = settings; }

} // namespace velmora
