#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QObject;

namespace velmora::connectivity {

// Resolves `host` and calls `done(true)` once it has an address, `done(false)`
// when it has none or the lookup fails. `context` bounds the call.
using Resolver = std::function<void(const QString &host, QObject *context, std::function<void(bool)> done)>;

// What a host lookup has to bring back to count as a connection.
enum class Needs { AnyAddress, UsableFirstAddress };

// Whether the connectivity host of the settings resolves within `limitMs`
// (longer counts as no connection): through `resolver` when it is set, else
// through a host lookup. `context` bounds the lookup.
QCoro::Task<bool> hostResolves(Resolver resolver, QObject *context, int limitMs, Needs needs = Needs::AnyAddress);

} // namespace velmora::connectivity
