/*
 * Builds the header row of a screen: a widget whose horizontal layout begins with the back arrow,
 * returned together in a Bar so the caller can add more after it and connect the arrow.
 */
#include "app/utils/ui/title_bar.h"

#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"

#include <QColor>
#include <QHBoxLayout>
#include <QToolButton>
#include <QWidget>

namespace velmora::title_bar {

QToolButton *backArrow(QWidget *parent) {
    auto *back = new QToolButton(parent);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("Back"));
    // The icon has a fixed dark colour, not one from the palette.
    back->setIcon(icons::icon(icons::Figure::Back, QColor(0x21, 0x21, 0x21)));
    back->setIconSize(QSize(26, 26));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    pressOnEnter(back);
    return back;
}

Bar make(QWidget *parent, const QString &objectName, const QMargins &margins, Qt::Alignment backAlignment) {
    auto *header = new QWidget(parent);
    // An empty name leaves the header's object name unset.
    if (!objectName.isEmpty())
        header->setObjectName(objectName);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(margins);
    row->setSpacing(10);
    auto *back = backArrow(header);
    // The default empty alignment lets the arrow take its cell as the layout gives it.
    row->addWidget(back, 0, backAlignment);
    return {header, row, back};
}

} // namespace velmora::title_bar
