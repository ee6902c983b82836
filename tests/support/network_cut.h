#pragma once
// A cut of one loopback address's traffic on given TCP ports, made with an
// nftables table of the test's own: as a link that fails between buildings,
// the packets vanish and nobody is told. Nothing else is touched; the table
// goes when the cut heals, when the object goes, and, should the test program
// die first, by a watchdog that outlives it.

#include <QList>
#include <QString>

namespace velmora::test {

class LoopbackCut {
public:
    // Why no cut can be made here (nft missing, not root, nftables refused),
    // or empty when it can.
    static QString unavailableReason();

    // Every TCP packet from or to `host` on one of `ports` (either end) is to
    // be dropped once cut() has run.
    LoopbackCut(QString host, QList<int> ports);
    ~LoopbackCut();
    LoopbackCut(const LoopbackCut &) = delete;
    LoopbackCut &operator=(const LoopbackCut &) = delete;

    // Makes the cut; empty, or nft's complaint.
    QString cut();
    // Removes the table again (nothing when there is none).
    void heal();
    const QString &table() const { return _table; }

private:
    QString _host;
    QList<int> _ports;
    QString _table;
    bool _cut = false;
    qint64 _watchdog = 0;
};

} // namespace velmora::test
