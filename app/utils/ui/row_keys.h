#pragma once

#include <QObject>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QPainter;

namespace velmora {

// The keyboard on an item view (a table of lines, a list of rows), one for
// every list of the program: Tab brings the focus in (onto the row it was on,
// or the first) and takes it on, Up and Down move between rows, Home and End
// go to the first and the last, Enter or Space taps the focused row and Delete
// stands for the long press. A view without rows is no Tab stop (it would show
// nothing), and a view that keeps the focus while its rows are read again stays
// on the row it stood on. The keyboard's row is framed while the view has the
// focus (`row_frame::paint`, which RowFrameDelegate draws for a table).
// Made once the view has its model; owned by the view.
class RowKeys : public QObject {
public:
    // `acts`: whether a row answers the keys (a blank filler line does not);
    // every row when not given. `policy`: how the view takes the focus while it
    // has rows (TabFocus: a click leaves the focus where it is).
    explicit RowKeys(QAbstractItemView *view, std::function<bool(int row)> acts = {},
                     Qt::FocusPolicy policy = Qt::StrongFocus);

    std::function<void(int row)> onTap;
    std::function<void(int row)> onLongPress;

    // Puts `second` after `first` in the Tab order, as QWidget::setTabOrder
    // does, also while either is a view without rows (no Tab stop for now).
    static void setTabOrder(QWidget *first, QWidget *second);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Moves the keyboard to row `row` (kept inside the view) and shows it.
    void moveTo(int row);
    // After the rows changed: a Tab stop only with rows, the keyboard kept on one.
    void followRows();

    QAbstractItemView *_view;
    std::function<bool(int)> _acts;
    Qt::FocusPolicy _policy;
    int _lastRow = -1;   // the row the keyboard last stood on
    int _removedAt = -1; // the place of the keyboard's row while it is deleted
};

// The keyboard's frame round a row, drawn alike on every item view.
namespace row_frame {

// Whether the row of `index` is the keyboard's: the view that draws it
// (`option.widget`) has the focus and stands on that row.
bool isKeyboardRow(const QStyleOptionViewItem &option, const QModelIndex &index);
// The frame's colour: the program's accent, darkened or lightened as far as it
// takes to stand out from `background` by at least 3:1.
QColor color(const QColor &accent, const QColor &background);
// Draws the frame inside `rect` over `background`.
void paint(QPainter *painter, const QRectF &rect, const QColor &accent, const QColor &background);

} // namespace row_frame

// Draws the cells as the style does, with the keyboard's line framed whole
// instead of its cell alone.
class RowFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const override;
};

} // namespace velmora
