#pragma once
// What the tests of the administration pages (branches, users) share: the
// rows they seed and read back, and the page shown in a window of the main
// screen's size.

#include "support/db_fixture.h"

#include <QLayout>
#include <QStringList>
#include <QWidget>
#include <algorithm>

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

// The `property` of each row named `rowName` that shows, in list order.
// The order is the list's layout's, which need not be the order the rows were
// made in: a page keeps the rows of entries it still lists.
inline QStringList shownRows(QWidget *page, const QString &rowName, const char *property) {
    QList<QWidget *> rows;
    for (QWidget *row : page->findChildren<QWidget *>(rowName))
        if (row->isVisibleTo(page))
            rows << row;
    const auto place = [](QWidget *row) {
        QLayout *list = row->parentWidget() ? row->parentWidget()->layout() : nullptr;
        return list ? list->indexOf(row) : -1;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](QWidget *a, QWidget *b) { return place(a) < place(b); });
    QStringList out;
    for (QWidget *row : std::as_const(rows))
        out << row->property(property).toString();
    return out;
}

} // namespace velmora::test
