#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace velmora {
class Spinner;
}

// Controls the report pages share.
namespace velmora::report_controls {

// A drop-down without underline: "Poppins" light, black, its arrow in the main colour.
QComboBox *plainDropDown(QWidget *parent, const QString &objectName, int pixelSize);
// The branch control of a report page's header: a spinner while the branch
// list loads, TRY AGAIN ("branchRetry") when it could not be read (the message
// bar then says why: `told`, the state's words for the failure), else the
// drop-down ("branchDropDown") of the placeholder, then the branches. The
// placeholder is told by its place, so a branch that bears its text is shown
// and chosen as itself.
struct BranchPicker {
    Spinner *spinner = nullptr;
    QPushButton *retry = nullptr;
    QComboBox *dropDown = nullptr;
    // The page says a failed read on its own failed face, with its TRY
    // AGAIN: the header then shows neither TRY AGAIN nor the message bar.
    bool failureOnPage = false;

    // The three, added to `row`. `chosen` gets each choice made in the
    // drop-down (empty for the placeholder), `retried` each press of TRY AGAIN.
    static BranchPicker add(QWidget *parent, QHBoxLayout *row, int pixelSize,
                            std::function<void(const QString &)> chosen, std::function<void()> retried);
    // Shows the list's state; with neither, `choices` with `branch` selected
    // (the placeholder for an empty one). Reports no choice of its own.
    void show(bool loading, bool failed, const QStringList &choices, const QString &branch, const QString &told) const;
};
// The drop-down arrow that opens a picker, in `color`.
QToolButton *pickerArrow(QWidget *parent, const QString &objectName, const QColor &color);
// The line under a header: 2 thick, the main colour at a quarter opacity.
QFrame *headerDivider(QWidget *parent);
// The small TRY AGAIN of a failed load, in the main colour.
QPushButton *retryButton(QWidget *parent, const QString &objectName);
// A small line-chart picture in `color`, for legends and totals.
QLabel *chartGlyph(QWidget *parent, const QColor &color, int size = 20);

} // namespace velmora::report_controls
