#pragma once

#include "engine/pages/view_record/dental_forms/tooth_row.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace velmora {

class DentalChartState;

// The one line edit the chart opens over the cell being edited. The arrows,
// Home and End ask the chart for another cell, Tab and Shift+Tab to leave the
// cells, instead of moving the cursor or the focus themselves.
class CellEditor : public QLineEdit {
    Q_OBJECT
public:
    enum class Move { Left, Right, Up, Down, RowStart, RowEnd, Out, OutBack };

    explicit CellEditor(QWidget *parent);
    // The height this editor asks for (its font is fixed).
    static int preferredHeight();

signals:
    void moveAsked(velmora::CellEditor::Move move);
    void focusShown(bool shown);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// How a cell's value looks inside its border: drawn once per value by a
// line edit that is never shown, the same kind as the editor, so a painted
// cell and the editor over it cannot differ by a pixel. The pictures are kept
// for the whole program (a chart holds few distinct values).
class CellStamp {
public:
    explicit CellStamp(QWidget *owner) : _owner(owner) {}
    // The value over the cell's white inside, `size` in device-independent pixels.
    QPixmap picture(const QString &value, QSize size, qreal ratio);

private:
    QWidget *_owner;
    CellEditor *_stamp = nullptr; // a hidden child of the owner, made at the first new value
};

// What a plain one-line label of `text` in `font` asks for and draws. Both
// are found once for the whole program (a screen shows few such texts), so
// that the same text is neither measured nor laid out again.
struct LabelHints {
    QSize size;
    QSize minimum;
};
LabelHints labelHints(const QString &text, const QFont &font);
// The label's picture at `size` over its background `ground`, its text in `ink`.
QPixmap labelPicture(const QString &text, const QFont &font, Qt::Alignment alignment, QSize size, qreal ratio,
                     const QColor &ink, const QColor &ground);

// A one-line text that never changes, shown and measured as a plain label of
// it (see labelHints).
class StillLabel : public QWidget {
public:
    StillLabel(const QString &text, const QFont &font, Qt::Alignment alignment, QWidget *parent);

    const QString &text() const { return _text; }
    QSize sizeHint() const override { return _hints.size; }
    QSize minimumSizeHint() const override { return _hints.minimum; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    Qt::Alignment _alignment;
    LabelHints _hints;
};

// A push button that looks and measures as one carrying the style sheet
// `sheet` does, in every state (hovered, pressed, focused), without a style
// sheet of its own: one hidden button per sheet, text and font, kept for the
// whole program, carries it, and its style draws this button. A style sheet
// on the button itself would be read and matched again for every new button.
class SheetButton : public QPushButton {
public:
    SheetButton(const QString &text, const QFont &font, const QString &sheet, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *_pattern;
};

// One tooth group painted: its title, centred above, then its two rows of
// cells and the tooth numbers under them. A cell is 30 x 30 with a thin grey
// border and its value centred as the line edit shows it, so that a cell
// looks the same whether the editor stands over it or not. The values are
// read from the state at every paint: a row shows its cells in the order its
// stored row object has them.
class ToothCells : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 30;
    static constexpr int kCellHeight = 30;

    ToothCells(const DentalChartState *state, ToothGroupId group, CellStamp *stamp, QWidget *parent);

    ToothGroupId group() const { return _group; }
    int columns() const;
    // The cell at `pos`, as (row, column); (-1, -1) outside the cells.
    QPair<int, int> cellAt(const QPoint &pos) const;
    QRect cellRect(int row, int column) const;
    // Where the editor stands over a cell: inside its border, the full width
    // and the height a line edit asks for, centred, as a layout puts it.
    QRect editorRect(int row, int column) const;
    // The cell the editor covers, whose value this widget then leaves to it;
    // row -1 for none. While `focused`, the cell is framed in the focus colour.
    void setEditing(int row, int column);
    void setFocusShown(bool focused);
    static QFont valueFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A press on a cell, with the place of the press inside it.
    void cellPressed(ToothCells *cells, int row, int column, QPoint inCell);
    // The focus came, by Shift+Tab (next false) or otherwise.
    void tabbedInto(ToothCells *cells, bool next);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QPixmap background() const;
    int cellsTop() const { return _titleHints.size.height() + kTitleGap; }
    int numbersTop() const { return cellsTop() + 2 * kCellHeight + kNumbersGap; }
    static constexpr int kTitleGap = 4;
    static constexpr int kNumbersGap = 4 + 2; // under the cells, then above the numbers
    static QFont titleFont();

    const DentalChartState *_state;
    ToothGroupId _group;
    CellStamp *_stamp;
    LabelHints _titleHints;
    QFont _numberFont;
    int _numberHeight;
    int _editRow = -1;
    int _editColumn = -1;
    bool _focusShown = false;
};

} // namespace velmora
