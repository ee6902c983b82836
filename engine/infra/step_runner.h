#pragma once

#include "engine/infra/db_connection.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <vector>

namespace velmora {

class ConnectionWorker;

// Runs `steps` one after another as a single job of `worker`: one hand-over
// there and one back. The server runs them in order, each answered before the
// next starts; a step marked sendAhead goes out together with the ones in
// front of it, so that a run of them costs one round trip. Each step has its
// own time limit, the first counted from now, the others from their start
// (the wait for their answer); the limits race the worker on this thread, and
// an answer that comes after its limit is dropped. The run stops at the first
// step that fails or runs out of time; the outcomes of the steps that ran come
// back in order, so the last one is the failure when there are fewer than
// `steps`, and it is marked timedOut when its limit ran out. A step given up
// before it started is never sent, unless it went ahead. The answer always
// reaches the caller from the event loop.
QCoro::Task<std::vector<CommandOutcome>> runStepsOn(std::shared_ptr<ConnectionWorker> worker,
                                                    std::vector<DbConnection::Step> steps);

} // namespace velmora
