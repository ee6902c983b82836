#pragma once

#include "engine/infra/mysql_service.h"
#include "engine/model/department.h"
#include "engine/pages/inventory/stock_rules.h"
#include "engine/utils/load_guard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// A branch's lines of one kind of stock (lenses, frames) as a page shows them:
// the branch picker, the lines, the search on one column, the edit of a line's
// quantity and an administrator's deletion of a line. The add is the kind's own.
class BranchStockState : public QObject {
    Q_OBJECT
public:
    // The table and the texts of one kind of stock.
    struct Kind {
        QString table;        // "opticalInventoryLens"
        QString idColumn;     // "LensID"
        QString listColumns;  // "LensID, type, grade, quantity, price, branch"
        QString searchColumn; // "grade": the search looks at this column only
        QString edited;       // "Lens edited."
        QString deleted;      // "Lens deleted."
        QString alreadyGone;  // the line to delete or edit no longer exists
        QString changedMeanwhile;
        QString (*lineName)(const stock::Row &) = nullptr; // "frame \"F-77\"", as a refusal names the line
    };

    BranchStockState(Kind kind, QObject *parent);

    const Kind &kind() const { return _kind; }
    bool isAdmin() const { return _isAdmin; }
    const std::optional<Department> &department() const { return _department; }
    const QStringList &branchOptions() const { return _branchOptions; }
    const QString &selectedBranch() const { return _selectedBranch; }
    // Empty while the placeholder is chosen: a real branch named "Select" is
    // still a branch, told from the placeholder by its place in the picker.
    bool branchChosen() const { return !_selectedBranch.isEmpty(); }
    // The picker's row of the choice: 0, the placeholder, when none is chosen.
    int selectedIndex() const { return branchChosen() ? int(_branchOptions.indexOf(_selectedBranch, 1)) : 0; }
    const QList<stock::Row> &rows() const { return _rows; }
    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    // The branches could not be read, or the chosen branch's lines: the page
    // says so and offers TRY AGAIN (`retryLoad`), not an empty picker or table.
    bool branchesFailed() const { return _branchesFailed; }
    bool linesFailed() const { return _linesFailed; }
    // What the page says of the last failed load (of the branches or the lines).
    const QString &failureText() const { return _failureText; }
    // The branches are read again after a failed read.
    bool rereadingBranches() const { return _rereadingBranches; }
    // TRY AGAIN: reads again what failed.
    QCoro::Task<void> retryLoad();

    const QString &searchText() const { return _searchText; }
    void setSearchText(const QString &text) { _searchText = text; }
    const QString &editQuantityText() const { return _editQuantity; }
    void setEditQuantityText(const QString &text) { _editQuantity = text; }
    const stock::Row &editing() const { return _editing; }
    const stock::Row &deleting() const { return _deleting; }

    // The notices the state waits for (over the open dialog, or the page).
    void setNoticeShower(stock::NoticeFn show) { _showNotice = std::move(show); }
    // The service the statements go through: the program's own unless a test
    // plays a second desk.
    void useDatabase(MySQLService &db) { _db = &db; }
    MySQLService &db() const { return *_db; }

    // Fills the branch picker: every branch for an administrator, else the permissions
    // of the current department; "Select" first.
    QCoro::Task<void> getBranches();
    // A choice in the picker: shows that branch's lines (empty, the placeholder: none).
    QCoro::Task<void> chooseBranch(QString branch);
    // Loads the lines of the chosen branch; a failure ends the spinner and says so.
    QCoro::Task<void> getLines();
    // Enter or the search icon. True when it ran and found nothing (the page
    // then asks `showNoneFound`).
    QCoro::Task<bool> searchLines();
    // The "OK" of the empty-search dialog: the search field empties and the
    // whole branch shows again.
    QCoro::Task<void> clearSearch();

    // A tap on the line at `index`: it becomes the line being edited.
    bool beginEdit(int index);
    // SUBMIT of the edit dialog: false when the text is the one shown (nothing
    // to do). Else the dialog closes, then `submitEdit` runs.
    bool editChanged() const { return _editQuantity != _editing.value(QStringLiteral("quantity")); }
    // Writes the new quantity while the line still holds the quantity shown,
    // then reloads. Returns true when it wrote.
    QCoro::Task<bool> submitEdit();

    // An administrator's long press on the line at `index`; false for anyone else.
    bool beginDelete(int index);
    // YES of the confirmation: deletes exactly that line of that branch, reloads.
    QCoro::Task<void> deleteLine();

signals:
    void changed();
    void message(const QString &text, bool defaultFont); // the message bar
    void dialogDone();                                   // the add dialog closes

protected:
    void setSaving(bool saving);
    QCoro::Task<void> notice(QString text);

private:
    // False when it failed (and said so) or a later load took over.
    QCoro::Task<bool> loadLines(QString searchPattern);

    Kind _kind;
    stock::NoticeFn _showNotice;
    MySQLService *_db;
    bool _isAdmin = false;
    std::optional<Department> _department;
    QStringList _branchOptions;
    QString _selectedBranch; // empty: the placeholder
    QList<stock::Row> _rows;
    bool _isLoading = true;
    bool _isSaving = false;
    bool _branchesFailed = false;
    bool _rereadingBranches = false;
    bool _linesFailed = false;
    QString _failureText;
    QString _searchText;
    QString _editQuantity;
    stock::Row _editing;
    stock::Row _deleting;
    LoadGuard _loads{this};
};

} // namespace velmora
