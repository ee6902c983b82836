#pragma once

#include "engine/pages/view_record/view_record_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class LongPress;
class RecordActionButton;
class RecordEntriesModel;
class ScreenStack;

// The patient record: header with name and balance, the entries table and the
// action button, over the screen that opened it. Built once: the header over
// a stack of the loading, failed and content faces; a change of the state
// sets the texts and rows in place.
class ViewRecord : public QWidget {
    Q_OBJECT
public:
    explicit ViewRecord(QWidget *parent = nullptr, std::optional<QString> department = std::nullopt);

    ViewRecordState *state() const { return _state; }

    // The forms dialog of "Contracts and Forms".
    void showFormsDialog();
    // Closes the action button; 250 ms later `open` runs if the record is still shown.
    void openLater(std::function<void()> open);
    // Shows `screen` over the record.
    void pushScreen(QWidget *screen);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void buildHeader();
    // The header as the face shown needs it: the back arrow alone, or with the
    // patient's name, balance and icons.
    void showHeader(bool withPatient);
    void elideName();
    QTableView *createTable();
    void placeActionButton();
    void buildActions();
    void onLongPress(int row);
    void goBack();
    QCoro::Task<void> openTreatmentPlan();

    ViewRecordState *_state = nullptr;
    std::optional<QString> _department;
    QVBoxLayout *_layout = nullptr;
    QWidget *_header = nullptr;
    QHBoxLayout *_headerRow = nullptr;
    QLabel *_name = nullptr;
    QLabel *_balance = nullptr;
    QToolButton *_info = nullptr;
    QToolButton *_delete = nullptr;    // an administrator's only
    QSpacerItem *_headerEnd = nullptr; // keeps the lone back arrow at the left
    ScreenStack *_stack = nullptr;
    RecordEntriesModel *_entries = nullptr;
    QTableView *_table = nullptr;
    QPointer<LongPress> _press; // made anew with the rows, so a press never outlives its row
    RecordActionButton *_actionButton = nullptr;
};

} // namespace velmora
