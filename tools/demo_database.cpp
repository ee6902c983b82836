/*
 * Builds a throwaway MySQL database for screenshots and drops it again afterwards. The
 * DemoDatabase constructor reads the local env assignments and opens the schema file. It then
 * recreates the demo database over a root socket connection, loads the schema, and inserts every
 * demo row as one multi-statement text. Finally it looks up the record patient's ID. The
 * destructor drops the database only if the constructor got as far as creating it. RootConnection
 * wraps one client handle and keeps the first error, and from then on every run on it returns
 * false.
 */
#include "tools/demo_database.h"

#include "engine/infra/password.h"
#include "engine/platform/platform.h"
#include "tools/tool_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <cstdio>
#include <exception>
#include <optional>

#include <mysql.h>

using namespace velmora;

namespace demo {

// The patient who gets the full record, entries and balance, and whose ID the constructor looks
// up; it must equal a name in kDemoPatients or that lookup fails.
const QString kRecordPatient = QStringLiteral("Andrea Villanueva");

namespace {

// --- the demo database ---------------------------------------------------------

const QString kDemoDatabase = QStringLiteral("vtest_screens");

// A root connection to the local server over its socket, for making, filling
// and dropping the demo database. Statements may come several to a text.
class RootConnection {
public:
    // An empty `database` connects without selecting one, which is how the DROP and CREATE
    // statements run. Any failure is kept in _error, so ok() turns false and run refuses to send
    // anything.
    RootConnection(const QHash<QString, QString> &env, const QString &database) {
        mysql_library_init(0, nullptr, nullptr);
        _m = mysql_init(nullptr);
        if (!_m) {
            _error = QStringLiteral("out of memory");
            return;
        }
        // When VELMORA_DB_DEFAULTS is set, that option file is read from its "client" group. An
        // empty VELMORA_DB_SOCKET passes a null socket, which leaves the choice to the client
        // library.
        const QByteArray defaults = env.value(QStringLiteral("VELMORA_DB_DEFAULTS")).toLocal8Bit();
        const QByteArray socket = env.value(QStringLiteral("VELMORA_DB_SOCKET")).toLocal8Bit();
        const QByteArray db = database.toUtf8();
        if (!defaults.isEmpty()) {
            mysql_optionsv(_m, MYSQL_READ_DEFAULT_FILE, defaults.constData());
            mysql_optionsv(_m, MYSQL_READ_DEFAULT_GROUP, "client");
        }
        // The protocol is forced to the socket and the charset to utf8mb4, so quote() escapes for
        // utf8mb4.
        unsigned int protocol = MYSQL_PROTOCOL_SOCKET;
        mysql_optionsv(_m, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_optionsv(_m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // CLIENT_MULTI_STATEMENTS is what lets run send the schema file and the demo rows as
        // single texts of many statements.
        if (!mysql_real_connect(_m, "localhost", "root", nullptr, database.isEmpty() ? nullptr : db.constData(), 0,
                                socket.isEmpty() ? nullptr : socket.constData(), CLIENT_MULTI_STATEMENTS))
            _error = QString::fromUtf8(mysql_error(_m));
    }
    ~RootConnection() {
        if (_m)
            mysql_close(_m);
    }
    // Copies are deleted so that one handle is never closed twice.
    RootConnection(const RootConnection &) = delete;
    RootConnection &operator=(const RootConnection &) = delete;

    bool ok() const { return _error.isEmpty(); }
    const QString &error() const { return _error; }

    // Runs every statement of `sql`; the first value of the last result set
    // goes to `value` when given.
    bool run(const QString &sql, std::optional<QString> *value = nullptr) {
        // Once anything has failed, the connection is not used again; the caller reads error().
        if (!ok())
            return false;
        const QByteArray text = sql.toUtf8();
        if (mysql_real_query(_m, text.constData(), static_cast<unsigned long>(text.size())))
            return fail();
        // Every result must be consumed before the handle accepts another query. A null store
        // result with a zero field count is a statement without rows, such as INSERT. A null store
        // result with a nonzero field count is an error. mysql_next_result returns 0 for more
        // results, -1 for none left and above 0 for an error.
        for (;;) {
            if (MYSQL_RES *res = mysql_store_result(_m)) {
                if (value) {
                    value->reset();
                    // The value is reset for each result set, so only the last set counts. An
                    // empty set or an SQL NULL leaves it empty. For example, "SELECT 1; SELECT
                    // NULL;" ends with no value.
                    if (MYSQL_ROW row = mysql_fetch_row(res); row && mysql_num_fields(res) > 0 && row[0])
                        *value = QString::fromUtf8(row[0], qsizetype(mysql_fetch_lengths(res)[0]));
                }
                mysql_free_result(res);
            } else if (mysql_field_count(_m) != 0) {
                return fail();
            }
            const int next = mysql_next_result(_m);
            if (next > 0)
                return fail();
            if (next < 0)
                return true;
        }
    }

    // `text` as an SQL string literal; NULL when absent.
    QString quote(const std::optional<QString> &text) const {
        if (!text)
            return QStringLiteral("NULL");
        const QByteArray in = text->toUtf8();
        QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
        const unsigned long n =
            mysql_real_escape_string(_m, out.data(), in.constData(), static_cast<unsigned long>(in.size()));
        out.truncate(qsizetype(n));
        return QLatin1Char('\'') + QString::fromUtf8(out) + QLatin1Char('\'');
    }

private:
    bool fail() {
        _error = QString::fromUtf8(mysql_error(_m));
        return false;
    }
    MYSQL *_m = nullptr;
    QString _error;
};

// An unset variable and an empty one both give the fallback.
QString fromEnvOr(const char *variable, const QString &fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

// Resolves against the directory two levels above the executable. For example, an executable in
// repo/build/bin maps "db/schema.sql" to repo/db/schema.sql.
QString repoFile(const QString &relative) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absoluteFilePath(relative);
}

// All fields are inserted through quote(). The birthdate must be ISO text for the age computation,
// and the branch may name both branches joined by a slash.
struct DemoPatient {
    QString name, nickname, sex, birthdate, mobile, email, address, ortho, branch;
};

// A dozen dental patients across the two branches; one name long enough to be cut.
const QList<DemoPatient> kDemoPatients{
    {"Leonardo Tan", "Leo", "Male", "1958-07-19", "0917 555 0112", "leo.tan@example.com", "14 Mabini St., Quezon City",
     "N-O", "Main Branch"},
    {"Katrina Soriano", "Kat", "Female", "2005-10-03", "0918 555 0111", "kat.soriano@example.com",
     "22 Rizal Ave., Caloocan", "O", "North Branch"},
    {"Jose Emmanuel Lacson", "Joel", "Male", "1988-02-16", "0919 555 0110", "joel.lacson@example.com",
     "5 Bonifacio Rd., Valenzuela", "N-O", "North Branch"},
    {"Isabel Navarro", "Isay", "Female", "1995-05-27", "0920 555 0109", "isay.navarro@example.com",
     "88 Kalayaan Ave., Makati", "O", "Main Branch"},
    {"Hernan del Rosario", "Nan", "Male", "1970-12-01", "0921 555 0108", "hernan.dr@example.com", "3 Luna St., Pasig",
     "N-O", "Main Branch"},
    {"Gabriela Ramos", "Gabby", "Female", "2010-08-09", "0922 555 0107", "gabby.ramos@example.com",
     "41 Aguinaldo Hwy., Bacoor", "O", "North Branch"},
    {"Francis Aquino", "Kiko", "Male", "1999-03-14", "0923 555 0106", "kiko.aquino@example.com",
     "9 Quirino Ave., Manila", "O", "Main Branch"},
    {"Erlinda Castro", "Linda", "Female", "1962-06-22", "0924 555 0105", "linda.castro@example.com",
     "17 Roxas Blvd., Paranaque", "N-O", "North Branch"},
    {"Carmela Bautista", "Mela", "Female", "2002-01-18", "0925 555 0104", "mela.bautista@example.com",
     "60 Osmena St., Marikina", "O", "Main Branch"},
    {"Benjamin Ocampo", "Ben", "Male", "1985-09-30", "0926 555 0103", "ben.ocampo@example.com",
     "2 Magsaysay Ave., Malabon", "N-O", "North Branch"},
    {"Maria Concepcion Esperanza Gonzales-Villafuerte", "Connie", "Female", "1979-04-02", "0927 555 0102",
     "connie.gv@example.com", "120 Katipunan Ave., Quezon City", "O", "Main Branch/North Branch"},
    {"Daniel Mercado", "Dan", "Male", "1978-11-05", "0928 555 0101", "dan.mercado@example.com",
     "31 Laurel St., San Juan", "N-O", "Main Branch/North Branch"},
    {"Andrea Villanueva", "Andeng", "Female", "1991-04-12", "0929 555 0100", "andrea.v@example.com",
     "7 Recto Ave., Manila", "O", "Main Branch"},
};

struct DemoEntry {
    QString date, encoder, procedure, charged, paid;
    std::optional<QString> branch;
};

// The record's entries; the balance is what they left unpaid.
const QList<DemoEntry> kDemoEntries{
    {"2025-06-10 11:20:00", "Dr. Paolo Reyes", "Extraction, tooth 18", "1200.00", "1200.00", std::nullopt},
    {"2026-11-04 09:15:00", "Dr. Paolo Reyes", "Oral prophylaxis", "1500.00", "1500.00", "Main Branch"},
    {"2026-11-18 14:40:00", "Dr. Paolo Reyes", "Composite restoration, tooth 36 (two surfaces)", "3500.00", "2000.00",
     "Main Branch"},
    {"2026-12-02 00:00:00", "Administrator", "Braces adjustment and replacement of two brackets", "8000.00", "3000.00",
     "North Branch"},
    {"2026-12-09 10:05:00", "Dr. Paolo Reyes", "Periapical X-ray", "450.00", "450.00", "North Branch"},
};

// Every account gets the same password hash.
struct DemoUser {
    QString username, name, role;
};
const QList<DemoUser> kDemoUsers{
    {"Admin", "Administrator", "Admin"},        {"rhea", "Rhea Santos", "Receptionist"},
    {"preyes", "Dr. Paolo Reyes", "Doctor"},    {"lcruz", "Liza Cruz", "Supervisor"},
    {"mgarcia", "Marco Garcia", "Branch Head"},
};

// --- stock pages: demo lines ---------------------------------------------------
// Lens and frame stock at the main branch and a few dental supplies.
QString stockDemoRows() {
    // One fixed text whose statements end in semicolons; demoRows appends it to the other
    // statements.
    return QStringLiteral(
        "INSERT INTO opticalInventoryLens (type, grade, quantity, price, branch) VALUES"
        " ('Single Vision Multicoated', '-1.25 Dsph = -0.50 Dcyl', 12, 450.00, 'Main Branch'),"
        " ('Single Vision Blue', '-2.00 Dsph = -0.75 Dcyl', 6, 650.00, 'Main Branch'),"
        " ('Progressive Blue, Photochromic', '+1.00 Dsph = -0.25 Dcyl Add 2.00', 3, 2850.00, 'Main Branch'),"
        " ('Double Vision Uncoated', '+0.50 Dsph = -0.00 Dcyl Add 1.50', 0, 900.00, 'Main Branch');"
        "INSERT INTO opticalInventoryFrame (brand, framenumber, type, quantity, price, branch) VALUES"
        " ('Rayo', 'AB 104', 'Full rim', 8, 1500.00, 'Main Branch'),"
        " ('Lumo', 'LM-2201', 'Half rim', 4, 2250.00, 'Main Branch'),"
        " ('Vista Kids', 'VK 17', 'Flexible', 11, 980.00, 'Main Branch');"
        "INSERT INTO dentalInventory (Items, Note, Quantity, Capital, SRP) VALUES"
        " ('Nitrile gloves (M)', 'box of 100', 24, 280.00, 350.00),"
        " ('Composite resin A2', '4 g syringe', 9, 950.00, 1250.00),"
        " ('Dental floss', 'mint, 50 m', 60, 45.00, 75.00),"
        " ('Prophy paste', 'medium grit', 15, 120.50, 180.00);");
}
// --- end of the stock pages' demo lines ------------------------------------------
// --- demo figures of the report pages (sales, patients of the day, expenses) ---

// This month's payments at the Main Branch in both departments, a few
// expenses, and entries of today, so the summary, its chart and the day lists
// show figures.
QStringList reportDemoRows(const RootConnection &db) {
    // Everything here must be appended after the patientinfo inserts, because the subqueries below
    // find patients by name.
    auto q = [&db](const QString &text) { return db.quote(text); };
    QStringList sql;
    sql << QStringLiteral("INSERT INTO opticalPatientInfo (name, sex, birthdate, branch) VALUES"
                          " ('Lourdes Tan', 'Female', '1988-08-21', 'Main Branch'),"
                          " ('Ramon Dizon', 'Male', '1969-02-14', 'Main Branch/North Branch');");
    // There is one row group for each day from the 1st through today, so early in the month there
    // are few rows. Every row is stamped at 10:30.
    const QDate today = QDate::currentDate();
    const QStringList dental{"Benjamin Ocampo", "Daniel Mercado", "Carmela Bautista"};
    const QStringList optical{"Lourdes Tan", "Ramon Dizon"};
    // The ID is a subquery by name, cycling through three dental patients. Day 1 maps to the
    // second name, day 3 to the first.
    auto dentalId = [&](int i) {
        return QStringLiteral("(SELECT PatientID FROM patientinfo WHERE name = %1)").arg(q(dental.at(i % 3)));
    };
    auto opticalId = [&](int i) {
        return QStringLiteral("(SELECT PatientID FROM opticalPatientInfo WHERE name = %1)").arg(q(optical.at(i % 2)));
    };
    for (int day = 1; day <= today.day(); ++day) {
        const QString when = q(QDate(today.year(), today.month(), day).toString("yyyy-MM-dd") + " 10:30:00");
        // The dental amount ranges from 800 to 3199. Day 2 gives 800 + 1474 = 2274; day 4 gives
        // 800 + 2948 % 2400 = 1348.
        const int d = 800 + (day * 737) % 2400;
        // Days divisible by 3 get no optical row. Day 1 gives 400 + 389 = 789.
        const int o = (day % 3 == 0) ? 0 : 400 + (day * 389) % 1500;
        sql << QStringLiteral("INSERT INTO TreatmentRecord (treatmentdate, dentist, proce, amountcharged, amountpaid,"
                              " PatientID, subtotaltobal, branch) VALUES (%1, 'Dr. Paolo Reyes', 'Oral prophylaxis',"
                              " %2, %2, %3, 0, 'Main Branch');")
                   .arg(when)
                   .arg(d)
                   .arg(dentalId(day));
        if (o > 0)
            sql << QStringLiteral(
                       "INSERT INTO opticalTreatmentRecord (treatmentdate, optometrist, proce, amountcharged,"
                       " amountpaid, PatientID, subtotaltobal, branch) VALUES (%1, 'Dr. Ina Lim',"
                       " 'Eye examination', %2, %2, %3, 0, 'Main Branch');")
                       .arg(when)
                       .arg(o)
                       .arg(opticalId(day));
        // Expenses fall on days 1, 5, 9 and so on. Day 1 is rent of 3500; day 5 is supplies of 600
        // + 175 = 775.
        if (day % 4 == 1)
            sql << QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) VALUES"
                                  " (%1, %2, %3, 'Administrator', 'Main Branch');")
                       .arg(q(QDate(today.year(), today.month(), day).toString("yyyy-MM-dd")),
                            q(day == 1 ? QStringLiteral("Rent") : QStringLiteral("Dental supplies")))
                       .arg(day == 1 ? 3500 : 600 + day * 35);
    }
    // Today: a second patient at the Main Branch and the day's small expenses.
    sql << QStringLiteral("INSERT INTO TreatmentRecord (treatmentdate, dentist, proce, amountcharged, amountpaid,"
                          " PatientID, subtotaltobal, branch) VALUES (NOW(), 'Dr. Paolo Reyes', 'Consultation', 500,"
                          " 500, %1, 0, 'Main Branch');")
               .arg(dentalId(today.day() + 1));
    // CURDATE() keeps these on the server's today, whatever the loop covered.
    sql << QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) VALUES"
                          " (CURDATE(), 'Water and coffee', 180.50, 'Rhea Santos', 'Main Branch'),"
                          " (CURDATE(), 'Courier', 95, 'Administrator', 'Main Branch');");
    return sql;
}

// The demo rows: branches, accounts and their permissions, the patients, one
// patient's entries and balance, and this build's version (so that the sign-in
// page offers no update).
QString demoRows(const RootConnection &db, const QString &passwordHash) {
    auto q = [&db](const QString &text) { return db.quote(text); };
    QStringList sql;
    sql << QStringLiteral("INSERT INTO branches (branch) VALUES ('Main Branch'), ('North Branch');");
    for (const DemoUser &u : kDemoUsers)
        sql << QStringLiteral("INSERT INTO users (username, name, role, password) VALUES (%1, %2, %3, %4);")
                   .arg(q(u.username), q(u.name), q(u.role), q(passwordHash));
    sql << QStringLiteral("INSERT INTO permissions (department, branch, username) VALUES"
                          " ('Optical', 'Main Branch', 'rhea'), ('Dental', 'Main Branch', 'preyes'),"
                          " ('Dental', 'North Branch', 'preyes'), ('Dental', 'North Branch', 'lcruz'),"
                          " ('Optical', 'North Branch', 'mgarcia');");
    // Only the record patient gets a complaint, remarks and package; every other patient gets
    // "None".
    for (const DemoPatient &p : kDemoPatients) {
        const bool record = p.name == kRecordPatient;
        // Age is computed as whole 365-day periods, for example 7,300 days gives 20. It is
        // inserted unquoted as a number.
        const qint64 days = QDate::fromString(p.birthdate, Qt::ISODate).daysTo(QDate::currentDate());
        const QString age = QString::number(days / 365);
        // The first arg call fills %1 to %9 with nine values, and the second fills the remaining
        // lowest placeholders, %10 to %13.
        sql << QStringLiteral("INSERT INTO patientinfo (name, nickname, sex, birthdate, age, nationality, homeaddress,"
                              " mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, ortho,"
                              " branch)"
                              " VALUES (%1, %2, %3, %4, %5, 'Filipino', %6, %7, NULL, %8, %9, %10, %11, %12, %13);")
                   .arg(q(p.name), q(p.nickname), q(p.sex), q(p.birthdate), age, q(p.address), q(p.mobile), q(p.email),
                        q(record ? QStringLiteral("Crooked upper front teeth") : QStringLiteral("None")))
                   .arg(q(record ? QStringLiteral("Sensitive to cold on the lower left") : QStringLiteral("None")),
                        q(record ? QStringLiteral("Ortho package, 24 months") : QStringLiteral("None")), q(p.ortho),
                        q(p.branch));
    }
    // A name subquery, so it needs the record patient's name to be unique in patientinfo.
    const QString id = QStringLiteral("(SELECT PatientID FROM patientinfo WHERE name = %1)").arg(q(kRecordPatient));
    // The balance sums charged minus paid over the entries: 0 + 0 + 1500 + 5000 + 0 = 6500.00.
    double balance = 0;
    for (const DemoEntry &e : kDemoEntries) {
        const double subtotal = e.charged.toDouble() - e.paid.toDouble();
        balance += subtotal;
        sql << QStringLiteral("INSERT INTO TreatmentRecord (treatmentdate, dentist, proce, amountcharged, amountpaid,"
                              " PatientID, subtotaltobal, branch) VALUES (%1, %2, %3, %4, %5, %6, %7, %8);")
                   .arg(q(e.date), q(e.encoder), q(e.procedure), e.charged, e.paid, id,
                        QString::number(subtotal, 'f', 2), db.quote(e.branch));
    }
    sql << QStringLiteral("INSERT INTO PatientBalances (PatientID, balance) VALUES (%1, %2);")
               .arg(id, QString::number(balance, 'f', 2));
    sql << reportDemoRows(db);
    // A version row for this build's platform and version.
    const auto &info = platform::Registry::packageInfo();
    sql << QStringLiteral("INSERT INTO app_versions (platform, version, download_url) VALUES (%1, %2, %3);")
               .arg(q(info.platformName()), q(info.version()),
                    q(QStringLiteral("https://updates.example.invalid/velmora/velmora-update.tar.gz")));
    sql << stockDemoRows();
    // Each part ends in a semicolon, so the joined text runs as one multi-statement query.
    return sql.join(QLatin1Char('\n'));
}

} // namespace

DemoDatabase::DemoDatabase() {
    // VELMORA_SCREENSHOTS_ENV overrides the path of the env file; otherwise .localdb/env under the
    // repository is used.
    const QString envFile = fromEnvOr("VELMORA_SCREENSHOTS_ENV", repoFile(QStringLiteral(".localdb/env")));
    _env = Settings::readAssignments(envFile);
    // An empty result from the env file stops here, before any database is touched.
    if (_env.isEmpty()) {
        _error = QStringLiteral("cannot read the local database's env file %1").arg(envFile);
        return;
    }
    const QString schemaFile = fromEnvOr("VELMORA_SCREENSHOTS_SCHEMA", repoFile(QStringLiteral("db/schema.sql")));
    // The schema file is opened before anything is dropped, so a missing schema leaves the server
    // unchanged.
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly)) {
        _error = QStringLiteral("cannot read %1").arg(schemaFile);
        return;
    }
    {
        // The root connection lives only in this block and closes before the demo database
        // connection opens.
        RootConnection root(_env, QString());
        if (!root.run(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET utf8mb4"
                                     " COLLATE utf8mb4_general_ci;")
                          .arg(kDemoDatabase))) {
            _error = QStringLiteral("cannot create %1: %2").arg(kDemoDatabase, root.error());
            return;
        }
        // Set only after the database exists, but before the later steps. A half-filled database
        // is therefore still dropped by the destructor.
        _made = true;
    }
    QString hash;
    try {
        // Nobody signs in to the demo accounts: a hash of a throwaway text.
        hash = runToEnd(password::hash(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    } catch (const std::exception &e) {
        // A failed hash aborts the construction with the exception's text.
        _error = QStringLiteral("hashing failed: %1").arg(QString::fromUtf8(e.what()));
        return;
    }
    // This connection selects the new database, so the schema's unqualified tables land there.
    RootConnection db(_env, kDemoDatabase);
    if (!db.run(QString::fromUtf8(schema.readAll()))) {
        _error = QStringLiteral("cannot load %1: %2").arg(schemaFile, db.error());
        return;
    }
    // demoRows takes the connection because quote() escapes through its handle.
    if (!db.run(demoRows(db, hash))) {
        _error = QStringLiteral("cannot write the demo rows: %1").arg(db.error());
        return;
    }
    // Fails both on a query error and when no row comes back; in the second case db.error() may be
    // empty.
    std::optional<QString> id;
    if (!db.run(QStringLiteral("SELECT PatientID FROM patientinfo WHERE name = %1;").arg(db.quote(kRecordPatient)),
                &id) ||
        !id) {
        _error = QStringLiteral("the demo patient is missing: %1").arg(db.error());
        return;
    }
    _recordPatientId = *id;
}

// Opens a fresh root connection because the one from construction is already closed.
DemoDatabase::~DemoDatabase() {
    if (!_made)
        return;
    RootConnection root(_env, QString());
    // A failure is only printed to stderr, since the destructor cannot report it otherwise.
    if (!root.run(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(kDemoDatabase)))
        std::fprintf(stderr, "velmora-tool: cannot drop %s: %s\n", qPrintable(kDemoDatabase), qPrintable(root.error()));
}

// Takes the connection settings from the env assignments and points them at the demo database.
DbSettings DemoDatabase::settings() const {
    DbSettings s = Settings::dbFromAssignments(_env);
    s.database = kDemoDatabase;
    return s;
}

} // namespace demo
