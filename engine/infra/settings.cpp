/*
 * Builds the installation settings from a file of key=value lines, then lets environment variables
 * override them. The table kAll ties each file key and environment variable to a member of
 * Settings or DbSettings. assign writes a text into a member and valueOf reads it back as text.
 * load refuses the whole file when its owner or mode fails a check, while save writes every entry
 * in table order with owner-only mode. A process-wide slot holds the settings current() hands out,
 * loaded on first use unless setCurrent filled it first.
 */
#include "engine/infra/settings.h"

#include "engine/infra/update_statement.h"
#include "engine/logs/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QtGlobal>
#include <optional>
#include <unistd.h>
#include <variant>

namespace velmora {

namespace {

// A setting's place in Settings: a text, a database text or the port.
using Member = std::variant<QString Settings::*, QString DbSettings::*, int DbSettings::*>;

// One line per setting: its key in the file, its environment variable and its
// member. The file is written in this order.
struct Key {
    const char *file;
    const char *env;
    Member member;
};

// Its presence in the file, even with an empty value, is what makes group or other read bits
// refuse the file.
constexpr const char *kPasswordKey = "db_password";
// Once a setting: whoever can write a desk account's settings or environment
// must not choose the key its updates are checked with.
constexpr const char *kUpdateKeyFile = "update_public_key";
constexpr const char *kUpdateKeyEnv = "VELMORA_UPDATE_PUBLIC_KEY";

// The static flag means only the first call logs, whether the file or the environment triggers it.
void warnOfIgnoredUpdateKey(const QString &where) {
    static bool told = false;
    if (told)
        return;
    told = true;
    qCWarning(logs::settings, "%s sets an update key; it is ignored: a replacement update key is read only from %s",
              qPrintable(where), qPrintable(update::kSystemKeyFile));
}

// The update key has no entry here, so a line or variable naming it finds no member and changes
// nothing.
const Key kAll[] = {
    {"db_host", "VELMORA_DB_HOST", &DbSettings::host},
    {"db_port", "VELMORA_DB_PORT", &DbSettings::port},
    {"db_user", "VELMORA_DB_USER", &DbSettings::user},
    {kPasswordKey, "VELMORA_DB_PASSWORD", &DbSettings::password},
    {"db_name", "VELMORA_DB_NAME", &DbSettings::database},
    {"db_ca", "VELMORA_DB_CA", &DbSettings::caFile},
    {"connectivity_host", "VELMORA_CONNECTIVITY_HOST", &Settings::connectivityHost},
    {"drive_folder", "VELMORA_DRIVE_FOLDER", &Settings::driveFolder},
    {"drive_credentials", "VELMORA_DRIVE_CREDENTIALS", &Settings::credentialsFile},
    {"drive_api_root", "VELMORA_DRIVE_API_ROOT", &Settings::driveApiRoot},
    {"drive_token_uri", "VELMORA_DRIVE_TOKEN_URI", &Settings::driveTokenUri},
};

// Merges the lambdas so std::visit picks one by the member pointer's type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Stays empty until current() loads it or setCurrent() fills it.
std::optional<Settings> &currentSlot() {
    static std::optional<Settings> slot;
    return slot;
}

// Sets the key's member; a port that is not a number from 1 to 65535 is ignored.
void assign(Settings &s, const Key &k, const QString &value) {
    std::visit(Overloaded{[&](QString Settings::*m) { s.*m = value; }, [&](QString DbSettings::*m) { s.db.*m = value; },
                          [&](int DbSettings::*m) {
                              // For example "8080" sets the port to 8080, while "0", "70000" or
                              // "abc" leave the previous value (3306 or the file's).
                              bool ok = false;
                              const int p = value.toInt(&ok);
                              if (ok && p > 0 && p < 65536)
                                  s.db.*m = p;
                          }},
               k.member);
}

// A line of the file: its key, when the key is known, sets its member.
void assign(Settings &s, const QString &key, const QString &value) {
    // An unknown key is ignored without a warning.
    for (const Key &k : kAll) {
        if (key == QLatin1String(k.file)) {
            assign(s, k, value);
            return;
        }
    }
}

// The inverse of assign for save: the port comes back as decimal text.
QString valueOf(const Settings &s, const Key &k) {
    return std::visit(Overloaded{[&](QString Settings::*m) { return s.*m; },
                                 [&](QString DbSettings::*m) { return s.db.*m; },
                                 [&](int DbSettings::*m) { return QString::number(s.db.*m); }},
                      k.member);
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

QString Settings::defaultPath() {
    // A variable set to an empty text counts as unset.
    QString env = qEnvironmentVariable("VELMORA_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/velmora/settings.conf");
}

Settings Settings::load(const QString &path) {
    Settings s;
    QFile file(path);
    if (file.exists()) {
        // Read first, judged after: the lines count only if the file may be trusted.
        QList<std::pair<QString, QString>> lines;
        // A failed open leaves `lines` empty and is reported below as unreadable.
        bool readable = file.open(QIODevice::ReadOnly | QIODevice::Text);
        if (readable) {
            QTextStream in(&file);
            while (!in.atEnd()) {
                // Only the first '=' splits, so "db_ca = /a=b" gives the key "db_ca" and the value
                // "/a=b"; a line starting with '=' has no key and is skipped.
                const QString line = in.readLine().trimmed();
                if (line.isEmpty() || line.startsWith(u'#'))
                    continue;
                const qsizetype eq = line.indexOf(u'=');
                if (eq <= 0)
                    continue;
                lines.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
            }
        }
        const QFileInfo info(path);
        // The checks run in order and the first that fails is the only problem recorded: readable,
        // then owned by this user, then not writable by group or others, then not readable by them
        // when it holds the password.
        const QFile::Permissions mode = info.permissions();
        bool holdsPassword = false;
        for (const auto &[key, value] : lines)
            holdsPassword = holdsPassword || key == QLatin1String(kPasswordKey);
        if (!readable)
            s.fileProblem = QStringLiteral("The settings file %1 cannot be read.").arg(path);
        else if (info.ownerId() != ::getuid())
            s.fileProblem = QStringLiteral("The settings file %1 belongs to another user; it was not used.").arg(path);
        else if (mode & (QFile::WriteGroup | QFile::WriteOther))
            s.fileProblem = QStringLiteral("The settings file %1 can be changed by other users; it was not used "
                                           "(chmod 600 it).")
                                .arg(path);
        else if (holdsPassword && (mode & (QFile::ReadGroup | QFile::ReadOther)))
            s.fileProblem = QStringLiteral("The settings file %1 holds the database password and can be read by "
                                           "other users; it was not used (chmod 600 it).")
                                .arg(path);
        // A refused file applies none of its lines, but the environment below still applies.
        if (!s.fileProblem.isEmpty()) {
            qCWarning(logs::settings, "%s", qPrintable(s.fileProblem));
        } else {
            for (const auto &[key, value] : lines) {
                if (key == QLatin1String(kUpdateKeyFile))
                    warnOfIgnoredUpdateKey(QStringLiteral("The settings file %1").arg(path));
                assign(s, key, value);
            }
        }
    }
    // The environment is read whether or not the file existed or was refused.
    if (qEnvironmentVariableIsSet(kUpdateKeyEnv))
        warnOfIgnoredUpdateKey(QLatin1String(kUpdateKeyEnv));
    for (const Key &k : kAll) {
        if (qEnvironmentVariableIsSet(k.env))
            assign(s, k, qEnvironmentVariable(k.env));
    }
    return s;
}

bool Settings::save(const QString &path, QString *error) const {
    // Creates the missing parent directories; a failure here surfaces when the open fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Applied to the file being written before any text goes into it.
    file.setPermissions(kOwnerOnly);
    QTextStream out(&file);
    out << "# Velmora settings. Keep this file readable by its owner only.\n";
    // Every key is written, empty ones and the password included.
    for (const Key &k : kAll)
        out << k.file << '=' << valueOf(*this, k) << '\n';
    out.flush();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Set again on the final path once the rename has happened.
    QFile::setPermissions(path, kOwnerOnly);
    return true;
}

// Has no permission checks. A missing file gives an empty hash, and a later duplicate key replaces
// an earlier one.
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

DbSettings Settings::dbFromAssignments(const QHash<QString, QString> &assignments) {
    Settings s;
    for (const Key &k : kAll) {
        // Looks each key up by its environment variable's name; members outside DbSettings are set
        // on `s` too but not returned.
        auto it = assignments.constFind(QLatin1String(k.env));
        if (it != assignments.cend())
            assign(s, k, it.value());
    }
    return s.db;
}

const Settings &Settings::current() {
    auto &slot = currentSlot();
    // The first call reads the default path. The returned reference stays the slot's, so a later
    // setCurrent() changes what it shows.
    if (!slot)
        slot = load();
    return *slot;
}

void Settings::setCurrent(const Settings &settings) { currentSlot() = settings; }

} // namespace velmora
