#pragma once

#include "app/pages/reports/day_list_page.h"

#include <QColor>
#include <QDateTime>
#include <optional>

class QLabel;

namespace velmora {

class DayPatientsState;

// The spinner of the day's sales lists: grey 900.
inline QColor salesSpinnerColor() { return QColor(0x21, 0x21, 0x21); }

// Over the whole window from a branch of the day's sales: its patients of that
// day and its income. The back arrow hands the day back.
class SalesTodayBranch : public DayListPage {
    Q_OBJECT
public:
    explicit SalesTodayBranch(std::optional<QDateTime> date, QWidget *parent = nullptr);

    DayPatientsState *state() const { return _state; }

signals:
    void closedWith(std::optional<QDateTime> date);

private:
    void refresh();
    void openPatient(int index);
    void goBack();

    DayPatientsState *_state = nullptr;
    QLabel *_title = nullptr;
};

} // namespace velmora
