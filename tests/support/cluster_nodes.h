#pragma once
// The test cluster's nodes as the administrator sees them, each through its
// own socket, for what a test reads on one node apart from the program.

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

} // namespace velmora::test
