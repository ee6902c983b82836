#pragma once

#include "engine/pages/reports/day_list_model.h"
#include "engine/pages/reports/report_row.h"

#include <QColor>
#include <QFont>
#include <QListView>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QToolButton;

namespace velmora {

// The rows of a day list, drawn by its delegate from a `DayListModel`: an icon,
// the title (over the subtitle for a patient) and the text at the right, a thin
// line above every row but the first, the row under the mouse lit. A click
// (press and release on one row) reports the row; a branch's name shows whole
// as the tool tip of its text. The list is a Tab stop: arrows move between the
// rows, Enter or Space reports the framed row as a click does.
class DayListView : public QListView {
    Q_OBJECT
public:
    enum class Kind {
        Branch,  // a filled house, the branch and, when not empty, its total at the right
        Patient, // a person, the name over the subtitle, and the dental code at the right
    };

    // Where the parts of a row stand in the viewport and what they show.
    struct ShownRow {
        QRect rect;     // the row, under the line above it
        QRect icon;     // the icon's picture
        QRect title;    // the room of each text; `trailing` empty when it is hidden
        QRect subtitle; // patients only
        QRect trailing;
        QString titleText; // as drawn: a long branch ends in an ellipsis
        QString subtitleText;
        QString trailingText;
    };

    DayListView(QWidget *parent, Kind kind, DayListModel *model);

    Kind kind() const { return _kind; }
    DayListModel *rows() const { return _model; }
    // Row `row` as drawn now.
    ShownRow shownRow(int row) const;
    // Row `row` laid out in `rect` (the row with the line above it).
    ShownRow layoutRow(const QRect &rect, int row) const;
    // The height of row `row` without the line above it.
    int rowHeight(int row) const;
    // The row at `at` in the viewport, -1 on the line between two rows or below the last.
    int rowAt(QPoint at) const;
    int hoveredRow() const { return _hovered; }
    const QPixmap &iconPicture() const { return _icon; }
    QFont titleFont() const { return _titleFont; }
    QFont subtitleFont() const { return _subtitleFont; }
    QFont trailingFont() const { return _trailingFont; }

signals:
    void rowClicked(int row);

protected:
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void updateGeometries() override;

private:
    void setHovered(int row);

    Kind _kind;
    DayListModel *_model;
    QPixmap _icon;
    QSize _iconSize;
    QFont _titleFont;
    QFont _subtitleFont;
    QFont _trailingFont;
    int _hovered = -1;
    int _pressed = -1;
};

// The frame of the per-branch day lists (sales and patients of the day, the
// patients behind a day's sales): a header row, then a spinner while loading,
// the rows, or "An error has occurred." with TRY AGAIN after a failed load.
// The header hides while loading and shows again after a failure, so the back
// arrow is always reachable once the load has ended.
class DayListPage : public QWidget {
    Q_OBJECT
public:
    using RowKind = DayListView::Kind;

    // Rows are laid out by their index in the list; clicks report it.
    DayListPage(QWidget *parent, const QString &objectName, const QColor &spinnerColor, RowKind kind);

    // The rows shown; the list follows their changes.
    DayListModel *rows() const { return _model; }
    DayListView *list() const { return _list; }

signals:
    void retryRequested();
    void rowClicked(int index);

protected:
    // The spinner, the rows or, after a failed load, `failureText` with TRY AGAIN.
    void showPhase(bool loading, bool failed, const QString &failureText);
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
    DayListModel *_model = nullptr;
    DayListView *_list = nullptr;

    QStackedLayout *_stack = nullptr;
    QLabel *_errorText = nullptr;
};

} // namespace velmora
