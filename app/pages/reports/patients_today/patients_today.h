#pragma once

#include "app/pages/reports/day_list_page.h"

namespace velmora {

class PatientsTodayState;

// Page 2 of the main screen: "Select a branch:" and the branches the user may see.
class PatientsToday : public DayListPage {
    Q_OBJECT
public:
    explicit PatientsToday(QWidget *parent = nullptr);
    PatientsToday(QWidget *parent, bool start);

    PatientsTodayState *state() const { return _state; }

private:
    void showState();
    void openBranch(int index);

    PatientsTodayState *_state = nullptr;
};

} // namespace velmora
