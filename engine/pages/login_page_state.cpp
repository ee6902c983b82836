#include "engine/pages/login_page_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/infra/password.h"
#include "engine/infra/schema.h"
#include "engine/infra/settings.h"
#include "engine/logs/log.h"
#include "engine/platform/platform.h"
#include "engine/texts/messages.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>

namespace velmora {

namespace {

// A refused settings file is the likely cause of a failed sign-in: say so.
QString failureText() {
    const QString &problem = Settings::current().fileProblem;
    return problem.isEmpty() ? messages::genericError() : problem;
}

LoginPageState::Resolver &resolverSlot() {
    static LoginPageState::Resolver resolver;
    return resolver;
}

// The schema version the database records; 1 for one made before versions
// were kept (no schemaVersion table), nullopt when the table has no row.
QCoro::Task<std::optional<int>> databaseSchemaVersion() {
    try {
        const QueryResult rows = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT version FROM schemaVersion WHERE id = 1\n"));
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return rows.first().text(QStringLiteral("version")).toInt();
    } catch (const DbError &e) {
        if (e.errorNumber() == 1146) // no such table
            co_return 1;
        throw;
    }
}

} // namespace

void LoginPageState::setResolver(Resolver resolver) { resolverSlot() = std::move(resolver); }

LoginPageState::LoginPageState(QObject *parent) : QObject(parent) { getAppVersion(); }

void LoginPageState::getAppVersion() {
    _appVersion = platform::Registry::packageInfo().version();
    _busy = false;
    emit changed();
}

void LoginPageState::togglePasswordHidden() {
    _passwordHidden = !_passwordHidden;
    emit changed();
}

void LoginPageState::refuseSchema(const QString &refusal) {
    qCWarning(logs::signIn, "sign-in refused: %s", qPrintable(refusal));
    stop(Outcome::WrongSchema, false);
    emit schemaRefused(refusal);
}

void LoginPageState::stop(Outcome outcome, bool emptyFields) {
    _outcome = outcome;
    _busy = false;
    if (emptyFields) {
        _username.clear();
        _password.clear();
    }
    emit changed();
}

QCoro::Task<void> LoginPageState::internetLogin() {
    if (_busy)
        co_return;
    _busy = true;
    _outcome = Outcome::None;
    emit changed();

    QPointer<LoginPageState> self(this);
    const bool online = co_await connectivity::hostResolves(resolverSlot(), this, kResolveLimitMs);
    if (!self)
        co_return;
    if (!online) {
        stop(Outcome::NoInternet, false);
        emit message(QStringLiteral("No internet connection."));
        co_return;
    }
    co_await login(_username, _password);
}

QCoro::Task<void> LoginPageState::login(QString username, QString password) {
    QPointer<LoginPageState> self(this);
    try {
        // The schema's version first, with a statement that every schema since
        // the first answers: the version gate's own statement reads a column
        // that an older schema lacks.
        const std::optional<int> schemaVersion = co_await databaseSchemaVersion();
        if (!self)
            co_return;
        const QString refusal = schema::signInRefusal(schemaVersion);
        const bool newerSchema = schemaVersion && *schemaVersion > schema::builtVersion();
        if (!refusal.isEmpty() && !newerSchema) {
            refuseSchema(refusal);
            co_return;
        }

        // Version gate: the row recorded last for this platform decides (by its
        // time: on a cluster a newer row may get a lower key). Against a newer
        // schema it offers the program made for it, before the refusal.
        QueryResult versions;
        try {
            versions = co_await MySQLService::instance().execute(
                QStringLiteral("SELECT version, download_url\n"
                               "FROM app_versions\n"
                               "WHERE platform = :platform\n"
                               "ORDER BY recordedAt DESC, id DESC\n"
                               "LIMIT 1\n"),
                {{QStringLiteral("platform"), platform::Registry::packageInfo().platformName()}});
        } catch (const DbError &e) {
            // A newer schema may keep its versions otherwise: its refusal stands.
            if (!newerSchema)
                throw;
            qCWarning(logs::signIn, "reading the recorded versions failed: %s", e.what());
            if (self)
                refuseSchema(refusal);
            co_return;
        }
        if (!self)
            co_return;
        if (versions.isEmpty()) {
            stop(Outcome::UnknownDevice, true);
            emit message(QStringLiteral("Unknown device."));
            co_return;
        }
        const QueryRow &newest = versions.first();
        if (newest.text(QStringLiteral("version")) != _appVersion) {
            stop(Outcome::UpdateRequired, true);
            emit updateRequired(newest.text(QStringLiteral("download_url")), newest.text(QStringLiteral("version")));
            co_return;
        }
        if (newerSchema) {
            refuseSchema(refusal);
            co_return;
        }

        QString name;
        QString role;
        const bool matched = co_await credentialsMatch(username, password, &name, &role);
        if (!self)
            co_return;
        if (!matched) {
            stop(Outcome::InvalidCredentials, true);
            emit invalidCredentials();
            co_return;
        }

        const bool admin = roleFromText(role) == Role::Admin;
        QStringList dental;
        QStringList optical;
        if (!admin) {
            const QueryResult rows =
                co_await MySQLService::instance().execute(QStringLiteral("SELECT department, branch\n"
                                                                         "FROM permissions\n"
                                                                         "WHERE username = BINARY :usern\n"
                                                                         "ORDER BY permissionID\n"),
                                                          {{QStringLiteral("usern"), username}});
            if (!self)
                co_return;
            for (const QueryRow &row : rows.rows) {
                const std::optional<Department> department = departmentFromText(row.text(QStringLiteral("department")));
                if (department == Department::Dental)
                    dental.append(row.text(QStringLiteral("branch")));
                else if (department == Department::Optical)
                    optical.append(row.text(QStringLiteral("branch")));
            }
            AccInfo::get().setList(QStringLiteral("dentalPermissions"), dental);
            AccInfo::get().setList(QStringLiteral("opticalPermissions"), optical);
        }

        // An account without a branch works in no department ("None").
        QString department = QStringLiteral("None");
        if (admin || !dental.isEmpty())
            department = departmentText(Department::Dental);
        else if (!optical.isEmpty())
            department = departmentText(Department::Optical);

        Preferences &prefs = AccInfo::get();
        prefs.setText(QStringLiteral("role"), role);
        prefs.setText(QStringLiteral("department"), department);
        prefs.setText(QStringLiteral("name"), name);
        prefs.setText(QStringLiteral("username"), username);

        _outcome = Outcome::SignedIn; // busy stays set: the page is about to go
        emit signedIn();
    } catch (const std::exception &e) { // a DbError too: its text is the server's
        qCWarning(logs::signIn, "sign-in failed: %s", e.what());
        if (!self)
            co_return;
        stop(Outcome::Failed, false);
        emit message(failureText());
    }
}

QCoro::Task<bool> LoginPageState::credentialsMatch(QString username, QString password, QString *name, QString *role) {
    // Only the one row of that user name; the column compares bytes, and so does
    // the client (a binary collation still ignores trailing blanks).
    const QueryResult users =
        co_await MySQLService::instance().execute(QStringLiteral("SELECT username, name, role, password\n"
                                                                 "FROM users\n"
                                                                 "WHERE username = BINARY :username\n"
                                                                 "LIMIT 1\n"),
                                                  {{QStringLiteral("username"), username}});
    if (users.isEmpty())
        co_return false;
    const QueryRow &user = users.first();
    if (user.value(QStringLiteral("username")) != std::optional<QString>(username))
        co_return false;
    const SqlText stored = user.value(QStringLiteral("password"));
    if (!stored)
        co_return false;
    const bool hashed = password::isHash(*stored);
    if (!co_await password::verify(*stored, password))
        co_return false;
    if (!hashed) {
        // A legacy plain value is good for this one sign-in: it becomes a hash,
        // in this row only and only while it still holds the old value.
        const QString hash = co_await password::hash(password);
        co_await MySQLService::instance().write(
            QStringLiteral("UPDATE users SET password = :hash\n"
                           "WHERE username = BINARY :u AND password = BINARY :old\n"),
            {{QStringLiteral("hash"), hash}, {QStringLiteral("u"), username}, {QStringLiteral("old"), *stored}});
    }
    *name = user.text(QStringLiteral("name"));
    *role = user.text(QStringLiteral("role"));
    co_return true;
}

} // namespace velmora
