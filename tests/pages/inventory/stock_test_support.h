#pragma once
// What the stock pages' tests share: the notices a state waited for and the
// rows it shows.

#include "engine/pages/inventory/stock_rules.h"

#include <QStringList>

namespace velmora::test {

inline QCoro::Task<void> recordNotice(QStringList *log, QString text) {
    log->append(text);
    co_return;
}
// A notice shower that only writes down what it was asked to show.
inline stock::NoticeFn noticeLog(QStringList *log) {
    return [log](QString text) { return recordNotice(log, std::move(text)); };
}

// The `column` of each shown row.
inline QStringList columnOf(const QList<stock::Row> &rows, const QString &column) {
    QStringList out;
    for (const stock::Row &r : rows)
        out << r.value(column);
    return out;
}

} // namespace velmora::test
