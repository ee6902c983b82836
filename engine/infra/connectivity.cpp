/*
 * Checks whether the connectivity host from the settings resolves. Either the given resolver or a
 * Qt host lookup completes a shared Completion, and the coroutine waits on it for at most limitMs;
 * running out of time yields false.
 */
#include "engine/infra/connectivity.h"

#include "engine/infra/completion.h"
#include "engine/infra/settings.h"

#include <QHostInfo>

namespace velmora::connectivity {

QCoro::Task<bool> hostResolves(Resolver resolver, QObject *context, int limitMs, Needs needs) {
    auto resolved = std::make_shared<Completion<bool>>();
    std::function<void(bool)> done = [resolved](bool ok) { resolved->complete(ok); };
    const QString host = Settings::current().connectivityHost;
    if (resolver) {
        resolver(host, context, std::move(done));
    } else {
        QHostInfo::lookupHost(host, context, [done = std::move(done), needs](const QHostInfo &info) {
            const QList<QHostAddress> addresses = info.addresses();
            // With UsableFirstAddress the first address must also be non-null; with AnyAddress any
            // returned address counts.
            done(info.error() == QHostInfo::NoError && !addresses.isEmpty() &&
                 (needs == Needs::AnyAddress || !addresses.first().isNull()));
        });
    }
    co_return co_await CompletionAwaiter<bool>(resolved, limitMs, [] { return false; });
}

} // namespace velmora::connectivity
