#pragma once

#include <QHash>
#include <QString>

namespace velmora {

// Installation settings. They come from the settings file (readable only by its
// owner), with environment variables over it; never from the preferences store.
struct DbSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user;
    QString password; // never logged or shown
    QString database = QStringLiteral("velmoradb");
    QString caFile;
};

struct Settings {
    DbSettings db;
    QString connectivityHost = QStringLiteral("www.google.com");
    QString driveFolder;
    QString credentialsFile;
    // Where the drive client sends its calls; empty: the service's own addresses
    // (the API root of the service, the token address named in the credentials).
    QString driveApiRoot;
    QString driveTokenUri;
    // Why the settings file was not used (it names the file); empty when it was
    // used or there is none.
    QString fileProblem;

    // The settings file: $VELMORA_SETTINGS, else <config dir>/velmora/settings.conf.
    static QString defaultPath();
    // Reads `path` (missing is fine) and then the environment. The file is used
    // only when it belongs to this user and neither group nor others may write
    // it, nor read it when it holds the password; otherwise it is refused as a
    // whole, `fileProblem` says why and a warning names the file. An update key
    // in the file or the environment is ignored (the update key is root's to
    // change, not the desk account's) and said so once in the log.
    static Settings load(const QString &path = defaultPath());
    // Writes the file with mode 0600. Returns false with `error` set on failure.
    bool save(const QString &path, QString *error = nullptr) const;

    // A file of KEY=VALUE lines under the environment variables' names, as the
    // local database script writes it; and the database settings such lines give.
    static QHash<QString, QString> readAssignments(const QString &path);
    static DbSettings dbFromAssignments(const QHash<QString, QString> &assignments);

    // The settings the program uses; loaded at first use.
    static const Settings &current();
    static void setCurrent(const Settings &settings);
};

} // namespace velmora
