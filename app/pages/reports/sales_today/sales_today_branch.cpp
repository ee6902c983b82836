/*
 * Shows one branch's patients of a day over the whole window, with the branch income in the title
 * for roles that see it. A DayPatientsState under the day's sales policy holds the rows and does
 * the load. Every `changed` redraws the title, phase and rows through refresh, and `empty` opens
 * the no-patients dialog. A tapped patient opens its record, and the list reloads when the record
 * returns; the back arrow emits the day before leaving.
 */
#include "app/pages/reports/sales_today/sales_today_branch.h"

#include "engine/logs/log.h"
#include "engine/pages/reports/day_patients_state.h"
#include "engine/utils/detached_task.h"

#include <QLabel>
#include <QToolButton>

namespace velmora {

SalesTodayBranch::SalesTodayBranch(std::optional<QDateTime> date, QWidget *parent)
    : DayListPage(parent, QStringLiteral("salesTodayBranch"), salesSpinnerColor(), RowKind::Patient) {
    // Made with start false, so the load is begun below through runDetached after the connections.
    _state = new DayPatientsState(DayPatientsPolicy::salesOfDay(), std::nullopt, std::move(date), this, false);
    connect(addBackArrow(), &QToolButton::clicked, this, &SalesTodayBranch::goBack);
    _title = addHeaderTitle(QStringLiteral("branchTitle"));
    connect(_state, &DayPatientsState::changed, this, &SalesTodayBranch::refresh);
    connect(_state, &DayPatientsState::empty, this, [this] { showNoPatientsDialog(); });
    connect(this, &DayListPage::retryRequested, _state,
            [this] { runDetached(_state->getPatients(), logs::reports(), _state); });
    connect(this, &DayListPage::rowClicked, this, &SalesTodayBranch::openPatient);
    refresh();
    runDetached(_state->getPatients(), logs::reports(), _state);
}

void SalesTodayBranch::refresh() {
    const DayPatientsState &s = *_state;
    // Roles without income get the branch's name as the title instead of the total.
    _title->setText(s.showsIncome() ? QStringLiteral("Branch income today: ") + s.totalText : s.selectedBranch);
    showPhase(s.isLoading, s.loadFailed, s.failureText);
    if (!s.isLoading)
        rows()->setRows(s.shownRows());
}

void SalesTodayBranch::openPatient(int index) {
    if (_state->selectPatient(index).isEmpty())
        return;
    // The record gets a reload callback that captures the state pointer, not the page.
    openRecord(_state, [state = _state] { runDetached(state->getPatients(), logs::reports(), state); });
}

void SalesTodayBranch::goBack() {
    // The day goes out before leave(); the list page reloads only when this date is set.
    emit closedWith(_state->date);
    leave();
}

} // namespace velmora
