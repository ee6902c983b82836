/*
 * Shows the patients of today for the branch in the filter. Each load is started through
 * runDetached with the reports log and the state as context, rather than awaited here. It loads
 * once on construction and again on retry, and it hands openRecord a reload callback when a
 * patient is opened. Rows are rebuilt from the state on each changed signal.
 */
#include "pages/patients_today/px_today_branch.h"

#include "pages/patients_today/px_today_branch_state.h"
#include "utils/app_colors.h"
#include "utils/detached_task.h"
#include "infra/log.h"

#include <QLabel>
#include <QToolButton>

namespace velmora {

PxTodayBranch::PxTodayBranch(QWidget *parent)
    : DayListPage(parent, QStringLiteral("pxTodayBranch"), AppColors::mainColor()) {
    _state = new PxTodayBranchState(this, false);
    connect(addBackArrow(), &QToolButton::clicked, this, &PxTodayBranch::leave);
    _title = addHeaderTitle(QStringLiteral("branchTitle"));
    _title->setText(_state->selectedBranch);
    connect(_state, &PxTodayBranchState::changed, this, &PxTodayBranch::rebuild);
    connect(_state, &PxTodayBranchState::empty, this, [this] { showNoPatientsDialog(); });
    connect(this, &DayListPage::retryRequested, _state,
            [this] { runDetached(_state->getPatientsToday(), logs::reports(), _state); });
    connect(this, &DayListPage::rowClicked, this, &PxTodayBranch::openPatient);
    rebuild();
    runDetached(_state->getPatientsToday(), logs::reports(), _state);
}

void PxTodayBranch::rebuild() {
    showPhase(_state->isLoading, _state->loadFailed);
    if (_state->isLoading)
        return;
    clearRows();
    for (int i = 0; i < _state->patientRows.size(); ++i) {
        const ReportRow &row = _state->patientRows.at(i);
        addPatientRow(i, shownText(row, QStringLiteral("name")), patientSubtitle(row, shownText(row, "age")),
                      _state->dental() ? shownText(row, QStringLiteral("ortho")) : QString());
    }
    finishRows();
}

void PxTodayBranch::openPatient(int index) {
    // An empty result from selectPatient opens nothing.
    if (_state->selectPatient(index).isEmpty())
        return;
    // The callback captures the state pointer rather than the page.
    openRecord(_state, [state = _state] { runDetached(state->getPatientsToday(), logs::reports(), state); });
}

} // namespace velmora
