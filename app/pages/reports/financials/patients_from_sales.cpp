/*
 * Shows the patients of one branch on one chart day, with a drop-down of departments that chooses
 * which department's list is shown. A DayPatientsState built with the summary-day policy holds the
 * rows; refresh redraws the drop-down and the list on every changed signal. Loading starts once in
 * the constructor and again on each retry. A row click selects that patient and opens the record,
 * handing openRecord a reload of the list.
 */
#include "app/pages/reports/financials/patients_from_sales.h"

#include "app/pages/reports/report_controls.h"
#include "app/utils/app_colors.h"
#include "app/utils/ui/page_parts.h"
#include "engine/logs/log.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/day_patients_state.h"
#include "engine/utils/detached_task.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velmora {

PatientsFromSales::PatientsFromSales(const QString &branch, const QDateTime &date, QWidget *parent)
    : DayListPage(parent, QStringLiteral("patientsFromSales"), AppColors::mainColor(), RowKind::Patient) {
    _state = new DayPatientsState(DayPatientsPolicy::summaryDay(), branch, date, this, false);
    connect(addBackArrow(), &QToolButton::clicked, this, &PatientsFromSales::leave);
    _title = addHeaderTitle(QStringLiteral("dayTitle"));
    _title->setText(report_rules::headerDate(date.date()));
    _departments = report_controls::plainDropDown(_header, QStringLiteral("departmentDropDown"), 20);
    _headerLayout->addWidget(_departments);
    // Setting the choices in refresh changes the box's text and fires this signal; _syncing stops
    // that echo, and texts naming no department, or the one already chosen, are ignored too.
    connect(_departments, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        const std::optional<Department> choice = departmentFromText(text);
        if (!_syncing && choice && choice != _state->department)
            _state->chooseDepartment(*choice);
    });
    connect(_state, &DayPatientsState::changed, this, &PatientsFromSales::refresh);
    connect(this, &DayListPage::retryRequested, _state,
            [this] { runDetached(_state->getPatients(), logs::reports(), _state); });
    connect(this, &DayListPage::rowClicked, this, &PatientsFromSales::openPatient);
    refresh();
    runDetached(_state->getPatients(), logs::reports(), _state);
}

void PatientsFromSales::refresh() {
    // Raised for exactly the span of showChoices, so only the user's own choices reach
    // chooseDepartment.
    _syncing = true;
    QStringList choices;
    for (Department d : _state->departments)
        choices << departmentText(d);
    page_parts::showChoices(_departments, choices,
                            _state->department ? std::optional(departmentText(*_state->department)) : std::nullopt);
    _syncing = false;
    showPhase(_state->isLoading, _state->loadFailed, _state->failureText);
    // The rows are left as they were while a load runs and replaced once it ends.
    if (!_state->isLoading)
        rows()->setRows(_state->shownRows());
}

void PatientsFromSales::openPatient(int index) {
    // An empty result means no patient was selected for that index, so nothing opens.
    if (_state->selectPatient(index).isEmpty())
        return;
    // The list may have changed while the record was open.
    openRecord(
        _state, [state = _state] { runDetached(state->getPatients(), logs::reports(), state); },
        _state->department ? departmentText(*_state->department) : QString());
}

} // namespace velmora
