#pragma once

#include "app/pages/reports/day_list_page.h"

class QLabel;

namespace velmora {

class DayPatientsState;

// Over the whole window from a branch: its patients of today.
class PxTodayBranch : public DayListPage {
    Q_OBJECT
public:
    explicit PxTodayBranch(QWidget *parent = nullptr);

    DayPatientsState *state() const { return _state; }

private:
    void refresh();
    void openPatient(int index);

    DayPatientsState *_state = nullptr;
    QLabel *_title = nullptr;
};

} // namespace velmora
