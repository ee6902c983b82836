#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>

namespace velmora {

// A button drawn at the right of a row: its name says what it does ("deleteBranchButton").
struct ActionListButton {
    QString name;
    QIcon icon;
    QString toolTip;
    QColor frame; // a thin rounded frame in this colour; none when invalid
    bool operator==(const ActionListButton &other) const {
        return name == other.name && toolTip == other.toolTip && frame == other.frame &&
               icon.cacheKey() == other.icon.cacheKey();
    }
};

// One row of a short list: a title over an optional detail line, the buttons
// at the right. `key` names what the row stands for (a branch, a username) and
// is unique in the list; a row with `longPress` reports a held press.
struct ActionListRow {
    QString key;
    QString title;
    QString detail;
    QList<ActionListButton> buttons;
    QString toolTip;
    bool longPress = false;
    bool operator==(const ActionListRow &other) const = default;
};

// How the rows of a list look: the same icon in front of each.
struct ActionListLook {
    QIcon icon;
    int iconSize = 28;
    int buttonIconSize = 24;
    int buttonWidth = 0; // as high as wide when 0
    int rowHeight = 56;
    QFont titleFont;
    QFont detailFont;
    QColor titleColor;  // the palette's text when invalid
    QColor detailColor; // the palette's text when invalid
    QColor dividerColor = QColor(0xE0, 0xE0, 0xE0);
    QColor background = Qt::white; // behind the rows: the keyboard's frame stands out from it
    int sideMargin = 8;
};

// The rows of an `ActionList`. New rows change the list in place: rows of keys
// still listed stay (their indexes live on), gone ones are removed and new ones
// inserted where they stand.
class ActionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<ActionListRow> &rows);
    const QList<ActionListRow> &rows() const { return _rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<ActionListRow> _rows;
};

class ActionList;

// Draws a row of an `ActionList`: the icon, the texts (a long one ends in an
// ellipsis), the line above every row but the first and the buttons, the one
// under the mouse lit.
class ActionListDelegate : public QStyledItemDelegate {
public:
    ActionListDelegate(ActionList *list);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ActionList *_list;
};

// A short list of rows with buttons, as tall as its rows (the page around it
// scrolls). A click on a button and a long press on a row are reported with
// the row's key; tool tips show the button's text, a shortened text whole, or
// the row's own.
//
// The keyboard works it as every item view (`RowKeys`): Tab brings the focus
// in, the arrows move it between rows (Up, Down, Home, End) and between a row's
// buttons (Left, Right), Enter or Space presses the focused button and Delete
// stands for the long press. The focused button (a row without buttons: the
// row) is framed while the list has the focus. For assistive tools each row is an item
// named by its title, followed by its buttons, each a button named by its tool tip.
class ActionList : public QListView {
    Q_OBJECT
public:
    ActionList(QWidget *parent, const QString &objectName, ActionListLook look);

    // Shows the rows; unchanged ones are not drawn again.
    void showRows(const QList<ActionListRow> &rows);
    const QList<ActionListRow> &shownRows() const { return _model->rows(); }
    ActionListModel *listModel() const { return _model; }
    const ActionListLook &look() const { return _look; }
    // The room the buttons take at the right of each row (at least what they need).
    void setButtonsWidth(int width);

    // Where row `row`'s button `name` stands in the viewport; empty when it has none.
    QRect buttonRect(int row, const QString &name) const;
    // Where row `row`'s texts stand in the viewport.
    QRect textRect(int row) const;
    // The title as drawn (shortened with an ellipsis when it has not the room).
    QString shownTitle(int row) const;
    // The button under the mouse, for drawing it lit.
    QPair<int, QString> hovered() const { return _hovered; }
    // The row and button the keyboard is on (row -1 when none, an empty
    // button on a row without buttons); drawn only while the list has the focus.
    QPair<int, QString> focused() const;
    // Presses the button `name` of row `row` as a click does.
    void pressButton(int row, const QString &name);

    std::function<void(const QString &key, const QString &button)> onButton;
    std::function<void(const QString &key)> onLongPress;

protected:
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    friend class ActionListDelegate;
    // The width of each button: the look's, or as wide as high.
    int buttonWidth() const;
    // The buttons' squares and the texts' room inside a row drawn in `rect`.
    QList<QRect> buttonRects(const QRect &rect, const ActionListRow &row) const;
    QRect textRectIn(const QRect &rect, const ActionListRow &row) const;
    // The row and button at `at` in the viewport (row -1 when none).
    QPair<int, QString> buttonAt(QPoint at) const;
    void fitHeight();
    void setHovered(const QPair<int, QString> &hovered);
    // Moves the keyboard's place to button `button` of its row (-1: the row),
    // kept inside the row.
    void setFocusedButton(int button);
    // The keyboard came to row `row`: the page around scrolls to it and
    // assistive tools hear of it.
    void showFocused(int row);
    // Tells assistive tools where the keyboard is.
    void notifyFocus();

    ActionListModel *_model;
    ActionListLook _look;
    int _buttonsWidth = 0;
    QPair<int, QString> _hovered{-1, QString()};
    QPair<int, QString> _pressed{-1, QString()};
    int _focusButton = -1;
};

} // namespace velmora
