#pragma once

#include <QFont>
#include <QString>
#include <functional>

class QObject;

class QWidget;

namespace velmora {

// The one message bar at the bottom of the main window (objectName
// "messageBar", its text "messageBarText"). A new message replaces the one shown.
// `context` is any widget of the window. The font is "Montserrat" unless given.
void showMessageBar(QWidget *context, const QString &text, const QFont *font = nullptr, int durationMs = 4000);

// The text of the bar shown now in the window of `context`, empty when none.
QString currentMessageBarText(QWidget *context);

// How far `widget`, whose bottom edge is `bottom` in its parent's coordinates,
// must rise to stay `gap` pixels clear of the bar shown in its window (0 when
// none shows). Round buttons low in a page use it so that the bar never covers
// them and a click meant for them is never lost.
int messageBarLift(const QWidget *widget, int bottom, int gap = 12);
// Calls `onChange` whenever a bar appears, changes its height or goes, for as
// long as `receiver` lives.
void watchMessageBar(QObject *receiver, std::function<void()> onChange);
// Keeps the bottom of `area` (which has a layout) clear of the bar while one
// shows: its layout's bottom margin grows by what the bar would cover, so that
// a button at its foot (SUBMIT, Logout) stays in sight and reachable.
void keepAboveMessageBar(QWidget *area);
// Makes `panel`, a strip along the left edge of its window (the side menu),
// a place the bar never covers: the bar starts at the panel's right edge, so
// nothing in the panel (Logout) is hidden or has to move.
void keepBesideMessageBar(QWidget *panel);

} // namespace velmora
