#pragma once

#include "pages/day_list_page.h"

#include <QDateTime>
#include <optional>

class QLabel;
class QToolButton;

namespace velmora {

class SalesTodayState;
class SalesTodayBranchState;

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
    void rebuild();
    void openBranch(int index);

    SalesTodayState *_state = nullptr;
    QLabel *_total = nullptr;
    QLabel *_date = nullptr;
    QToolButton *_dateButton = nullptr;
};

// Over the whole window from a branch of the day's sales: its patients of that
// day and its income. The back arrow hands the day back.
class SalesTodayBranch : public DayListPage {
    Q_OBJECT
public:
    explicit SalesTodayBranch(std::optional<QDateTime> date, QWidget *parent = nullptr);

    SalesTodayBranchState *state() const { return _state; }

signals:
    void closedWith(std::optional<QDateTime> date);

private:
    void rebuild();
    void openPatient(int index);
    void goBack();

    SalesTodayBranchState *_state = nullptr;
    QLabel *_title = nullptr;
};

} // namespace velmora
