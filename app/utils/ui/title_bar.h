#pragma once

#include <QMargins>
#include <QString>
#include <Qt>

class QHBoxLayout;
class QToolButton;
class QWidget;

// The bar at the top of a screen: the back arrow first, then what the screen
// puts after it (title, name, its action).
namespace velmora::title_bar {

struct Bar {
    QWidget *header;
    QHBoxLayout *row;
    QToolButton *back;
};

// The dark back arrow ("backButton"), not yet placed in a layout; Enter
// presses it as Space does.
QToolButton *backArrow(QWidget *parent);

// A header widget named `objectName` whose row (spacing 10, `margins`) holds
// the back arrow, aligned by `backAlignment`. The caller connects the arrow.
Bar make(QWidget *parent, const QString &objectName, const QMargins &margins,
         Qt::Alignment backAlignment = Qt::Alignment());

} // namespace velmora::title_bar
