#pragma once

#include "pages/day_list_page.h"

class QLabel;

namespace velmora {

class PatientsTodayState;
class PxTodayBranchState;

// Page 2 of the main screen: "Select a branch:" and the branches the user may see.
class PatientsToday : public DayListPage {
    Q_OBJECT
public:
    explicit PatientsToday(QWidget *parent = nullptr);
    PatientsToday(QWidget *parent, bool start);

    PatientsTodayState *state() const { return _state; }

private:
    void rebuild();
    void openBranch(int index);

    PatientsTodayState *_state = nullptr;
};

// Over the whole window from a branch: its patients of today.
class PxTodayBranch : public DayListPage {
    Q_OBJECT
public:
    explicit PxTodayBranch(QWidget *parent = nullptr);

    PxTodayBranchState *state() const { return _state; }

private:
    void rebuild();
    void openPatient(int index);
    void goBack();

    PxTodayBranchState *_state = nullptr;
    QLabel *_title = nullptr;
};

} // namespace velmora
