#pragma once

#include "app/pages/view_record/dental_forms/dental_chart_cells.h"
#include "engine/pages/view_record/dental_forms/dental_chart_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QLayout;
class QLineEdit;
class QScrollArea;
class QStackedLayout;

namespace velmora {

// The dental chart of one patient: one character per tooth in two rows of
// cells for each of the four tooth groups, saved as one text in the patient's row.
class DentalChart : public QWidget {
    Q_OBJECT
public:
    // `start` loads the chart at once.
    DentalChart(const QString &pxName, int pxID, QWidget *parent = nullptr, bool start = true);
    ~DentalChart() override;
    Q_DISABLE_COPY_MOVE(DentalChart)

    DentalChartState *state() const { return _state; }
    const QString &pxName() const { return _pxName; }

    // The back arrow: asks first when there are unsaved changes.
    void leave();
    void showAlertDialogUnsaved();
    void showAlertDialogNoChanges();

    // The value a cell shows: its state's value, or what its editor holds
    // while the editor stands over it.
    QString cellText(ToothGroupId group, const QString &key) const;
    // Where a cell stands, in this screen's coordinates; empty without the cells.
    QRect cellRect(ToothGroupId group, const QString &key) const;
    // Opens the editor over a cell with its value selected, as Tab does, and
    // gives it the focus; false when the chart shows no such cell.
    bool editCell(ToothGroupId group, const QString &key);
    // The one line edit over the cell being edited; null until a cell is edited.
    QLineEdit *editor() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Shows the spinner, the error or the cells, as the state says. The cells
    // are made once and then only given the state's values; they are made
    // again only when the stored rows order their cells differently.
    void showState();
    void buildChart();
    void dropChart();
    QWidget *buildError();
    void onSave();
    void close();
    QLayout *buildHeader(QWidget *parent);
    QWidget *buildGroup(QWidget *parent, const ToothGroupInfo &group);
    // Puts the editor over a cell of `cells` and gives it the focus; `reason`
    // says how the cell was reached (a click puts the cursor where it pressed,
    // Tab selects the value, as a line edit does).
    void openEditor(ToothCells *cells, int row, int column, Qt::FocusReason reason, QPoint inCell = {});
    // The editor goes to the neighbouring cell the key points to: left and
    // right along its row, up and down to the row above or below (in the
    // group above or below, to the cell nearest on screen), to the row's ends;
    // at an edge it stays. Tab and Shift+Tab take the focus out of the cells:
    // the chart is one Tab stop.
    void moveEditor(CellEditor::Move move);
    void leaveCells(bool next);
    // The focus came to the chart by the keyboard: the editor goes back to
    // the cell it stood on, or to the first (`next`) or the last cell.
    void enterCells(bool next);
    void onEditorText(const QString &typed);
    // The editor's place and value after the state changed.
    void placeEditor();
    ToothCells *cellsOf(ToothGroupId group) const { return _cells[size_t(group)]; }

    QString _pxName;
    DentalChartState *_state = nullptr;
    QStackedLayout *_pages = nullptr;
    QWidget *_spinnerPage = nullptr;
    QWidget *_errorPage = nullptr;
    QWidget *_chartPage = nullptr;
    std::array<ToothCells *, 4> _cells{}; // by ToothGroupId, while the chart page is made
    CellEditor *_editor = nullptr;        // made at the first edit
    std::unique_ptr<CellStamp> _stamp;    // draws the cells' values
    // The cell under the editor, by its key, so that it follows its cell when
    // a load orders the row differently; and the value it held before the last typing.
    ToothGroupId _editGroup = ToothGroupId::UpperTemp;
    int _editRow = -1;
    QString _editKey;
    QString _editBefore;
    QPointer<QScrollArea> _scroll; // the chart's, once made
};

} // namespace velmora
