#pragma once
// The rows of a short list with buttons as a test reads them, and its buttons
// clicked with the mouse.

#include "app/utils/ui/action_list.h"

#include <QStringList>
#include <QTest>
#include <QWidget>

namespace velmora::test {

// The row list `listName` in `parent`.
inline ActionList *rowList(QWidget *parent, const QString &listName) {
    return parent->findChild<ActionList *>(listName);
}

// The keys of the rows the list `listName` of `page` shows, in list order.
inline QStringList shownRows(QWidget *page, const QString &listName) {
    QStringList out;
    if (ActionList *list = rowList(page, listName); list && list->isVisibleTo(page))
        for (const ActionListRow &row : list->shownRows())
            out << row.key;
    return out;
}

// The place of the row of `key` in `list`, -1 without one.
inline int rowOf(const ActionList *list, const QString &key) {
    const QList<ActionListRow> &rows = list->shownRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).key == key)
            return i;
    return -1;
}

// Whether the row of `key` shows the button `button` in sight.
inline bool showsRowButton(const ActionList *list, const QString &key, const QString &button) {
    const QRect at = list->buttonRect(rowOf(list, key), button);
    return !at.isEmpty() && list->isVisible() && list->viewport()->rect().contains(at);
}

// Clicks the button `button` of the row of `key` with the mouse, as staff do.
inline bool clickRowButton(ActionList *list, const QString &key, const QString &button) {
    const QRect at = list->buttonRect(rowOf(list, key), button);
    if (at.isEmpty())
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    return true;
}

} // namespace velmora::test
