/*
 * Reads one cluster node directly as the administrator, over the socket listed for that node in
 * the test server's env file, and builds the desk inputs and consistency checks the cluster tests
 * use on top of those reads. onNode opens a new connection for every statement and closes it
 * before returning, so no session setting or transaction carries from one call to the next.
 * valueOnNode, opticalRowsByEncoder and checkMoneyAndStock all go through onNode. The QCOMPARE
 * checks in checkMoneyAndStock end only that function when they fail.
 */
#include "tests/support/cluster_nodes.h"

#include "tests/support/db_fixture.h"

#include <QByteArray>
#include <QDate>
#include <QTest>
#include <QtGlobal>

#include <mysql.h>

namespace velmora::test {

// The value is split on commas with empty pieces dropped, so "a,,b," gives two entries and a
// missing key gives an empty list.
QStringList clusterList(const char *key) {
    return TestServer::get().value(QLatin1String(key)).split(u',', Qt::SkipEmptyParts);
}

QList<QStringList> onNode(int node, const QString &database, const QString &sql, NodeRead read) {
    // QStringList::value gives an empty string for an index past the end, so an unknown node
    // yields an empty socket path rather than an out-of-range access.
    const QByteArray socket = clusterList("VELMORA_CLUSTER_SOCKETS").value(node).toUtf8();
    MYSQL *m = mysql_init(nullptr);
    unsigned int protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    const QByteArray db = database.toUtf8();
    QList<QStringList> rows;
    // A failed connection ends the whole test program through qFatal; node + 1 makes the message
    // count nodes from 1.
    if (!mysql_real_connect(m, "localhost", "root", nullptr, db.isEmpty() ? nullptr : db.constData(), 0,
                            socket.constData(), 0))
        qFatal("node %d: %s", node + 1, mysql_error(m));
    const QByteArray wait = "SET SESSION wsrep_sync_wait = 1";
    const QByteArray bytes = sql.toUtf8();
    // With Synced the wait setting runs first in the same session, and the short-circuit || means
    // the real statement is never sent when that setting fails; either failure is logged and
    // returns an empty list.
    if ((read == NodeRead::Synced && mysql_real_query(m, wait.constData(), (unsigned long)wait.size())) ||
        mysql_real_query(m, bytes.constData(), (unsigned long)bytes.size())) {
        qInfo("node %d: %s: %s", node + 1, mysql_error(m), bytes.constData());
        mysql_close(m);
        return rows;
    }
    // A statement with no result set, such as an UPDATE, leaves mysql_store_result null and so
    // also returns no rows.
    if (MYSQL_RES *res = mysql_store_result(m)) {
        const unsigned int n = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            QStringList r;
            for (unsigned int i = 0; i < n; ++i)
                r << (row[i] ? QString::fromUtf8(row[i]) : QStringLiteral("NULL"));
            rows << r;
        }
        mysql_free_result(res);
    }
    mysql_close(m);
    return rows;
}

QString valueOnNode(int node, const QString &database, const QString &sql, NodeRead read) {
    const auto rows = onNode(node, database, sql, read);
    // Empty both when no row came back and when the first row has no columns.
    return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
}

// Frame, quantity, branch and day are fixed, so only the patient and the encoder differ between
// the sales the desks save.
record_actions::FrameSaleInput frameSale(int patientID, const QString &encoder) {
    record_actions::FrameSaleInput in;
    in.patientID = patientID;
    in.frameNumber = QStringLiteral("F1");
    in.quantity = QStringLiteral("1");
    in.branch = QStringLiteral("North");
    in.day = QDate(2026, 3, 2);
    in.encoder = encoder;
    return in;
}

record_actions::EntryInput opticalEntry(int patientID, const QString &encoder, const QString &procedure,
                                        const QString &charged, const QString &paid) {
    record_actions::EntryInput in;
    in.department = Department::Optical;
    in.patientID = patientID;
    in.isAdmin = true;
    in.day = QDate(2026, 3, 2);
    in.encoder = encoder;
    in.procedure = procedure;
    in.charged = charged;
    in.paid = paid;
    in.branch = QStringLiteral("North");
    return in;
}

// COUNT(*) arrives as text and is turned into an int; an optometrist stored as NULL is counted
// under the key "NULL".
QHash<QString, int> opticalRowsByEncoder(int node, const QString &database) {
    QHash<QString, int> rows;
    for (const QStringList &r :
         onNode(node, database,
                QStringLiteral("SELECT optometrist, COUNT(*) FROM opticalTreatmentRecord GROUP BY optometrist")))
        rows.insert(r.value(0), r.value(1).toInt());
    return rows;
}

void checkMoneyAndStock(int node, const QString &database, int stockAtStart) {
    // Counts patients whose summed subtotaltobal differs from their opticalPatientBalances row, or
    // who have no such row: the LEFT JOIN turns a missing row into a NULL balance. Expecting "0"
    // means every patient with entries is balanced.
    QCOMPARE(valueOnNode(node, database,
                         QStringLiteral("SELECT COUNT(*) FROM (SELECT PatientID, SUM(subtotaltobal) AS s "
                                        "FROM opticalTreatmentRecord GROUP BY PatientID) AS e LEFT JOIN "
                                        "opticalPatientBalances AS b ON b.PatientID = e.PatientID "
                                        "WHERE b.balance IS NULL OR b.balance <> e.s")),
             QStringLiteral("0"));
    // Each stored row with exactly this procedure text counts as one frame taken; e.g.
    // stockAtStart 10 with 3 such rows expects a quantity of "7".
    const int sold = valueOnNode(node, database,
                                 QStringLiteral("SELECT COUNT(*) FROM opticalTreatmentRecord WHERE proce = "
                                                "'Buy frame: 1 F1'"))
                         .toInt();
    // valueOnNode reads the first row only, so this compares against the first frame line the
    // table returns.
    QCOMPARE(valueOnNode(node, database, QStringLiteral("SELECT quantity FROM opticalInventoryFrame")),
             QString::number(stockAtStart - sold));
}

} // namespace velmora::test
