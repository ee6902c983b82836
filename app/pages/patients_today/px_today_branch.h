#pragma once

#include "pages/day_list_page.h"

class QLabel;

namespace velmora {

class PxTodayBranchState;

// Over the whole window from a branch: its patients of today.
class PxTodayBranch : public DayListPage {
    Q_OBJECT
public:
    explicit PxTodayBranch(QWidget *parent = nullptr);

    PxTodayBranchState *state() const { return _state; }

private:
    void rebuild();
    void openPatient(int index);

    PxTodayBranchState *_state = nullptr;
    QLabel *_title = nullptr;
};

} // namespace velmora
