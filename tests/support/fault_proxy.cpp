/*
 * Forwards TCP between loopback clients and a server port on a thread of its own, while the test
 * thread orders faults. Each accepted client is paired with a server socket in a Link. The public
 * calls only set a link's flags under _mutex and write a byte to a wake pipe. loop() rebuilds its
 * poll list from those flags on every pass. Cut links are closed and removed at the top of the
 * next pass, which is what lowers open().
 */
#include "tests/support/fault_proxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {

// One accepted client and the server socket opened for it, with the faults ordered on it; its
// fields are read and changed only under _mutex.
struct FaultProxy::Link {
    int client = -1;
    int server = -1;
    bool stallUp = false;
    bool stallDown = false;
    bool cut = false;
    bool stallDownAfterNextUp = false;
    int cutAfterUp = 0; // reads upstream still to go through before the cut; 0: none ordered
    std::chrono::steady_clock::time_point heldUntil{}; // both directions wait until then
};

namespace {

// MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE.
// Partial sends loop, EINTR retries, and a zero-byte send counts as a failure.
bool writeAll(int fd, const char *data, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// Uses a blocking connect and returns -1 when the socket or the connect fails. TCP_NODELAY
// forwards small chunks at once instead of holding them back.
int connectTo(const QString &host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

FaultProxy::FaultProxy(int targetPort, const QString &targetHost) : _host(targetHost), _targetPorts{targetPort} {
    listen();
}

FaultProxy::FaultProxy(std::vector<int> targetPorts, const QString &targetHost)
    : _host(targetHost), _targetPorts(std::move(targetPorts)) {
    listen();
}

// Port 0 lets the kernel pick a free port, which getsockname reads back. The pipe is non-blocking,
// so wake() never blocks and the loop can drain it to empty. The thread starts only once every
// descriptor it polls exists.
void FaultProxy::listen() {
    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (_listen < 0 || ::bind(_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(_listen, 64) != 0)
        throw std::runtime_error("the fault proxy cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(_listen, reinterpret_cast<sockaddr *>(&a), &len);
    _port = ntohs(a.sin_port);
    if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("the fault proxy cannot make its pipe");
    _thread = std::thread([this] { loop(); });
}

// Joining the thread first means no pass of loop() still uses the links, so they are closed here
// without the lock.
FaultProxy::~FaultProxy() {
    _stop = true;
    wake();
    _thread.join();
    for (auto &l : _links) {
        if (l->client >= 0)
            ::close(l->client);
        if (l->server >= 0)
            ::close(l->server);
    }
    ::close(_listen);
    ::close(_wake[0]);
    ::close(_wake[1]);
}

// A failed write, as when the pipe is full, is harmless: the bytes not yet read already wake the
// loop.
void FaultProxy::wake() {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(_wake[1], &c, 1);
}

// Only the links that exist now are marked; a link accepted later starts with every flag clear.
// CutAfterNext with a count of 0 or less still lets one read through.
void FaultProxy::order(Order o, int count) {
    {
        std::lock_guard lock(_mutex);
        for (auto &l : _links) {
            switch (o) {
            case Order::StallUp: l->stallUp = true; break;
            case Order::StallDown: l->stallDown = true; break;
            case Order::StallAll: l->stallUp = l->stallDown = true; break;
            case Order::Resume:
                l->stallUp = l->stallDown = l->stallDownAfterNextUp = false;
                l->cutAfterUp = 0;
                l->heldUntil = {};
                break;
            case Order::Cut: l->cut = true; break;
            case Order::StallRepliesAfterNext: l->stallDownAfterNextUp = true; break;
            case Order::CutAfterNext: l->cutAfterUp = qMax(1, count); break;
            }
        }
    }
    wake();
}

void FaultProxy::delayNewConnections(std::chrono::milliseconds delay) {
    _newDelayMs = delay.count();
    wake();
}

void FaultProxy::stallUpstream() { order(Order::StallUp); }
void FaultProxy::stallDownstream() { order(Order::StallDown); }
void FaultProxy::stallAll() { order(Order::StallAll); }
void FaultProxy::resume() { order(Order::Resume); }
// Waits at most 500 rounds of 2 ms, about one second, before returning even if links remain.
void FaultProxy::cutAll() {
    order(Order::Cut);
    // Returns once the loop has closed them.
    for (int i = 0; i < 500 && open() > 0; ++i)
        ::usleep(2000);
}
void FaultProxy::stallRepliesAfterNextRequest() { order(Order::StallRepliesAfterNext); }
void FaultProxy::cutAfterNextRequest() { order(Order::CutAfterNext); }
void FaultProxy::cutAfterRequests(int n) { order(Order::CutAfterNext, n); }

int FaultProxy::open() const {
    std::lock_guard lock(_mutex);
    int n = 0;
    for (const auto &l : _links)
        n += l->client >= 0 ? 1 : 0;
    return n;
}

// Entry 0 of fds is the wake pipe and entry 1 the listening socket, then one entry follows per
// unstalled direction of each link. owners[i - 2] names the link and direction of entry i.
void FaultProxy::loop() {
    std::vector<char> buffer(64 * 1024);
    while (!_stop) {
        std::vector<pollfd> fds{{_wake[0], POLLIN, 0}, {_listen, POLLIN, 0}};
        std::vector<std::pair<std::shared_ptr<Link>, bool>> owners; // link, upstream side
        const auto now = std::chrono::steady_clock::now();
        int waitMs = 1000;
        {
            std::lock_guard lock(_mutex);
            for (auto it = _links.begin(); it != _links.end();) {
                Link &l = **it;
                if (l.cut) {
                    ::shutdown(l.client, SHUT_RDWR);
                    ::shutdown(l.server, SHUT_RDWR);
                    ::close(l.client);
                    ::close(l.server);
                    it = _links.erase(it);
                    continue;
                }
                if (l.heldUntil > now) {
                    using namespace std::chrono;
                    // The wait ends just after the earliest hold expires: with 250.3 ms left, ceil
                    // gives 251.
                    waitMs = int(std::min<long long>(waitMs, ceil<milliseconds>(l.heldUntil - now).count()));
                    ++it;
                    continue;
                }
                // A stalled direction is simply not read: its bytes wait in the kernel.
                if (!l.stallUp) {
                    fds.push_back({l.client, POLLIN, 0});
                    owners.emplace_back(*it, true);
                }
                if (!l.stallDown) {
                    fds.push_back({l.server, POLLIN, 0});
                    owners.emplace_back(*it, false);
                }
                ++it;
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), waitMs) <= 0)
            continue;
        if (fds[0].revents) {
            char drain[64];
            while (::read(_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                int server = -1;
                // The first target that accepts gets the connection. If none does, the client is
                // closed and no link is made.
                for (size_t k = 0; server < 0 && k < _targetPorts.size(); ++k)
                    server = connectTo(_host, _targetPorts[k]);
                if (server < 0) {
                    ::close(client);
                } else {
                    auto link = std::make_shared<Link>();
                    link->client = client;
                    link->server = server;
                    if (const long long delay = _newDelayMs.load(); delay > 0)
                        link->heldUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
                    std::lock_guard lock(_mutex);
                    _links.push_back(link);
                    ++_accepted;
                }
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // The lock is taken per entry, because order() may have changed the flags after the
            // list was built.
            std::lock_guard lock(_mutex);
            Link &l = *owners[i - 2].first;
            const bool up = owners[i - 2].second;
            if (l.cut || (up ? l.stallUp : l.stallDown))
                continue; // ordered while polling
            const ssize_t n = ::recv(up ? l.client : l.server, buffer.data(), buffer.size(), 0);
            // recv returns 0 when that side has closed; an error on either socket is treated the
            // same way.
            if (n <= 0 || !writeAll(up ? l.server : l.client, buffer.data(), n)) {
                l.cut = true; // one side closed: close the other as well
                continue;
            }
            // Counts upstream reads, not requests. cutAfterRequests(2) sets 2; the first read
            // leaves 1, and the second leaves 0 and marks the link. Its sockets close at the next
            // pass, after those bytes went through.
            if (up && l.cutAfterUp > 0 && --l.cutAfterUp == 0)
                l.cut = true;
            // The read that carried the request has already been forwarded, so the server gets it
            // while its reply is no longer read.
            if (up && l.stallDownAfterNextUp) {
                l.stallDownAfterNextUp = false;
                l.stallDown = true;
            }
        }
    }
}

} // namespace velmora::test
