/*
 * Drops loopback TCP packets on chosen ports by loading, through the nft program, an nftables
 * table that lives only as long as one LoopbackCut. cut() starts a shell watchdog before it loads
 * the table. heal(), which the destructor also runs, deletes the table and stops the watchdog.
 * unavailableReason() tells a test beforehand whether nft can work here at all.
 */
#include "tests/support/network_cut.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <unistd.h>

namespace velmora::test {

namespace {

// Tries PATH first, then /usr/sbin and /sbin for a PATH that lacks them.
QString nftPath() {
    QString path = QStandardPaths::findExecutable(QStringLiteral("nft"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("nft"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// Runs nft with `args`, `script` on its input; empty, or what it said.
QString runNft(const QStringList &args, const QByteArray &script = {}) {
    // Merged channels bring nft's error text into the returned message. Closing the write channel
    // ends its input, which nft needs in order to finish reading a script from standard input. A
    // run longer than 10 s is killed.
    QProcess nft;
    nft.setProcessChannelMode(QProcess::MergedChannels);
    nft.start(nftPath(), args);
    if (!nft.waitForStarted(5000))
        return QStringLiteral("nft did not start");
    if (!script.isEmpty())
        nft.write(script);
    nft.closeWriteChannel();
    if (!nft.waitForFinished(10000)) {
        nft.kill();
        nft.waitForFinished(1000);
        return QStringLiteral("nft did not finish");
    }
    if (nft.exitStatus() != QProcess::NormalExit || nft.exitCode() != 0)
        return QString::fromUtf8(nft.readAll()).trimmed() + QStringLiteral(" (nft exit %1)").arg(nft.exitCode());
    return {};
}

} // namespace

// The checks run in order. A successful listing shows nft actually works here, not just that it is
// installed and the user is root.
QString LoopbackCut::unavailableReason() {
    if (nftPath().isEmpty())
        return QStringLiteral("nft (package nftables) is not installed");
    if (::geteuid() != 0)
        return QStringLiteral("cutting loopback traffic with nftables needs root");
    const QString listed = runNft({QStringLiteral("list"), QStringLiteral("tables")});
    if (!listed.isEmpty())
        return QStringLiteral("nftables refused to list its tables here: ") + listed;
    return {};
}

// The process id plus a per-process counter keeps table names apart: the third object made in
// process 4242 gets velmora_cut_4242_2.
LoopbackCut::LoopbackCut(QString host, QList<int> ports) : _host(std::move(host)), _ports(std::move(ports)) {
    static std::atomic<int> counter{0};
    _table = QStringLiteral("velmora_cut_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetch_add(1));
}

LoopbackCut::~LoopbackCut() { heal(); }

// A second call while the cut is in place does nothing.
QString LoopbackCut::cut() {
    if (_cut)
        return {};
    QStringList ports;
    for (int p : _ports)
        ports << QString::number(p);
    // Ports 3306 and 33060 give the set { 3306, 33060 }. The four rules match the host as source
    // or destination, with the port on either side.
    const QString set = QStringLiteral("{ %1 }").arg(ports.join(QStringLiteral(", ")));
    // The input hook: on the loopback every packet passes it once, and a
    // packet dropped there vanishes without an error to its sender.
    const QString script = QStringLiteral("table inet %1 {\n"
                                          "  chain input {\n"
                                          "    type filter hook input priority filter; policy accept;\n"
                                          "    ip saddr %2 tcp sport %3 drop\n"
                                          "    ip saddr %2 tcp dport %3 drop\n"
                                          "    ip daddr %2 tcp sport %3 drop\n"
                                          "    ip daddr %2 tcp dport %3 drop\n"
                                          "  }\n"
                                          "}\n")
                               .arg(_table, _host, set);
    // The watchdog first: once the table exists, it goes with the program
    // whatever ends it (an abort, a time-out's kill).
    const QString watch =
        QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; '%2' delete table inet %3 2>/dev/null")
            .arg(QCoreApplication::applicationPid())
            .arg(nftPath(), _table);
    // The watchdog checks the test's pid once a second with kill -0.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), watch}, QString(), &_watchdog))
        return QStringLiteral("the watchdog that removes the table did not start");
    // If loading fails, heal() stops the watchdog that was just started. _cut is still false at
    // that point, so no delete is tried.
    const QString failed = runNft({QStringLiteral("-f"), QStringLiteral("-")}, script.toUtf8());
    if (!failed.isEmpty()) {
        heal();
        return failed;
    }
    _cut = true;
    return {};
}

// The delete runs only when _cut is set, so nft is never asked to remove a table that was not
// made.
void LoopbackCut::heal() {
    if (_cut) {
        runNft({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), _table});
        _cut = false;
    }
    if (_watchdog > 0) {
        ::kill(pid_t(_watchdog), SIGTERM);
        _watchdog = 0;
    }
}

} // namespace velmora::test
