#pragma once

#include "app/pages/reports/day_list_page.h"

#include <QDateTime>

class QComboBox;
class QLabel;

namespace velmora {

class DayPatientsState;

// Over the whole window from a day of the summary's chart: the patients
// treated at the branch that day; a row opens the record in the department shown.
class PatientsFromSales : public DayListPage {
    Q_OBJECT
public:
    PatientsFromSales(const QString &branch, const QDateTime &date, QWidget *parent = nullptr);

    DayPatientsState *state() const { return _state; }

private:
    void refresh();
    void openPatient(int index);

    DayPatientsState *_state = nullptr;
    QLabel *_title = nullptr;
    QComboBox *_departments = nullptr;
    bool _syncing = false;
};

} // namespace velmora
