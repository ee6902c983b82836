#pragma once
// What the tests of the administration pages (branches, users) share: the
// rows they seed and read back, and the page shown in a window of the main
// screen's size.

#include "tests/support/action_lists.h"
#include "tests/support/db_fixture.h"

#include <QStringList>
#include <QWidget>

namespace velmora::test {

// Two saves started back to back; their answers in the order they were started.
inline QCoro::Task<void> both(QCoro::Task<QString> a, QCoro::Task<QString> b, QStringList *out) {
    out->append(co_await std::move(a));
    out->append(co_await std::move(b));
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
template <class Page>
Page *showInWindow(QWidget &window) {
    window.resize(825, 750);
    auto *page = new Page(&window);
    page->resize(window.size());
    window.show();
    return page;
}

} // namespace velmora::test
