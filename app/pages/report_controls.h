#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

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
// A branch drop-down: `choices` (the placeholder, then the branches) with
// `branch` selected, the placeholder for an empty one. The placeholder is told
// by its place, so a branch that bears its text is shown and chosen as itself.
void showBranchChoices(QComboBox *box, const QStringList &choices, const QString &branch);
// The branch a branch drop-down shows: empty at the placeholder and when it shows none.
QString chosenBranch(const QComboBox *box);
// The drop-down arrow that opens a picker, in `color`.
QToolButton *pickerArrow(QWidget *parent, const QString &objectName, const QColor &color);
// The line under a header: 2 thick, the main colour at a quarter opacity.
QFrame *headerDivider(QWidget *parent);
// The small TRY AGAIN of a failed load, in the main colour.
QPushButton *retryButton(QWidget *parent, const QString &objectName);
// A small line-chart picture in `color`, for legends and totals.
QLabel *chartGlyph(QWidget *parent, const QColor &color, int size = 20);

} // namespace velmora::report_controls
