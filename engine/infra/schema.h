#pragma once

#include "engine/infra/settings.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct st_mysql;

namespace velmora::schema {

// The schema version this build was made for: the number of the last step in
// db/upgrades/. The program signs in only to a database of this version.
int builtVersion();

// One upgrade step: its SQL takes a database from `version` - 1 to `version`.
struct Step {
    int version = 0;
    QString name; // the file's name without ".sql", e.g. "006_patient_list_index_tables"
    QByteArray sql;
};
// The steps compiled in, versions 2 to builtVersion() in order.
const std::vector<Step> &steps();
// db/schema.sql as compiled in: the whole schema of builtVersion(), for an empty database.
QByteArray freshSchema();

// Where the selected database stands.
struct Standing {
    enum class Kind {
        Empty,          // no tables: schema.sql makes it
        Versioned,      // its schemaVersion row says `version`
        BeforeVersions, // made before versions were kept: version 1
        NoVersionRow,   // a schemaVersion table without its row (a load that stopped half-way)
        Foreign,        // tables, but not this program's
    };
    Kind kind = Kind::Empty;
    int version = 0;
};
// Fails with `error` set when the server does not answer.
std::optional<Standing> standing(st_mysql *m, QString *error);

// Runs every statement of `sql` (a whole file) on a connection opened with
// multiple statements; stops at the first failure and returns its text.
QString runScript(st_mysql *m, const QByteArray &sql);

// Records `version` as the database's schema version, unless a higher one is
// stored already: a version never goes down. Returns the failure's text.
QString recordVersion(st_mysql *m, int version);

// The SQL expression naming the lock that an upgrade of the selected database
// holds from its first look to its end (GET_LOCK).
inline constexpr const char *kUpgradeLock = "LEFT(CONCAT('velmora-schema-upgrade:', DATABASE()), 64)";

// Empty when each department's index tables of the patient list hold exactly
// the rows that its patients give them (one count per table); else which
// tables disagree and by how much. `error` is set when a count fails.
QString indexTablesDisagreement(st_mysql *m, QString *error);

struct UpgradeResult {
    bool ok = false;
    int from = 0; // the version found (0: an empty database)
    int to = 0;   // the version it has now
    QString error;
};
// Brings the selected database to builtVersion(): schema.sql into an empty
// one, else each missing step in order, each followed by its version; the
// last version is recorded only when the patient list's index tables agree
// with the patients. Holds the upgrade lock throughout, and refuses to start
// while another upgrade holds it. Refuses a database newer than this build,
// one without a version row and one that is not this program's. `report`
// hears one line per thing done.
UpgradeResult upgrade(st_mysql *m, const std::function<void(const QString &)> &report = {});

// A connection for schema changes, in the account of `settings`: TLS with the
// server's certificate and host name checked against the configured
// certificate authority, as the program's own connections, and multiple
// statements per call.
class AdminConnection {
public:
    static std::unique_ptr<AdminConnection> open(const DbSettings &settings, QString *error);
    ~AdminConnection();
    AdminConnection(const AdminConnection &) = delete;
    AdminConnection &operator=(const AdminConnection &) = delete;
    st_mysql *handle() const { return _m; }

private:
    explicit AdminConnection(st_mysql *m) : _m(m) {}
    st_mysql *_m;
};

// What sign-in says about a database whose schema version is `found`
// (nullopt: no version row) when it is not builtVersion(); empty when it is.
QString signInRefusal(std::optional<int> found);

} // namespace velmora::schema
