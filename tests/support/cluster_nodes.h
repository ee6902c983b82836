#pragma once
// The test cluster's nodes as the administrator sees them, each through its
// own socket, for what a test reads on one node apart from the program.

#include "engine/pages/view_record/record_actions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::test {

// A list the cluster fixture gives, one entry a node (sockets, ports,
// pid files, group hosts and ports), from the test server's env file.
QStringList clusterList(const char *key);

// Whether a read waits until the node has applied everything the cluster
// committed before it (only a node in the cluster can).
enum class NodeRead { Synced, AsItIs };

// A statement as the administrator on node `node` (counted from 0), in
// `database` (none when empty); its rows, NULL read as "NULL". A node that
// refuses it gives no rows, and the test's log says why.
QList<QStringList> onNode(int node, const QString &database, const QString &sql, NodeRead read = NodeRead::Synced);
// The first value of the first row, or empty.
QString valueOnNode(int node, const QString &database, const QString &sql, NodeRead read = NodeRead::Synced);

// What the cluster tests' desks save, in the optical department of branch
// "North" on 2 March 2026, as an administrator: one frame F1 sold, or an entry.
record_actions::FrameSaleInput frameSale(int patientID, const QString &encoder);
record_actions::EntryInput opticalEntry(int patientID, const QString &encoder, const QString &procedure,
                                        const QString &charged, const QString &paid);

// On node `node`: how many optical entries each encoder has.
QHash<QString, int> opticalRowsByEncoder(int node, const QString &database);

// On node `node`: every optical balance is the sum of its entries, and the
// frame line holds `stockAtStart` less the frames the stored sales took.
// Call it through CHECKED (tests/support/checks.h).
void checkMoneyAndStock(int node, const QString &database, int stockAtStart);

} // namespace velmora::test
