#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace velmora {

// A transient notice over a dialog (white "Montserrat", size 15, objectName
// "notice"), shown for the notice duration and awaited by the caller.
QCoro::Task<void> showNotice(QWidget *over, QString text);
// The same for a notice of its own length (the update dialog's lasts 4 s).
QCoro::Task<void> showNotice(QWidget *over, QString text, int durationMs);

// 3000 ms unless a test sets it.
int noticeDurationMs();
void setNoticeDurationMs(int ms);

// The notice text shown now over `over`'s window, empty when none.
QString currentNoticeText(QWidget *over);

} // namespace velmora
