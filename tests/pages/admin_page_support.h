#pragma once
// What the tests of the administration pages (branches, users) share: the
// start against a database of their own, the rows they seed and read back, and
// the page shown in a window of the main screen's size.

#include "infra/mysql_service.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/notice.h"
#include "support/db_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace velmora::test {

inline QString sqlText(const QString &s) {
    return QStringLiteral("'") + QString(s).replace("'", "''") + QStringLiteral("'");
}

// The first column of every row, NULL spelt out.
inline QStringList column(const TestDatabase &db, const QString &sql) {
    QStringList out;
    for (const auto &row : db.admin(sql))
        out << row.value(0).value_or(QStringLiteral("NULL"));
    return out;
}

// Two saves started back to back; their answers in the order they were started.
inline QCoro::Task<void> both(QCoro::Task<QString> a, QCoro::Task<QString> b, QStringList *out) {
    out->append(co_await std::move(a));
    out->append(co_await std::move(b));
}

// Preferences in a file of `dir` and the database service on a database of
// the test's own; notices last 1.5 s.
inline std::unique_ptr<TestDatabase> startAdminPageTest(const QTemporaryDir &dir, const QString &database) {
    qputenv("VELMORA_PREFERENCES_FILE", dir.filePath(QStringLiteral("preferences.json")).toUtf8());
    Preferences::store().reload();
    auto db = std::make_unique<TestDatabase>(database);
    MySQLService::instance().setSettings(db->settings());
    setNoticeDurationMs(1500);
    return db;
}

// After a case: the dialogs it left open close, and what waits for deletion goes.
inline void closeDialogs() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void addPermissionRow(const TestDatabase &db, const QString &user, const QString &dept, const QString &branch) {
    db.admin(QStringLiteral("INSERT INTO permissions (department, branch, username) VALUES (%1, %2, %3)")
                 .arg(sqlText(dept), sqlText(branch), sqlText(user)));
}

// "username/department/branch" per row, in the order they were added.
inline QStringList storedPermissionRows(const TestDatabase &db) {
    return column(db, QStringLiteral("SELECT CONCAT(username, '/', department, '/', branch) FROM permissions "
                                     "ORDER BY permissionID"));
}

// The page, made in `window`, shown at the main screen's size.
template <class Page> Page *showInWindow(QWidget &window) {
    window.resize(825, 750);
    auto *page = new Page(&window);
    page->resize(window.size());
    window.show();
    return page;
}

// The `property` of each row named `rowName` that shows, in list order.
inline QStringList shownRows(QWidget *page, const QString &rowName, const char *property) {
    QStringList out;
    for (QWidget *row : page->findChildren<QWidget *>(rowName))
        if (row->isVisibleTo(page))
            out << row->property(property).toString();
    return out;
}

} // namespace velmora::test
