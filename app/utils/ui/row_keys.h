#pragma once

#include <QObject>
#include <QStyledItemDelegate>
#include <functional>

class QTableView;

namespace velmora {

// The keyboard on a table of lines, as on every list of the program: Tab
// brings the focus in (onto the line it was on, or the first) and takes it on,
// the arrows move between lines, Enter or Space taps the focused line and
// Delete stands for the long press. The focused line is framed in the
// highlight colour while the table has the focus (RowFrameDelegate draws it).
// Made once the table has its model; owned by the table.
class RowKeys : public QObject {
public:
    // `acts`: whether a line answers the keys (a blank filler line does not);
    // every line when not given.
    explicit RowKeys(QTableView *table, std::function<bool(int row)> acts = {});

    std::function<void(int row)> onTap;
    std::function<void(int row)> onLongPress;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *_table;
    std::function<bool(int)> _acts;
};

// Draws the cells as the style does, with the keyboard's line framed whole
// instead of its cell alone.
class RowFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const override;
};

} // namespace velmora
