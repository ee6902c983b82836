#pragma once

#include "pages/view_record/view_record_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QTableView;
class QVBoxLayout;

namespace velmora {

class LongPress;
class RecordActionButton;
class RecordEntriesModel;

// The patient record: header with name and balance, the entries table and the
// action button, over the screen that opened it.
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
    void rebuild();
    QWidget *buildHeader(bool withPatient);
    QTableView *createTable();
    void placeActionButton();
    void buildActions();
    void onLongPress(int row);
    void goBack();
    QCoro::Task<void> openTreatmentPlan();

    ViewRecordState *_state = nullptr;
    std::optional<QString> _department;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _content;
    RecordEntriesModel *_entries = nullptr;
    QTableView *_table = nullptr; // kept across rebuilds
    QPointer<LongPress> _press;   // made anew with every rebuild
    RecordActionButton *_actionButton = nullptr;
};

} // namespace velmora
