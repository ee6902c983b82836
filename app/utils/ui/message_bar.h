#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace velmora {

// The one message bar at the bottom of the main window (objectName
// "messageBar", its text "messageBarText"). A new message replaces the one shown.
// `context` is any widget of the window. The font is "Montserrat" unless given.
void showMessageBar(QWidget *context, const QString &text, const QFont *font = nullptr, int durationMs = 4000);

// The text of the bar shown now in the window of `context`, empty when none.
QString currentMessageBarText(QWidget *context);

// Makes `control`, a button low in a page (the round add button, SAVE,
// SUBMIT), a place the bar never covers, so that it never has to move: a
// click at its place hits it while a bar shows as well as before. The bar
// ends 12 pixels left of it; where that would leave the bar too narrow
// (a button across the page's foot), the bar rests 12 pixels above it.
void keepFreeOfMessageBar(QWidget *control);
// Makes `panel`, a strip along the left edge of its window (the side menu),
// a place the bar never covers: the bar starts at the panel's right edge, so
// nothing in the panel (Logout) is hidden or has to move.
void keepBesideMessageBar(QWidget *panel);

} // namespace velmora
