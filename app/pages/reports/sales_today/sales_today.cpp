/*
 * Shows the day's income per branch as a list page. The constructor adds a header of total, date
 * text and date arrow to DayListPage, and connects the SalesTodayState signals: every `changed`
 * redraws through showState and every `empty` opens the no-patients dialog. Loads run detached
 * under the reports log. The first load is for today; later loads follow TRY AGAIN or a day picked
 * with the arrow. A tapped row hands its branch on through the state and pushes a SalesTodayBranch
 * page. When that page closes, it hands its day back and the list reloads for it.
 */
#include "app/pages/reports/sales_today/sales_today.h"

#include "app/pages/reports/report_controls.h"
#include "app/pages/reports/sales_today/sales_today_branch.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/month_picker.h"
#include "app/utils/ui/row_keys.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/pages/reports/sales_today/sales_today_state.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace velmora {

SalesToday::SalesToday(QWidget *parent) : SalesToday(parent, true) {}

SalesToday::SalesToday(QWidget *parent, bool start)
    : DayListPage(parent, QStringLiteral("salesToday"), salesSpinnerColor(), RowKind::Branch) {
    // Made with start false so the state does not load in its own constructor; the load below
    // begins only once this page's connections exist, and it runs through runDetached with the
    // reports log.
    _state = new SalesTodayState(this, false);
    _total = addHeaderTitle(QStringLiteral("dayTotal"));
    _date = new QLabel(_header);
    _date->setObjectName(QStringLiteral("dateText"));
    _date->setFont(fonts::poppins(19, QFont::Light));
    _headerLayout->addWidget(_date);
    _dateButton = report_controls::pickerArrow(_header, QStringLiteral("dateButton"), AppColors::calendarButton());
    connect(_dateButton, &QToolButton::clicked, this, &SalesToday::pickDate);
    _headerLayout->addWidget(_dateButton);
    RowKeys::setTabOrder(_dateButton, list()); // reading order: the day, then its branches

    connect(_state, &SalesTodayState::changed, this, &SalesToday::showState);
    connect(_state, &SalesTodayState::empty, this, [this] { showNoPatientsDialog(); });
    // TRY AGAIN reloads `pickedDate`, which stays empty until the Admin picks a day, so a retry
    // before any pick loads today again.
    connect(this, &DayListPage::retryRequested, _state,
            [this] { runDetached(_state->getBranches(_state->pickedDate), logs::reports(), _state); });
    connect(this, &DayListPage::rowClicked, this, &SalesToday::openBranch);
    // Drawn once before any load, from the state's defaults, where isLoading is true.
    showState();
    // With `start` false the page is built but nothing is loaded.
    if (start) {
        // Permitted branches are read synchronously before the load, because getBranches filters a
        // Branch Head's rows by them.
        if (!_state->isAdmin())
            _state->getBranchPermissions();
        runDetached(_state->getBranches(), logs::reports(), _state);
    }
}

void SalesToday::showState() {
    const SalesTodayState &s = *_state;
    _total->setVisible(s.isAdmin());
    _total->setText(QStringLiteral("Total income this day: ") + s.totalText);
    _date->setVisible(s.isAdmin());
    _dateButton->setVisible(s.isAdmin());
    _date->setText(s.dateText);
    // Without the Admin's total the header is empty; it keeps its place.
    showPhase(s.isLoading, s.loadFailed, s.failureText);
    // While loading, only the phase is shown and the rows are left as they are.
    if (s.isLoading)
        return;
    // Each branch becomes a row of its name, an empty middle field and, for Admin or Branch Head
    // only, the branch's total.
    QList<DayListModel::Row> shown;
    for (const ReportRow &row : s.branchRows)
        shown.append({shownText(row, QStringLiteral("branch")), QString(),
                      s.showsBranchTotals() ? shownText(row, QStringLiteral("total")) : QString()});
    rows()->setRows(shown);
}

void SalesToday::pickDate() {
    // The picker's callback may run after this page is gone, so it captures a guarded pointer and
    // drops the day if the page was deleted.
    QPointer<SalesToday> self(this);
    // Opens on today, not on the day picked before.
    velmora::pickDate(this, patient_tables::now().date(), [self](QDate day) {
        if (self)
            self->_state->pickDay(day);
    });
}

void SalesToday::openBranch(int index) {
    // selectBranch returns empty for an index outside the rows; otherwise it stores the branch
    // under `bFilter`, which the new page's state reads.
    if (_state->selectBranch(index).isEmpty())
        return;
    Navigator *nav = Navigator::instance();
    if (!nav)
        return;
    // The branch page gets the picked date, which is empty for today, so both pages load the same
    // day.
    auto *page = new SalesTodayBranch(_state->pickedDate);
    QPointer<SalesTodayState> state(_state);
    // The state is the connection's context and is also checked through a guarded pointer; a date
    // handed back makes the list reload for that day.
    connect(page, &SalesTodayBranch::closedWith, _state, [state](const std::optional<QDateTime> &date) {
        if (state)
            state->branchPageClosed(date);
    });
    nav->push(page);
}

} // namespace velmora
