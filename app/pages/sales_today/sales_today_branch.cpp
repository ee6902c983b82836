/*
 * Shows the patients a branch treated on one day, on top of a SalesTodayBranchState. The state
 * loads the rows and the branch's sum. On each `changed`, rebuild redraws the title and phase and
 * rebuilds the whole list through clearRows, addPatientRow and finishRows. A patient tap opens the
 * patient's record with a callback that reloads the list. The back arrow hands the day to
 * closedWith, then leaves.
 */
#include "pages/sales_today/sales_today_branch.h"

#include "pages/patient_tables.h"
#include "pages/sales_today/sales_today_branch_state.h"
#include "utils/detached_task.h"
#include "infra/log.h"

#include <QLabel>
#include <QToolButton>

namespace velmora {

SalesTodayBranch::SalesTodayBranch(std::optional<QDateTime> date, QWidget *parent)
    : DayListPage(parent, QStringLiteral("salesTodayBranch"), salesSpinnerColor()) {
    // start false: the load is begun below, once the page is connected to the state.
    _state = new SalesTodayBranchState(std::move(date), this, false);
    connect(addBackArrow(), &QToolButton::clicked, this, &SalesTodayBranch::goBack);
    _title = addHeaderTitle(QStringLiteral("branchTitle"));
    connect(_state, &SalesTodayBranchState::changed, this, &SalesTodayBranch::rebuild);
    connect(_state, &SalesTodayBranchState::empty, this, [this] { showNoPatientsDialog(); });
    connect(this, &DayListPage::retryRequested, _state,
            [this] { runDetached(_state->getPatientsToday(), logs::reports(), _state); });
    connect(this, &DayListPage::rowClicked, this, &SalesTodayBranch::openPatient);
    rebuild();
    runDetached(_state->getPatientsToday(), logs::reports(), _state);
}

void SalesTodayBranch::rebuild() {
    const SalesTodayBranchState &s = *_state;
    // Roles without income get the branch's name as the title instead of the total.
    _title->setText(s.showsIncome() ? QStringLiteral("Branch income today: ") + s.totalText : s.selectedBranch);
    showPhase(s.isLoading, s.loadFailed);
    if (s.isLoading)
        return;
    clearRows();
    // One `now` for all rows, so every age is counted against the same moment.
    const QDateTime now = patient_tables::now();
    for (int i = 0; i < s.patientRows.size(); ++i) {
        const ReportRow &row = s.patientRows.at(i);
        // A NULL birthdate gives no age, which shows as "-".
        const std::optional<int> age = SalesTodayBranchState::calculateAge(row.value(QStringLiteral("birthdate")), now);
        // Each row carries its index i in patientRows. The ortho column is shown only for Dental,
        // the only select that reads it.
        addPatientRow(i, shownText(row, QStringLiteral("name")),
                      patientSubtitle(row, age ? QString::number(*age) : QStringLiteral("-")),
                      s.dental() ? shownText(row, QStringLiteral("ortho")) : QString());
    }
    // Ends the rebuild begun by clearRows.
    finishRows();
}

void SalesTodayBranch::openPatient(int index) {
    if (_state->selectPatient(index).isEmpty())
        return;
    openRecord(_state, [state = _state] { runDetached(state->getPatientsToday(), logs::reports(), state); });
}

void SalesTodayBranch::goBack() {
    // The day goes out before leave(); a date that is not set makes the list page keep its rows.
    emit closedWith(_state->date);
    leave();
}

} // namespace velmora
