/*
 * Opens MySQL-protocol connections on a worker thread of their own and hands commands to that
 * thread. open checks the certificate authority file, starts a ConnectionWorker, arms a UI-thread
 * timer and posts the handshake job. Results come back through postToUi, so the timer and the
 * handshake race only on the UI thread. Whichever finishes first completes the shared Completion,
 * and the other only cleans up. Commands run through runStepsOn on the same worker, and a run that
 * times out marks the connection spoiled.
 */
#include "engine/infra/db_connection.h"

#include "engine/infra/connection_worker.h"
#include "engine/infra/step_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <mysql.h>

namespace velmora {

namespace {

// Uses the default wait of shutDownAll, up to 3000 ms.
void shutDownAtExit() { DbConnection::shutDownAll(); }

void initLibraryOnce() {
    static std::once_flag once;
    // Runs once per process, however many connections open at the same time, so the exit hooks are
    // never registered twice.
    std::call_once(once, [] {
        mysql_library_init(0, nullptr, nullptr);
        // Registered after the connector set up its TLS library, so this runs
        // before that library's own clean-up at exit.
        std::atexit(shutDownAtExit);
        // qAddPostRoutine runs the shutdown while the application object is destroyed, earlier
        // than the atexit hook; it is only registered when such an object exists.
        if (QCoreApplication::instance())
            qAddPostRoutine(shutDownAtExit);
    });
}

QString connectorError(MYSQL *m) { return QString::fromUtf8(mysql_error(m)); }

// Returns 0 when the connector takes the option.
int setOption(MYSQL *m, mysql_option option, const void *value) { return mysql_optionsv(m, option, value); }

// Where a connection goes, as the connector takes it.
struct Address {
    QByteArray host;
    QByteArray user;
    QByteArray password;
    QByteArray database;
    QByteArray ca;
    unsigned int port = 0;
};

// The handshake's result. It is copied by value into the lambdas that carry it from the worker
// thread to the UI thread.
struct Handshake {
    bool ok = false;
    QString error;
    unsigned int errorNumber = 0;
    unsigned long threadId = 0;
    QString identity;
};

// A failed handshake always has thread id 0 and no identity.
Handshake failed(const QString &text, unsigned int number) { return {false, text, number, 0, QString()}; }

// isRefusal recognises a refusal by this prefix, so any message meant to count as a refusal must
// start with exactly this text.
const QLatin1StringView kRefused("Connection refused: nothing answers at the database server's address: ");

// The connector's errors for a TCP connection that could not be made.
bool isTcpFailure(unsigned int number) { return number == 2002 || number == 2003; }

// On the worker thread: the options, TCP with no-delay, verified TLS,
// authentication, the database, the session's settings and the server's name
// for itself, on the handle `m` that mysql_init made.
Handshake handshake(MYSQL *m, ConnectionWorker &worker, const Address &a, const DbConnection::Limits &limits) {
    my_bool on = 1;
    unsigned int protocol = MYSQL_PROTOCOL_TCP;
    unsigned int connectTimeout = unsigned(limits.connectTimeoutSeconds);
    unsigned int ioTimeout = unsigned(limits.ioTimeoutSeconds);
    // Every option must be taken: a TLS or authentication option the
    // connector refuses would otherwise connect more weakly.
    struct Option {
        mysql_option option;
        const void *value;
        const char *name;
    };
    // Each value points at a local of this function or into `a`, and both outlive the loop that
    // hands them over.
    const Option options[] = {
        {MYSQL_OPT_PROTOCOL, &protocol, "protocol"},
        {MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout, "connect time limit"},
        {MYSQL_OPT_READ_TIMEOUT, &ioTimeout, "read time limit"},
        {MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout, "write time limit"},
        {MYSQL_SET_CHARSET_NAME, "utf8mb4", "character set"},
        {MYSQL_OPT_SSL_ENFORCE, &on, "TLS required"},
        {MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on, "server certificate check"},
        {MYSQL_OPT_SSL_CA, a.ca.constData(), "certificate authority file"},
        {MARIADB_OPT_RESTRICTED_AUTH, "mysql_native_password,caching_sha2_password", "authentication methods"},
    };
    for (const Option &o : options) {
        if (setOption(m, o.option, o.value) != 0) {
            return failed(QStringLiteral("Connection refused: the database connector did not accept the "
                                         "%1 option")
                              .arg(QLatin1String(o.name)),
                          0);
        }
    }
    const auto began = std::chrono::steady_clock::now();
    if (!mysql_real_connect(m, a.host.constData(), a.user.constData(), a.password.constData(), a.database.constData(),
                            a.port, nullptr, 0)) {
        // The connector names the same system error for a TCP connection
        // refused and for one that ran out of its time; the time tells: a
        // refusal comes back at once.
        const unsigned int number = mysql_errno(m);
        // Example: with connectTimeoutSeconds 5 the bound is 2500 ms. Error 2003 after 40 ms
        // counts as refused, while after 5000 ms it gets the generic text. Other error numbers
        // always get the generic text.
        const bool refused =
            isTcpFailure(number) && std::chrono::steady_clock::now() - began <
                                        std::chrono::milliseconds(limits.connectTimeoutSeconds * 1000) / 2;
        return failed((refused ? QString(kRefused) : QStringLiteral("Connection to the database server failed: ")) +
                          connectorError(m),
                      number);
    }
    // No cipher means the session is not encrypted, so it is refused even though it connected.
    if (!mysql_get_ssl_cipher(m)) {
        return failed(QStringLiteral("Connection refused: the database server did not offer TLS"), 0);
    }
    const my_socket fd = mysql_get_socket(m);
    int one = 1;
    // No-delay sends each small command at once instead of holding it back to gather more bytes.
    setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Recorded so that abort can cut this socket under a blocked command.
    worker.setSocket(int(fd));
    // The character set, strict values (no server mode clamps or cuts
    // a value silently), a lock wait shorter than the client's own
    // statement limit, and idle limits that end an abandoned
    // connection, and sooner an abandoned transaction, with its locks
    // (MariaDB 10.3 and later know the second; other servers go without).
    QByteArray setup =
        QByteArrayLiteral("SET @@collation_connection=utf8mb4_general_ci, @@character_set_client=utf8mb4, "
                          "@@character_set_connection=utf8mb4, @@character_set_results=utf8mb4, "
                          "@@session.sql_mode=CONCAT_WS(',', NULLIF(@@session.sql_mode, ''), 'STRICT_TRANS_TABLES'), "
                          "@@session.innodb_lock_wait_timeout=") +
        QByteArray::number(qMax(1, limits.lockWaitSeconds)) + QByteArrayLiteral(", @@session.wait_timeout=") +
        QByteArray::number(qMax(1, limits.idleSeconds));
    // Version numbers encode major*10000 + minor*100 + patch. For example, 10.6.12 reports 100612
    // and gets the idle-transaction limit, while 10.2 does not.
    if (mariadb_connection(m) && mysql_get_server_version(m) >= 100300)
        setup += QByteArrayLiteral(", @@session.idle_transaction_timeout=") +
                 QByteArray::number(qMax(1, limits.idleTransactionSeconds));
    if (mysql_real_query(m, setup.constData(), (unsigned long)setup.size())) {
        return failed(QStringLiteral("Connection setup failed: ") + connectorError(m), mysql_errno(m));
    }
    // The server's own host and port. An empty answer fails the open, so every open connection
    // carries an identity.
    static const QByteArray who = QByteArrayLiteral("SELECT CONCAT(@@hostname, ':', @@port)");
    QString identity;
    if (mysql_real_query(m, who.constData(), (unsigned long)who.size()) == 0) {
        if (MYSQL_RES *res = mysql_store_result(m)) {
            MYSQL_ROW row = mysql_fetch_row(res);
            if (row && row[0])
                identity = QString::fromUtf8(row[0]);
            mysql_free_result(res);
        }
    }
    if (identity.isEmpty())
        return failed(QStringLiteral("Connection setup failed: ") + connectorError(m), mysql_errno(m));
    return {true, QString(), 0, mysql_thread_id(m), identity};
}

} // namespace

// Both conditions are needed: a 2003 that ran out of time carries the generic prefix and is not a
// refusal.
bool DbConnection::isRefusal(const QString &message, unsigned int errorNumber) {
    return isTcpFailure(errorNumber) && message.startsWith(kRefused);
}

int DbConnection::shutDownAll(int waitMs) { return ConnectionWorker::shutDownAll(waitMs); }

int DbConnection::liveThreads() { return ConnectionWorker::liveThreads(); }

DbConnection::DbConnection(std::shared_ptr<ConnectionWorker> worker, unsigned long threadId)
    : _worker(std::move(worker)), _threadId(threadId) {}

// stop lets queued jobs finish first, so a running command completes before the handle is closed
// on the worker thread.
DbConnection::~DbConnection() { _worker->stop(); }

bool DbConnection::isBusy() const { return _worker->isBusy(); }

std::shared_ptr<Completion<DbConnection::OpenOutcome>> DbConnection::open(const DbSettings &settings,
                                                                          const Limits &limits, int handshakeMs) {
    initLibraryOnce();
    auto done = std::make_shared<Completion<OpenOutcome>>();
    // Checked before any thread starts, so a missing or unreadable file costs no worker.
    if (settings.caFile.isEmpty() || !QFileInfo(settings.caFile).isReadable()) {
        done->complete(
            {nullptr,
             settings.caFile.isEmpty()
                 ? QStringLiteral("Connection refused: no certificate authority file is set for the database server")
                 : QStringLiteral("Connection refused: the certificate authority file %1 cannot be read")
                       .arg(settings.caFile),
             0});
        return done;
    }

    auto worker = std::make_shared<ConnectionWorker>();
    // start is refused once the process is ending, and such a worker would never run the job.
    if (!worker->start()) {
        done->complete({nullptr, QStringLiteral("Connection refused: the program is ending"), 0});
        return done;
    }

    // The attempt ends after handshakeMs whatever the connector does.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer is parented to the application, so it fires on the UI thread even when the caller
    // is gone. If the handshake already completed `done`, the timer only deletes itself.
    QObject::connect(timer, &QTimer::timeout, timer, [done, worker, timer, handshakeMs] {
        timer->deleteLater();
        if (done->isDone())
            return;
        // Stopping lets the handshake job run to its end; the thread then closes whatever handle
        // it produced.
        worker->stop();
        done->complete(
            {nullptr,
             QStringLiteral("Connection timeout: the database server did not complete the handshake within %1 ms")
                 .arg(handshakeMs),
             0});
    });
    timer->start(handshakeMs);

    // Converted to bytes here, on the UI thread, and copied into the job. The CA path is encoded
    // with the file system's encoding.
    const Address address{settings.host.toUtf8(),
                          settings.user.toUtf8(),
                          settings.password.toUtf8(),
                          settings.database.toUtf8(),
                          QFile::encodeName(settings.caFile),
                          unsigned(settings.port)};

    worker->post([=](MYSQL *&m) {
        // `m` is the worker's own handle slot. Whatever is left in it is closed by the worker when
        // it stops.
        m = mysql_init(nullptr);
        const Handshake hs =
            m ? handshake(m, *worker, address, limits) : failed(QStringLiteral("Connection failed: out of memory"), 0);
        if (!hs.ok) {
            // Cleared before closing, so that abort cannot cut a descriptor that is already
            // closed.
            worker->setSocket(-1);
            mysql_close(m);
            // Nulled so the worker does not close the same handle a second time.
            m = nullptr;
            postToUi([done, worker, timer, hs] {
                worker->stop();
                // When the timer has already fired, it has deleted itself, so it is only touched
                // while `done` is still open.
                if (!done->isDone()) {
                    timer->stop();
                    timer->deleteLater();
                }
                done->complete({nullptr, hs.error, hs.errorNumber});
            });
            return;
        }
        postToUi([done, worker, timer, hs, settings] {
            if (done->isDone()) { // the time limit won: close what came too late
                worker->stop();
                return;
            }
            timer->stop();
            timer->deleteLater();
            // The constructor is private, so make_shared cannot reach it.
            std::shared_ptr<DbConnection> c(new DbConnection(worker, hs.threadId));
            c->_settings = settings;
            c->_serverIdentity = hs.identity;
            done->complete({c, QString(), 0});
        });
    });
    return done;
}

QCoro::Task<CommandOutcome> DbConnection::run(std::shared_ptr<DbConnection> connection, QString sql, Params params,
                                              int timeoutMs) {
    // A run of a single step; its outcome is the first in the vector.
    std::vector<CommandOutcome> out =
        co_await runSteps(std::move(connection), {{std::move(sql), std::move(params), timeoutMs}});
    co_return std::move(out.front());
}

QCoro::Task<std::vector<CommandOutcome>> DbConnection::runSteps(std::shared_ptr<DbConnection> connection,
                                                                std::vector<Step> steps) {
    std::vector<CommandOutcome> out = co_await runStepsOn(connection->_worker, std::move(steps));
    // Only the last outcome can be a time-out, because the run stops at the first step that fails
    // or runs out of time.
    if (!out.empty() && out.back().timedOut)
        connection->_spoiled = true; // its late answer may still come: never use it again
    co_return out;
}

void DbConnection::setUiWaitAwake(std::chrono::microseconds wait) { setUiWaitAwakeMicros(wait.count()); }

} // namespace velmora
