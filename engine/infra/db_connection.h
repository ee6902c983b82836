#pragma once

#include "engine/infra/completion.h"
#include "engine/infra/query_result.h"
#include "engine/infra/settings.h"
#include "engine/infra/sql_render.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

namespace velmora {

// What one command on a connection came to. Errors travel as values.
struct CommandOutcome {
    bool ok = false;
    QString error;
    unsigned int errorNumber = 0;
    bool timedOut = false;
    // The statement may have reached the server (it was handed to the connector).
    bool mayHaveReachedServer = false;
    QueryResult result;

    // The server undid the statement itself (deadlock, lock wait time-out).
    bool serverRolledBack() const { return errorNumber == 1213 || errorNumber == 1205; }
};

class ConnectionWorker;

// One database connection with a worker thread of its own. Commands run there
// one at a time, in the order they were given; the awaiting side may give up
// after a time limit, in which case the late outcome is dropped and the
// connection should not be used again. The server connection closes when the
// last handle goes away and its running command, if any, has finished.
class DbConnection {
public:
    struct Limits {
        int connectTimeoutSeconds = 5; // opening the TCP connection
        int ioTimeoutSeconds = 30;     // one read or write on the socket
        // The server's wait for a row lock, below the statement limit. A
        // unit holds its rows for a few round trips only, so a longer wait
        // means a holder that is itself stuck (a cluster settling a lost node,
        // say): the unit gives up its run and is run again within the action's
        // budget instead of spending it on one wait.
        int lockWaitSeconds = 1;
        int idleSeconds = 600; // the server ends a connection idle this long
        // ... and a transaction left idle this long (a little more than a
        // user action's time): a desk whose network stalled in the middle of
        // a unit cannot end its own server thread through the stalled route,
        // so the server ends it and frees its rows for the other desks.
        int idleTransactionSeconds = 7;
    };

    struct OpenOutcome {
        std::shared_ptr<DbConnection> connection; // set on success
        QString error;
        unsigned int errorNumber = 0;
    };

    // Starts opening a connection: TCP with no-delay, verified TLS,
    // authentication, the database, then the connection character set. The
    // attempt fails when it has not finished within `handshakeMs`; a connection
    // that arrives later is closed.
    static std::shared_ptr<Completion<OpenOutcome>> open(const DbSettings &settings, const Limits &limits,
                                                         int handshakeMs);
    // The failure of an attempt whose TCP connection the server's machine
    // refused at once (nothing listens on the port, or no route to it): a
    // certain answer, unlike one that ran out of time.
    static bool isRefusal(const QString &message, unsigned int errorNumber);

    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Renders `sql` with the connection's own escaping and runs it, allowing
    // `timeoutMs`: a run of one step (see runSteps). A command given up before
    // it started is never sent.
    static QCoro::Task<CommandOutcome> run(std::shared_ptr<DbConnection> connection, QString sql, Params params,
                                           int timeoutMs);

    // One command of a run handed to the worker at once.
    struct Step {
        QString sql;
        Params params;
        int timeoutMs = 0;
        // May be sent before the step in front of it has been answered (a
        // command that is harmless to run even when an earlier one failed).
        bool sendAhead = false;
    };
    // Runs `steps` one after another as a single job of the worker: one hand-over
    // there and one back instead of one pair per command. The server runs them
    // in order, each answered before the next starts; a step marked sendAhead
    // goes out together with the ones in front of it, so that a run of them
    // costs one round trip. Each step has its own time limit, the first counted
    // from now (as `run` counts), the others from their start (the wait for
    // their answer). The run stops at the first step that fails or runs out of
    // time; the outcomes of the steps that ran come back in order, so the last
    // one is the failure when there are fewer than `steps`. A step given up
    // before it started is never sent, unless it went ahead.
    static QCoro::Task<std::vector<CommandOutcome>> runSteps(std::shared_ptr<DbConnection> connection,
                                                             std::vector<Step> steps);

    // How long the UI thread waits awake for an answer before it leaves the
    // answer to be posted to its event loop (1 ms by default). Either way the
    // caller suspends first and resumes from the event loop; with zero the
    // answer is never taken awake, so a request stays in flight until the
    // loop runs, which tests use to hold one deterministically. Inside an
    // AnswerLater scope (infra/connection_worker.h) it counts as zero.
    static void setUiWaitAwake(std::chrono::microseconds wait);

    // A command is queued or running.
    bool isBusy() const;
    // The server's thread id of this connection.
    unsigned long threadId() const { return _threadId; }
    // A command on it ran out of time: never use it again.
    bool isSpoiled() const { return _spoiled; }
    // The settings it was opened with (a side connection uses the same).
    const DbSettings &settings() const { return _settings; }
    // Which server it reached ("host:port" as the server names itself): behind
    // the one address of a cluster, two connections may reach different nodes,
    // and a thread id means something only on its own node.
    const QString &serverIdentity() const { return _serverIdentity; }

    // Ends every connection thread of the process and waits up to `waitMs` for
    // them: commands not yet started are dropped and a running one has its
    // socket cut. Afterwards no connection opens. Runs by itself at exit;
    // returns how many threads were still running when the wait ended.
    static int shutDownAll(int waitMs = 3000);
    // Connection threads not yet ended.
    static int liveThreads();

private:
    DbConnection(std::shared_ptr<ConnectionWorker> worker, unsigned long threadId);
    std::shared_ptr<ConnectionWorker> _worker;
    unsigned long _threadId = 0;
    bool _spoiled = false;
    DbSettings _settings;
    QString _serverIdentity;
};

} // namespace velmora
