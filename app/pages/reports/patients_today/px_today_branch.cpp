/*
 * Lists one branch's patients of today. Its DayPatientsState uses the patients-today policy and
 * gets no branch or date here, and the title is read from the state's selected branch. refresh
 * follows each changed signal, and an empty result brings up the no-patients dialog. Loading
 * starts at once and again on retry; a row click opens that patient's record with a reload of the
 * list for afterwards.
 */
#include "app/pages/reports/patients_today/px_today_branch.h"

#include "app/utils/app_colors.h"
#include "engine/logs/log.h"
#include "engine/pages/reports/day_patients_state.h"
#include "engine/utils/detached_task.h"

#include <QLabel>
#include <QToolButton>

namespace velmora {

PxTodayBranch::PxTodayBranch(QWidget *parent)
    : DayListPage(parent, QStringLiteral("pxTodayBranch"), AppColors::mainColor(), RowKind::Patient) {
    _state = new DayPatientsState(DayPatientsPolicy::patientsToday(), std::nullopt, std::nullopt, this, false);
    connect(addBackArrow(), &QToolButton::clicked, this, &PxTodayBranch::leave);
    _title = addHeaderTitle(QStringLiteral("branchTitle"));
    // Set once here; refresh never touches the title, so a later change of the state's branch does
    // not show in it.
    _title->setText(_state->selectedBranch);
    connect(_state, &DayPatientsState::changed, this, &PxTodayBranch::refresh);
    connect(_state, &DayPatientsState::empty, this, [this] { showNoPatientsDialog(); });
    connect(this, &DayListPage::retryRequested, _state,
            [this] { runDetached(_state->getPatients(), logs::reports(), _state); });
    connect(this, &DayListPage::rowClicked, this, &PxTodayBranch::openPatient);
    refresh();
    runDetached(_state->getPatients(), logs::reports(), _state);
}

void PxTodayBranch::refresh() {
    showPhase(_state->isLoading, _state->loadFailed, _state->failureText);
    if (!_state->isLoading)
        rows()->setRows(_state->shownRows());
}

void PxTodayBranch::openPatient(int index) {
    // An empty result means no patient was selected for that index, so no record opens.
    if (_state->selectPatient(index).isEmpty())
        return;
    openRecord(_state, [state = _state] { runDetached(state->getPatients(), logs::reports(), state); });
}

} // namespace velmora
