/*
 * Lists the branches the user may open for today's patients. PatientsTodayState holds the rows;
 * showState draws them on each changed signal, and its empty signal brings up the no-patients
 * dialog. A row click selects the branch in the state and pushes a PxTodayBranch, which is built
 * with no branch passed in. When that page is destroyed the branch list is read again.
 */
#include "app/pages/reports/patients_today/patients_today.h"

#include "app/pages/reports/patients_today/px_today_branch.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "engine/logs/log.h"
#include "engine/pages/reports/patients_today/patients_today_state.h"
#include "engine/utils/detached_task.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace velmora {

PatientsToday::PatientsToday(QWidget *parent) : PatientsToday(parent, true) {}

PatientsToday::PatientsToday(QWidget *parent, bool start)
    : DayListPage(parent, QStringLiteral("patientsToday"), AppColors::mainColor(), RowKind::Branch) {
    _state = new PatientsTodayState(this, false);
    addHeaderTitle(QStringLiteral("selectBranchTitle"))->setText(QStringLiteral("Select a branch:"));
    connect(_state, &PatientsTodayState::changed, this, &PatientsToday::showState);
    connect(_state, &PatientsTodayState::empty, this, [this] { showNoPatientsDialog(); });
    connect(this, &DayListPage::retryRequested, _state,
            [this] { runDetached(_state->getBranches(), logs::reports(), _state); });
    connect(this, &DayListPage::rowClicked, this, &PatientsToday::openBranch);
    showState();
    if (start)
        runDetached(_state->getBranches(), logs::reports(), _state);
}

void PatientsToday::showState() {
    showPhase(_state->isLoading, _state->loadFailed, _state->failureText);
    // While loading, only the phase changes and the old rows stay.
    if (_state->isLoading)
        return;
    QList<DayListModel::Row> shown;
    for (const ReportRow &row : _state->branchRows)
        shown.append({shownText(row, QStringLiteral("branch")), QString(), QString()});
    rows()->setRows(shown);
}

void PatientsToday::openBranch(int index) {
    if (_state->selectBranch(index).isEmpty())
        return;
    Navigator *nav = Navigator::instance();
    if (!nav)
        return;
    auto *page = new PxTodayBranch;
    // The state as context means the reload is dropped if this page's state is already gone when
    // the pushed page is destroyed.
    connect(page, &QObject::destroyed, _state,
            [state = _state] { runDetached(state->getBranches(), logs::reports(), state); });
    nav->push(page);
}

} // namespace velmora
