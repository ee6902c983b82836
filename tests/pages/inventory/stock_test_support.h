#pragma once
// What the stock pages' tests share: their database, the signed-in user, the
// notices a state waited for, and the rows read back.

#include "infra/mysql_service.h"
#include "pages/inventory/stock_rules.h"
#include "support/db_fixture.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/notice.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace velmora::test {

// Preferences in `dir`, a database of the test's own, short notices.
inline std::unique_ptr<TestDatabase> startStockTest(const QTemporaryDir &dir, const QString &database) {
    qputenv("VELMORA_PREFERENCES_FILE", dir.filePath(QStringLiteral("preferences.json")).toUtf8());
    Preferences::store().reload();
    auto db = std::make_unique<TestDatabase>(database);
    MySQLService::instance().setSettings(db->settings());
    setNoticeDurationMs(300);
    return db;
}

inline void signInAs(const QString &role, const QString &department, const QStringList &optical = {},
                     const QStringList &dental = {}) {
    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), role);
    store.setText(QStringLiteral("department"), department);
    store.setText(QStringLiteral("name"), QStringLiteral("Ana Cruz"));
    store.setList(QStringLiteral("opticalPermissions"), optical);
    store.setList(QStringLiteral("dentalPermissions"), dental);
}

inline QCoro::Task<void> recordNotice(QStringList *log, QString text) {
    log->append(text);
    co_return;
}
// A notice shower that only writes down what it was asked to show.
inline stock::NoticeFn noticeLog(QStringList *log) {
    return [log](QString text) { return recordNotice(log, std::move(text)); };
}

// Every row of `sql`, its columns joined by "|".
inline QStringList rowsOf(const TestDatabase &db, const QString &sql) {
    QStringList out;
    for (const auto &row : db.admin(sql)) {
        QStringList cells;
        for (const auto &cell : row)
            cells << cell.value_or(QStringLiteral("NULL"));
        out << cells.join(u'|');
    }
    return out;
}

// The `column` of each shown row.
inline QStringList columnOf(const QList<stock::Row> &rows, const QString &column) {
    QStringList out;
    for (const stock::Row &r : rows)
        out << r.value(column);
    return out;
}

// The visible top-level dialog named `name`, if any.
inline QDialog *openDialog(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

inline void closeAllDialogs() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace velmora::test
