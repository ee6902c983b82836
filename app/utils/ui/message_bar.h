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

} // namespace velmora
