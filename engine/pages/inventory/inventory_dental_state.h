#pragma once

#include "engine/infra/mysql_service.h"
#include "engine/pages/inventory/stock_rules.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace velmora {

// The chain's one list of dental supplies: every item, a search on the page,
// the add that merges by name, the edit of an item and an administrator's
// deletion.
class InventoryDentalState : public QObject {
    Q_OBJECT
public:
    explicit InventoryDentalState(QObject *parent = nullptr);

    bool isAdmin() const { return _isAdmin; }
    bool isLoading() const { return _isLoading; }
    bool isAdding() const { return _isAdding; }
    bool isEditing() const { return _isEditing; }
    // The last load failed: the page says so and offers TRY AGAIN, not an empty table.
    bool loadFailed() const { return _lastLoadFailed; }
    // What the page says of the last failed load.
    const QString &failureText() const { return _failureText; }
    const QList<stock::Row> &allItems() const { return _allItems; }
    // The rows the table shows: the items, or those the search found, and last
    // the blank filler row (no `ItemID`).
    const QList<stock::Row> &shownItems() const { return _shownItems; }
    static bool isFiller(const stock::Row &row) { return !row.has(QStringLiteral("ItemID")); }

    // The search field and the five fields the add and the edit dialogs share.
    QString searchText;
    QString item, note, quantity, capital, srp;

    void setNoticeShower(stock::NoticeFn show) { _showNotice = std::move(show); }
    // The service the statements go through: the program's own unless a test
    // plays a second desk.
    void useDatabase(MySQLService &db) { _db = &db; }
    MySQLService &db() const { return *_db; }

    // Loads every item; a failure ends the spinner and says so.
    QCoro::Task<void> getInventory();
    // Enter or the search icon: the items whose name holds the text, blanks
    // around it and letter case ignored.
    void searchInventory();

    // SUBMIT of the add dialog: with a blank the notice shows and the dialog
    // stays. Else the quantity is added to the item of that name in one
    // statement, or a new item is made; on success the dialog closes, the
    // fields empty and the list reloads; on a failure the dialog stays.
    QCoro::Task<bool> addItem();

    // A tap on the row at `index` of the shown rows: its texts go into the
    // fields. False for the filler row.
    bool beginEdit(int index);
    const stock::Row &editing() const { return _editing; }
    // EDIT of the edit dialog: writes the fields while the item still holds
    // what the dialog was opened with.
    QCoro::Task<bool> editItem();

    // An administrator's long press on the row at `index`; false for anyone
    // else and for the filler row.
    bool beginDelete(int index);
    QCoro::Task<void> deleteItem();

    // CANCEL of either dialog.
    void clearFields();
    // "Items" or "Note" after a SUBMIT or EDIT that the database refused for
    // that text's length (the dialog stays); empty otherwise.
    const QString &tooLongColumn() const { return _tooLongColumn; }

signals:
    void changed();
    void message(const QString &text); // the message bar
    void dialogDone();                 // the open add or edit dialog closes
    void searchDone();                 // the search field lets go of the focus

private:
    QCoro::Task<void> notice(QString text);
    // The five fields read as the columns hold them; absent when one does not read.
    struct Values {
        QString item, note, capital, srp;
        int quantity = 0;
    };
    std::optional<Values> readFields() const;
    bool anyFieldEmpty() const;
    // Why SUBMIT or EDIT refuses the fields: a price beyond the amount rule
    // says so, anything else is "Please review your entries.".
    QString fieldsRefusal() const;
    // The fields SUBMIT and EDIT write; absent, after the notice of the
    // refusal, when they do not read.
    QCoro::Task<std::optional<Values>> acceptedFields();
    void setFlag(bool &flag, bool value);
    static stock::Row fillerRow();

    stock::NoticeFn _showNotice;
    MySQLService *_db;
    bool _isAdmin = false;
    bool _isLoading = false;
    bool _isAdding = false;
    bool _isEditing = false;
    QString _tooLongColumn;
    QList<stock::Row> _allItems;
    QList<stock::Row> _shownItems;
    stock::Row _editing;
    stock::Row _deleting;
    LoadGuard _loads{this};
    bool _lastLoadFailed = false;
    QString _failureText;
};

} // namespace velmora
