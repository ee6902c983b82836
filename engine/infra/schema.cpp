/*
 * Finds where the selected database's schema stands and brings it to the version this build was
 * made for, over a TLS connection opened for schema changes. upgrade() takes the named upgrade
 * lock through UpgradeLock and reads the standing from information_schema. It then either runs the
 * compiled-in fresh schema into an empty database, or runs each missing step from steps() through
 * runScript and records each step's version only after that step succeeds. Before the last version
 * is recorded, indexTablesDisagreement recounts each department's index tables against its
 * patients. Scripts hold several statements, so the connection must allow multiple statements, as
 * the one from AdminConnection::open does.
 */
#include "engine/infra/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>

#include <mysql.h>

#ifndef VELMORA_SCHEMA_VERSION
#error "VELMORA_SCHEMA_VERSION comes from the build (the last step of db/upgrades/)"
#endif

namespace velmora::schema {

namespace {

// Reads a compiled-in resource whole; one that cannot be opened ends the process with qFatal, so
// no caller ever handles a missing schema or step file.
QByteArray resource(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("the build lacks the resource %s", qPrintable(path));
    return f.readAll();
}

// The server's reason; for the refusal that binary logging brings to an
// account without SUPER, also what to do about it.
QString connectorError(MYSQL *m) {
    QString reason = QString::fromUtf8(mysql_error(m));
    // Every other error number gives the server's text unchanged; only 1419 has the advice
    // appended after it.
    if (mysql_errno(m) != 1419) // ER_BINLOG_CREATE_ROUTINE_NEED_SUPER
        return reason;
    return QStringLiteral("%1 (error 1419: the server keeps a binary log, as every replicated server and every "
                          "cluster node does, and then makes triggers for an account without SUPER only while "
                          "log_bin_trust_function_creators is 1: set it on the server, or upgrade with an account "
                          "that has SUPER)")
        .arg(reason);
}

// The first column of the first row of `sql`, or nullopt for no row; `error`
// is set when the statement fails.
std::optional<QString> firstValue(MYSQL *m, const QByteArray &sql, QString *error) {
    if (mysql_real_query(m, sql.constData(), (unsigned long)sql.size())) {
        *error = connectorError(m);
        return std::nullopt;
    }
    // A null result also comes from a statement that returns no result set and raises no error;
    // error is then set to the connector's empty text, which standing() reads as a missing row
    // rather than a failure.
    MYSQL_RES *res = mysql_store_result(m);
    if (!res) {
        *error = connectorError(m);
        return std::nullopt;
    }
    std::optional<QString> value;
    // No row and a SQL NULL in the first column both give nullopt.
    if (MYSQL_ROW row = mysql_fetch_row(res); row && row[0])
        value = QString::fromUtf8(row[0]);
    mysql_free_result(res);
    return value;
}

// The upgrade lock, taken at the start and let go at the end (the server lets
// it go too when the connection ends, whatever way the tool ends).
class UpgradeLock {
public:
    explicit UpgradeLock(MYSQL *m) : _m(m) {}
    // Releases only when take() got the lock, so a refused or unsupported take never issues
    // RELEASE_LOCK; the outcome of the release itself is not looked at.
    ~UpgradeLock() {
        if (_held)
            runScript(_m, QByteArray("DO RELEASE_LOCK(") + kUpgradeLock + ")");
    }
    // Not copyable, so the lock is released at most once.
    UpgradeLock(const UpgradeLock &) = delete;
    UpgradeLock &operator=(const UpgradeLock &) = delete;

    // Empty when the lock is held, or when the server takes no named locks
    // (`unsupported` is then set); else why the upgrade must not start.
    QString take(bool *unsupported) {
        *unsupported = false;
        QString error;
        // A timeout of 0 makes GET_LOCK answer at once, 1 when taken and 0 when another connection
        // holds it, rather than waiting.
        const std::optional<QString> got =
            firstValue(_m, QByteArray("SELECT GET_LOCK(") + kUpgradeLock + ", 0)", &error);
        if (!got && mysql_errno(_m) == 1235) { // ER_NOT_SUPPORTED_YET: a cluster node
            *unsupported = true;
            return QString();
        }
        // An empty error here means the query ran but gave no row or a NULL, which is reported as
        // no answer.
        if (!got)
            return QStringLiteral("Taking the upgrade lock failed: %1")
                .arg(error.isEmpty() ? QStringLiteral("no answer") : error);
        if (*got != QLatin1String("1"))
            // The lock also stays taken while the server ends the last
            // statement of an upgrade that was stopped (its connection is
            // gone, its statement not yet).
            return QStringLiteral("Another upgrade of this database is running (another velmora-tool, or "
                                  "scripts/localdb), or an earlier upgrade that was stopped may still be ending on "
                                  "the server: wait for it to end, and try again shortly.");
        _held = true;
        return QString();
    }

private:
    MYSQL *_m;
    // Set only after GET_LOCK answered 1.
    bool _held = false;
};

// One department's patients and the index tables that its patients give rows.
struct IndexTables {
    const char *department;
    const char *patients;
    const char *branches;
    const char *trigrams;
    const char *shortPieces;
};
// The departments that indexTablesDisagreement checks, in this order; the table names are pasted
// into the SQL as they stand.
constexpr IndexTables kIndexTables[] = {
    {"dental", "patientinfo", "patientBranches", "patientTrigrams", "patientShortPieces"},
    {"optical", "opticalPatientInfo", "opticalPatientBranches", "opticalPatientTrigrams", "opticalPatientShortPieces"},
};

// Six numbers: what the branch, three-character and short-piece tables hold,
// and what the patients give each (every piece once under the tables' key).
QByteArray indexCounts(const IndexTables &t) {
    // Builds one statement that answers with six comma-joined counts: the rows of the branch,
    // trigram and short-piece tables, then what the patients give each. n numbers positions 1 to
    // 2001; a branch yields one piece per '/'-separated part, cut to 255 characters, and a name
    // yields one piece per 3-character window and one per 1- and 2-character window. Each pair of
    // piece and PatientID counts once under a case-insensitive no-pad collation: the name Anna
    // gives the trigrams Ann and nna (2) and the short pieces A, n, An, nn and na (5), with A and
    // a counting as one.
    return QStringLiteral(
               "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2001) "
               "SELECT CONCAT_WS(',', (SELECT COUNT(*) FROM %2), (SELECT COUNT(*) FROM %3), (SELECT COUNT(*) FROM %4),"
               " (SELECT COUNT(*) FROM (SELECT DISTINCT LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(p.branch, '/', n.i), '/', "
               "-1), 255) COLLATE utf8mb4_general_nopad_ci AS piece, p.PatientID FROM %1 AS p JOIN n"
               " ON n.i <= CHAR_LENGTH(p.branch) - CHAR_LENGTH(REPLACE(p.branch, '/', '')) + 1) AS b),"
               " (SELECT COUNT(*) FROM (SELECT DISTINCT SUBSTRING(p.name, n.i, 3) COLLATE utf8mb4_general_nopad_ci "
               "AS piece, p.PatientID FROM %1 AS p JOIN n ON n.i <= CHAR_LENGTH(p.name) - 2) AS t),"
               " (SELECT COUNT(*) FROM (SELECT DISTINCT SUBSTRING(p.name, n.i, w.k) COLLATE "
               "utf8mb4_general_nopad_ci AS piece, p.PatientID FROM %1 AS p JOIN n ON n.i <= CHAR_LENGTH(p.name)"
               " JOIN (SELECT 1 AS k UNION ALL SELECT 2) AS w ON n.i + w.k - 1 <= CHAR_LENGTH(p.name)) AS s))")
        .arg(QLatin1String(t.patients), QLatin1String(t.branches), QLatin1String(t.trigrams),
             QLatin1String(t.shortPieces))
        .toUtf8();
}

} // namespace

QString recordVersion(MYSQL *m, int version) {
    // Upserts the single row with id 1; GREATEST keeps a higher stored value, so recording 5 over
    // a stored 7 leaves 7, and over a stored 4 stores 5.
    return runScript(m, "INSERT INTO schemaVersion (id, version) VALUES (1, " + QByteArray::number(version) +
                            ") ON DUPLICATE KEY UPDATE version = GREATEST(version, VALUES(version))");
}

// Returns at the first department whose counts cannot be read, with an empty result and error set,
// so callers must check error before taking an empty result as agreement.
QString indexTablesDisagreement(MYSQL *m, QString *error) {
    QStringList found;
    for (const IndexTables &t : kIndexTables) {
        error->clear();
        const std::optional<QString> counts = firstValue(m, indexCounts(t), error);
        const QStringList n = counts ? counts->split(u',') : QStringList();
        // No row, or anything other than six comma-separated counts, is a failure; firstValue's
        // own message is kept when it gave one.
        if (n.size() != 6) {
            if (error->isEmpty())
                *error = QStringLiteral("no counts of the %1 index tables").arg(QLatin1String(t.department));
            return QString();
        }
        const char *tables[] = {t.branches, t.trigrams, t.shortPieces};
        QStringList off;
        // Stored count i is compared with the patients' count i + 3: the counts 10,40,55,10,41,55
        // report only the trigram table, with 40 rows against 41.
        for (int i = 0; i < 3; ++i)
            if (n[i] != n[i + 3])
                off << QStringLiteral("%1 holds %2 rows, the patients give it %3")
                           .arg(QLatin1String(tables[i]), n[i], n[i + 3]);
        if (!off.isEmpty())
            found << QStringLiteral("of the %1 patients: %2")
                         .arg(QLatin1String(t.department), off.join(QStringLiteral(", ")));
    }
    // Cleared so that a full pass leaves error empty.
    error->clear();
    return found.join(QStringLiteral("; "));
}

int builtVersion() { return VELMORA_SCHEMA_VERSION; }

const std::vector<Step> &steps() {
    // Built once, on the first call, from the upgrades directory compiled in as resources;
    // QDir::Name sorting orders the files by their three-digit prefix.
    static const std::vector<Step> all = [] {
        std::vector<Step> out;
        const QRegularExpression pattern(QStringLiteral("^(\\d{3})_[a-z0-9_]+\\.sql$"));
        QDir dir(QStringLiteral(":/db/upgrades"));
        for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch match = pattern.match(file);
            // Files that are not named as three digits, an underscore, a lowercase name and .sql
            // are skipped without a word.
            if (!match.hasMatch())
                continue;
            out.push_back(
                {match.captured(1).toInt(), QFileInfo(file).completeBaseName(), resource(dir.filePath(file))});
        }
        // The build checked the numbers; a library built otherwise stops here.
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].version != int(i) + 2)
                qFatal("upgrade step %s is out of sequence", qPrintable(out[i].name));
        // The step at index i had to be version i + 2, so the steps run 2, 3, 4 with no gap. With
        // no steps the build must be version 1; otherwise the last step's number must equal it, so
        // files 002 to 006 need version 6.
        if (out.empty() ? builtVersion() != 1 : out.back().version != builtVersion())
            qFatal("the upgrade steps end at another version than the build's");
        return out;
    }();
    return all;
}

QByteArray freshSchema() { return resource(QStringLiteral(":/db/schema.sql")); }

std::optional<Standing> standing(MYSQL *m, QString *error) {
    // Table names compare byte for byte, as the server keeps them on Linux; a
    // server with lower_case_table_names=1 keeps schemaVersion as schemaversion.
    const QByteArray counts = "SELECT CONCAT_WS(',', COUNT(*),"
                              " COALESCE(SUM(BINARY TABLE_NAME = IF(@@lower_case_table_names = 1,"
                              " 'schemaversion', 'schemaVersion')), 0),"
                              " COALESCE(SUM(BINARY TABLE_NAME IN ('app_versions', 'users', 'patientinfo')), 0))"
                              " FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()";
    const std::optional<QString> found = firstValue(m, counts, error);
    if (!found)
        return std::nullopt;
    const QStringList n = found->split(u',');
    if (n.size() != 3) {
        *error = QStringLiteral("no database is selected");
        return std::nullopt;
    }
    // No table at all is Empty, whatever the other counts say.
    if (n[0].toInt() == 0)
        return Standing{Standing::Kind::Empty, 0};
    // A schemaVersion table decides the standing, whatever other tables are there.
    if (n[1].toInt() == 1) {
        // Cleared first so that only an error set by this read counts as a failure; nullopt with
        // an empty error means the row is missing.
        error->clear();
        const std::optional<QString> version = firstValue(m, "SELECT version FROM schemaVersion WHERE id = 1", error);
        if (!version && !error->isEmpty())
            return std::nullopt;
        if (!version)
            return Standing{Standing::Kind::NoVersionRow, 0};
        return Standing{Standing::Kind::Versioned, version->toInt()};
    }
    // All three of app_versions, users and patientinfo, without schemaVersion, is taken as version
    // 1; fewer than three is Foreign.
    if (n[2].toInt() == 3)
        return Standing{Standing::Kind::BeforeVersions, 1};
    return Standing{Standing::Kind::Foreign, 0};
}

// Each result set is stored and freed so that the next result can be fetched; a null result is a
// failure only when the statement should have returned columns. mysql_next_result gives 0 for
// another result, -1 when none is left, and a positive value when a later statement failed.
QString runScript(MYSQL *m, const QByteArray &sql) {
    if (mysql_real_query(m, sql.constData(), (unsigned long)sql.size()))
        return connectorError(m);
    for (;;) {
        if (MYSQL_RES *res = mysql_store_result(m))
            mysql_free_result(res);
        else if (mysql_field_count(m) != 0)
            return connectorError(m);
        const int next = mysql_next_result(m);
        if (next > 0)
            return connectorError(m);
        if (next < 0)
            return QString();
    }
}

UpgradeResult upgrade(MYSQL *m, const std::function<void(const QString &)> &report) {
    auto say = [&](const QString &line) {
        if (report)
            report(line);
    };
    UpgradeResult result;
    // Lives until upgrade returns, so every path out, failures included, releases the lock through
    // its destructor.
    UpgradeLock lock(m);
    bool unlocked = false;
    if (const QString refused = lock.take(&unlocked); !refused.isEmpty()) {
        result.error = refused;
        return result;
    }
    // Without named locks the upgrade goes on, with only a warning.
    if (unlocked)
        say(QStringLiteral("This server takes no named locks (a cluster node): make sure that no other upgrade of "
                           "this database runs meanwhile."));
    QString error;
    // Read only once the lock is held, so another upgrade cannot change the version between this
    // look and the steps.
    const std::optional<Standing> now = standing(m, &error);
    if (!now) {
        result.error = QStringLiteral("Reading the schema version failed: %1").arg(error);
        return result;
    }
    const int built = builtVersion();
    switch (now->kind) {
    // The fresh schema is already builtVersion, so no step runs; from stays 0.
    case Standing::Kind::Empty:
        say(QStringLiteral("The database is empty: making schema version %1.").arg(built));
        // A failure can leave tables behind, after which standing() no longer sees an empty
        // database; this is why the message advises dropping them.
        if (const QString failed = runScript(m, freshSchema()); !failed.isEmpty()) {
            result.error = QStringLiteral("Making the schema failed: %1. Drop the tables it made and run the "
                                          "upgrade again.")
                               .arg(failed);
            return result;
        }
        result.ok = true;
        result.to = built;
        return result;
    case Standing::Kind::NoVersionRow:
        result.error = QStringLiteral("The database has a schemaVersion table but no version in it: its schema "
                                      "was not made to the end. If it holds no data, drop its tables and run the "
                                      "upgrade again.");
        return result;
    case Standing::Kind::Foreign:
        result.error = QStringLiteral("The database holds tables, but not this program's (no app_versions, users "
                                      "and patientinfo): choose the program's database in the settings.");
        return result;
    case Standing::Kind::BeforeVersions:
    case Standing::Kind::Versioned: break;
    }

    // to advances only after a step's version is recorded, so on any failure it names the version
    // the database actually holds.
    result.from = result.to = now->version;
    if (now->version > built) {
        result.error = QStringLiteral("The database has schema version %1, newer than version %2, the last this "
                                      "program knows. Upgrade it with the velmora-tool of the program version "
                                      "made for it.")
                           .arg(now->version)
                           .arg(built);
        return result;
    }
    if (now->version == built) {
        say(QStringLiteral("The database has schema version %1: nothing to do.").arg(built));
        result.ok = true;
        return result;
    }
    say(QStringLiteral("The database has schema version %1%2; upgrading it to version %3.")
            .arg(now->version)
            .arg(now->kind == Standing::Kind::BeforeVersions ? QStringLiteral(" (made before versions were kept)")
                                                             : QString())
            .arg(built));
    // Steps at or below the current version are skipped: from version 3, with steps 2 to 6, steps
    // 4, 5 and 6 run.
    for (const Step &step : steps()) {
        if (step.version <= result.to)
            continue;
        say(QStringLiteral("  step %1").arg(step.name));
        QString failed = runScript(m, step.sql);
        // Only the last step is checked, and only when its SQL succeeded; a count that fails sets
        // failed and ends in the step-failure message below.
        if (failed.isEmpty() && step.version == built) {
            // Desks may have written patients all along: the list must still
            // find every one of them before the version lets them sign in.
            const QString disagreement = indexTablesDisagreement(m, &failed);
            if (failed.isEmpty() && !disagreement.isEmpty()) {
                result.error =
                    QStringLiteral("The patient list's index tables do not agree with the patients (%1), so version "
                                   "%2 is not recorded and the database stays at version %3. They are not left "
                                   "so by an upgrade: restore the copy made before it, or mend the tables, and run "
                                   "the upgrade again.")
                        .arg(disagreement)
                        .arg(built)
                        .arg(result.to);
                return result;
            }
        }
        // A step counts as done only once its version is recorded.
        if (failed.isEmpty())
            failed = recordVersion(m, step.version);
        if (!failed.isEmpty()) {
            result.error = QStringLiteral("Step %1 failed: %2. The database stays at version %3; once the cause "
                                          "is dealt with, run the upgrade again.")
                               .arg(step.name, failed)
                               .arg(result.to);
            return result;
        }
        result.to = step.version;
    }
    result.ok = true;
    return result;
}

std::unique_ptr<AdminConnection> AdminConnection::open(const DbSettings &settings, QString *error) {
    static std::once_flag once;
    // The client library is initialised once per process, before the first mysql_init, even when
    // several threads open connections.
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
    if (settings.caFile.isEmpty() || !QFileInfo(settings.caFile).isReadable()) {
        *error = settings.caFile.isEmpty()
                     ? QStringLiteral("no certificate authority file is set for the database server (db_ca)")
                     : QStringLiteral("the certificate authority file %1 cannot be read").arg(settings.caFile);
        return nullptr;
    }
    MYSQL *m = mysql_init(nullptr);
    if (!m) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    // Owned at once, so each failing return below closes the handle through the destructor.
    std::unique_ptr<AdminConnection> connection(new AdminConnection(m));
    my_bool on = 1;
    unsigned int protocol = MYSQL_PROTOCOL_TCP;
    unsigned int connectTimeout = 10;
    const QByteArray ca = QFile::encodeName(settings.caFile);
    // Every option must be taken, or the connection would be weaker than asked.
    struct Option {
        mysql_option option;
        const void *value;
    };
    const Option options[] = {
        {MYSQL_OPT_PROTOCOL, &protocol},
        {MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout},
        {MYSQL_SET_CHARSET_NAME, "utf8mb4"},
        {MYSQL_OPT_SSL_ENFORCE, &on},
        {MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on},
        {MYSQL_OPT_SSL_CA, ca.constData()},
        {MARIADB_OPT_RESTRICTED_AUTH, "mysql_native_password,caching_sha2_password"},
    };
    for (const Option &o : options) {
        if (mysql_optionsv(m, o.option, o.value) != 0) {
            *error = QStringLiteral("the database connector refused a connection option");
            return nullptr;
        }
    }
    const QByteArray host = settings.host.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray database = settings.database.toUtf8();
    // CLIENT_MULTI_STATEMENTS lets runScript send a whole file in one call.
    if (!mysql_real_connect(m, host.constData(), user.constData(), password.constData(), database.constData(),
                            unsigned(settings.port), nullptr, CLIENT_MULTI_STATEMENTS)) {
        *error = connectorError(m);
        return nullptr;
    }
    // A null cipher means the session runs without TLS, and the connection is then refused.
    if (!mysql_get_ssl_cipher(m)) {
        *error = QStringLiteral("the database server did not offer TLS");
        return nullptr;
    }
    return connection;
}

// open() constructs an AdminConnection only after mysql_init succeeded, so _m is never null here.
AdminConnection::~AdminConnection() { mysql_close(_m); }

// With built version 6: nullopt asks for a check, 5 asks an administrator to upgrade, 7 asks for
// the matching program, and 6 gives an empty result.
QString signInRefusal(std::optional<int> found) {
    const int built = builtVersion();
    if (!found)
        return QStringLiteral("The database has no schema version recorded. An administrator must check it with "
                              "\"velmora-tool upgrade-database\".");
    if (*found < built)
        return QStringLiteral("The database has schema version %1; this program needs version %2. An administrator "
                              "must upgrade it with \"velmora-tool upgrade-database\".")
            .arg(*found)
            .arg(built);
    if (*found > built)
        return QStringLiteral("The database has schema version %1, newer than version %2 that this program was "
                              "built for. Install the program version made for it.")
            .arg(*found)
            .arg(built);
    return QString();
}

} // namespace velmora::schema
