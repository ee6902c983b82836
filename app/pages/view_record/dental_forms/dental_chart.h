#pragma once

#include "pages/view_record/dental_forms/dental_chart_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QStackedLayout;

namespace velmora {

// The dental chart of one patient: one character per tooth in two rows of
// cells for each of the four tooth groups, saved as one text in the patient's row.
class DentalChart : public QWidget {
    Q_OBJECT
public:
    // `start` loads the chart at once.
    DentalChart(const QString &pxName, int pxID, QWidget *parent = nullptr, bool start = true);

    DentalChartState *state() const { return _state; }
    const QString &pxName() const { return _pxName; }

    // The back arrow: asks first when there are unsaved changes.
    void leave();
    void showAlertDialogUnsaved();
    void showAlertDialogNoChanges();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Shows the spinner, the error or the cells, as the state says. The cells
    // are made once and then only given the state's values; they are made
    // again only when the stored rows order their cells differently.
    void rebuild();
    void buildChart();
    void dropChart();
    QWidget *buildError();
    // The cells' keys in the order they stand, group by group and row by row.
    QStringList cellOrder() const;
    void onSave();
    void close();
    // Keeps SAVE above the message bar while one shows.
    void keepSaveAboveBar();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildGroup(QWidget *parent, const ToothGroupInfo &group);
    QWidget *_editableCell(QWidget *parent, ToothGroupId group, int row, const QString &key, const QString &value);
    QWidget *_buildToothLabels(QWidget *parent, const QStringList &teeth);

    QString _pxName;
    DentalChartState *_state = nullptr;
    struct Cell {
        ToothGroupId group;
        int row;
        QString key;
        QLineEdit *input;
    };
    QStackedLayout *_pages = nullptr;
    QWidget *_spinnerPage = nullptr;
    QWidget *_errorPage = nullptr;
    QWidget *_chartPage = nullptr;
    QStringList _chartOrder;
    QList<Cell> _cells;
    QPointer<QScrollArea> _scroll; // the chart's, once made
};

} // namespace velmora
