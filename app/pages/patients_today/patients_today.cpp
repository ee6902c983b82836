/*
 * Two list pages over the day's work. PatientsToday lists the branches the user may see; a tapped
 * branch is recorded as the branch filter, and a PxTodayBranch is pushed that lists that branch's
 * patients of today and opens a ViewRecord for a tapped patient. Each page creates its state
 * without starting a load, connects to its signals, draws the loading phase once, then loads. When
 * a pushed page is destroyed, the page below reloads its list.
 */
#include "pages/patients_today/patients_today.h"

#include "pages/patients_today/patients_today_state.h"
#include "pages/view_record/view_record.h"
#include "utils/app_colors.h"
#include "utils/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace velmora {

PatientsToday::PatientsToday(QWidget *parent) : PatientsToday(parent, true) {}

PatientsToday::PatientsToday(QWidget *parent, bool start)
    : DayListPage(parent, QStringLiteral("patientsToday"), AppColors::mainColor()) {
    // It starts unloaded so the connections below exist before the first load emits.
    _state = new PatientsTodayState(this, false);
    addHeaderTitle(QStringLiteral("selectBranchTitle"))->setText(QStringLiteral("Select a branch:"));
    connect(_state, &PatientsTodayState::changed, this, &PatientsToday::rebuild);
    connect(_state, &PatientsTodayState::empty, this, [this] { showNoPatientsDialog(); });
    connect(this, &DayListPage::retryRequested, _state, [this] { _state->getBranches(); });
    connect(this, &DayListPage::rowClicked, this, &PatientsToday::openBranch);
    rebuild();
    if (start)
        _state->getBranches();
}

void PatientsToday::rebuild() {
    showPhase(_state->isLoading, _state->loadFailed);
    if (_state->isLoading)
        return;
    clearRows();
    for (int i = 0; i < _state->branchRows.size(); ++i)
        addBranchRow(i, shownText(_state->branchRows.at(i), QStringLiteral("branch")), QString());
    finishRows();
}

void PatientsToday::openBranch(int index) {
    // An out-of-range index gives an empty branch, and nothing opens.
    if (_state->selectBranch(index).isEmpty())
        return;
    Navigator *nav = Navigator::instance();
    if (!nav)
        return;
    auto *page = new PxTodayBranch;
    // The branch list reloads when the pushed page is destroyed; the guard skips this if the state
    // is already gone.
    QPointer<PatientsTodayState> state(_state);
    connect(page, &QObject::destroyed, _state, [state] {
        if (state)
            state->getBranches();
    });
    nav->push(page);
}

PxTodayBranch::PxTodayBranch(QWidget *parent)
    : DayListPage(parent, QStringLiteral("pxTodayBranch"), AppColors::mainColor()) {
    _state = new PxTodayBranchState(this, false);
    connect(addBackArrow(), &QToolButton::clicked, this, &PxTodayBranch::goBack);
    _title = addHeaderTitle(QStringLiteral("branchTitle"));
    _title->setText(_state->selectedBranch);
    connect(_state, &PxTodayBranchState::changed, this, &PxTodayBranch::rebuild);
    connect(_state, &PxTodayBranchState::empty, this, [this] { showNoPatientsDialog(); });
    connect(this, &DayListPage::retryRequested, _state, [this] { _state->getPatientsToday(); });
    connect(this, &DayListPage::rowClicked, this, &PxTodayBranch::openPatient);
    rebuild();
    // Unlike PatientsToday, this page always loads at once, for the branch its state read from the
    // filter.
    _state->getPatientsToday();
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
    if (_state->selectPatient(index).isEmpty())
        return;
    Navigator *nav = Navigator::instance();
    if (!nav)
        return;
    auto *record = new ViewRecord;
    QPointer<PxTodayBranchState> state(_state);
    connect(record, &QObject::destroyed, _state, [state] {
        if (state)
            state->getPatientsToday();
    });
    nav->push(record);
}

void PxTodayBranch::goBack() {
    Navigator *nav = Navigator::instance();
    // It pops only when this page is the navigator's top; otherwise it just closes.
    if (nav && nav->top() == this)
        nav->pop();
    else
        close();
}

} // namespace velmora
