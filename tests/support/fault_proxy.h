#pragma once

#include "engine/infra/settings.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::test {

// A TCP proxy on 127.0.0.1 in front of a server port, for fault tests: it can
// hold the bytes of either direction (the other side sees a stalled peer) or
// cut its connections. It runs on a thread of its own, so it keeps forwarding
// while the test thread blocks. Faults apply to the connections open when they
// are ordered; later connections pass normally, so a side connection to the
// same server still gets through.
//
//   FaultProxy proxy(serverPort);
//   settings.port = proxy.port();
//   ... proxy.stallUpstream(); ... proxy.resume(); ... proxy.cutAll();
class FaultProxy {
public:
    explicit FaultProxy(int targetPort, const QString &targetHost = QStringLiteral("127.0.0.1"));
    // In front of several servers, as one address in front of a cluster: a new
    // connection goes to the first of `targetPorts` that accepts it.
    explicit FaultProxy(std::vector<int> targetPorts, const QString &targetHost = QStringLiteral("127.0.0.1"));
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    int port() const { return _port; }

    // Client to server bytes of the open connections are held.
    void stallUpstream();
    // Server to client bytes of the open connections are held.
    void stallDownstream();
    // Both directions.
    void stallAll();
    // Lets held bytes of the open connections through again.
    void resume();
    // Closes every open connection at once.
    void cutAll();
    // On each open connection: the next client to server bytes go through,
    // then the server's answer is held (the request arrives, its reply never).
    void stallRepliesAfterNextRequest();
    // On each open connection: the next client to server bytes go through,
    // then the connection is cut.
    void cutAfterNextRequest();
    // On each open connection: `n` more client to server reads go through,
    // then the connection is cut. A client that waits for each answer
    // sends one request per read, so this cuts after its n-th request.
    void cutAfterRequests(int n);

    // Connections accepted from now on hold both directions for `delay` after
    // they were accepted, as a slow network or a busy server would hold their
    // handshake, and then pass (zero: no more delay). resume() lets the open
    // ones go at once.
    void delayNewConnections(std::chrono::milliseconds delay);

    // Connections accepted so far, and open now.
    int accepted() const { return _accepted.load(); }
    int open() const;

private:
    struct Link;
    enum class Order { StallUp, StallDown, StallAll, Resume, Cut, StallRepliesAfterNext, CutAfterNext };
    void order(Order o, int count = 1);
    void loop();
    void wake();

    void listen();

    QString _host;
    std::vector<int> _targetPorts;
    int _port = 0;
    int _listen = -1;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _stop{false};
    std::atomic<int> _accepted{0};
    std::atomic<long long> _newDelayMs{0};
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Link>> _links; // guarded by _mutex
    std::thread _thread;
};

// `settings` with the server reached through `proxy`: what a service whose
// connections the test cuts or stalls is made from.
inline DbSettings throughProxy(DbSettings settings, const FaultProxy &proxy) {
    settings.port = proxy.port();
    return settings;
}

} // namespace velmora::test
