#pragma once

#include "engine/pages/reports/day_list_model.h"
#include "engine/pages/reports/report_row.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace velmora {

// The frame of the per-branch day lists (sales and patients of the day, the
// patients behind a day's sales): a header row, then a spinner while loading,
// the rows, or "An error has occurred." with TRY AGAIN after a failed load.
// The header hides while loading and shows again after a failure, so the back
// arrow is always reachable once the load has ended.
class DayListPage : public QWidget {
    Q_OBJECT
public:
    enum class RowKind {
        Branch,  // a filled house, the branch and, when not empty, its total at the right
        Patient, // a person, the name over the subtitle, and the dental code at the right
    };

    // Rows are laid out by their index in the list; clicks report it.
    DayListPage(QWidget *parent, const QString &objectName, const QColor &spinnerColor, RowKind kind);

    // The rows shown; the list follows its changes, keeping the rows it already has.
    DayListModel *rows() const { return _model; }

signals:
    void retryRequested();
    void rowClicked(int index);

protected:
    void showPhase(bool loading, bool failed);
    // The back arrow at the front of the header (objectName "backButton").
    QToolButton *addBackArrow();
    // A header text in the main colour, "Poppins" 21.
    QLabel *addHeaderTitle(const QString &objectName);
    // The dark "No patients yet" dialog with its OK (objectName "noPatientsDialog").
    void showNoPatientsDialog();
    // Opens the chosen patient's record (in `department` when given); `reload`
    // runs when the record closes, while `owner` still lives.
    void openRecord(QObject *owner, std::function<void()> reload, std::optional<QString> department = std::nullopt);
    // Leaves the page: the navigator pops it when it is on top, else it closes.
    void leave();

    QWidget *_header = nullptr;
    QHBoxLayout *_headerLayout = nullptr;

private:
    void syncRows();
    QWidget *startRow(const QString &objectName);
    QWidget *addBranchRow();
    QWidget *addPatientRow();

    RowKind _kind;
    DayListModel *_model = nullptr;
    QList<QWidget *> _rows;
    QList<QWidget *> _dividers;

    QStackedLayout *_stack = nullptr;
    QWidget *_listPage = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QLabel *_errorText = nullptr;
};

} // namespace velmora
