#pragma once

#include "app/pages/reports/day_list_page.h"

#include <QDateTime>
#include <optional>

class QLabel;
class QToolButton;

namespace velmora {

class SalesTodayState;

// Page 8 of the main screen: the day's income per branch.
class SalesToday : public DayListPage {
    Q_OBJECT
public:
    explicit SalesToday(QWidget *parent = nullptr);
    SalesToday(QWidget *parent, bool start);

    SalesTodayState *state() const { return _state; }
    // The Admin's date button.
    void pickDate();

private:
    void showState();
    void openBranch(int index);

    SalesTodayState *_state = nullptr;
    QLabel *_total = nullptr;
    QLabel *_date = nullptr;
    QToolButton *_dateButton = nullptr;
};

} // namespace velmora
