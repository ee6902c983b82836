#pragma once

#include <QColor>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// Controls the report pages share.
namespace velmora::report_controls {

// A drop-down without underline: "Poppins" light, black, its arrow in the main colour.
QComboBox *plainDropDown(QWidget *parent, const QString &objectName, int pixelSize);
// The drop-down arrow that opens a picker, in `color`.
QToolButton *pickerArrow(QWidget *parent, const QString &objectName, const QColor &color);
// The line under a header: 2 thick, the main colour at a quarter opacity.
QFrame *headerDivider(QWidget *parent);
// The small TRY AGAIN of a failed load, in the main colour.
QPushButton *retryButton(QWidget *parent, const QString &objectName);
// A small line-chart picture in `color`, for legends and totals.
QLabel *chartGlyph(QWidget *parent, const QColor &color, int size = 20);

} // namespace velmora::report_controls
