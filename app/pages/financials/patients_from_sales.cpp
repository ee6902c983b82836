/*
 * Shows one day's patients from sales for a branch as a list of rows, with a department drop-down
 * in the header. The page owns a PatientsFromSalesState, and each changed signal from it runs
 * rebuild. rebuild resyncs the drop-down, then either shows the loading or failure phase or
 * refills the rows. Picking a department goes to the state. A row click opens the patient's record
 * through the Navigator, and destroying that record makes the state load the patients again.
 */
#include "pages/financials/patients_from_sales.h"

#include "model/report_rules.h"
#include "pages/financials/patients_from_sales_state.h"
#include "model/patient_tables.h"
#include "pages/report_controls.h"
#include "pages/view_record/view_record.h"
#include "utils/app_colors.h"
#include "utils/navigator.h"
#include "utils/ui/page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace velmora {

PatientsFromSales::PatientsFromSales(const QString &branch, const QDateTime &date, QWidget *parent)
    : DayListPage(parent, QStringLiteral("patientsFromSales"), AppColors::mainColor()) {
    _state = new PatientsFromSalesState(branch, date, this, false);
    connect(addBackArrow(), &QToolButton::clicked, this, &PatientsFromSales::close);
    _title = addHeaderTitle(QStringLiteral("dayTitle"));
    _title->setText(report_rules::headerDate(date.date()));
    _departments = report_controls::plainDropDown(_header, QStringLiteral("departmentDropDown"), 20);
    _headerLayout->addWidget(_departments);
    // The _syncing guard keeps rebuild's own refill of the combo from counting as a user choice.
    // Empty text and the department already chosen are ignored too, so no second load starts for
    // them.
    connect(_departments, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!_syncing && !text.isEmpty() && text != _state->department)
            _state->chooseDepartment(text);
    });
    connect(_state, &PatientsFromSalesState::changed, this, &PatientsFromSales::rebuild);
    connect(this, &DayListPage::retryRequested, _state, [this] { _state->getPatients(); });
    connect(this, &DayListPage::rowClicked, this, &PatientsFromSales::openPatient);
    // rebuild draws the drop-down and the current phase before the first load is started.
    rebuild();
    _state->getPatients();
}

void PatientsFromSales::rebuild() {
    // Refilling the combo can fire currentTextChanged, so the flag is raised around showChoices
    // for the handler in the constructor to check.
    _syncing = true;
    page_parts::showChoices(_departments, _state->departments, _state->department);
    _syncing = false;
    showPhase(_state->isLoading, _state->loadFailed);
    // While loading, only the phase changes and the old rows are left alone.
    if (_state->isLoading)
        return;
    clearRows();
    const QDate today = patient_tables::now().date();
    for (int i = 0; i < _state->patients.size(); ++i) {
        const ReportRow &row = _state->patients.at(i);
        // Age is counted against today's date from patient_tables::now(). When calculateAge gives
        // no value, the subtitle shows "-" in its place.
        const std::optional<int> age =
            PatientsFromSalesState::calculateAge(row.value(QStringLiteral("birthdate")), today);
        // The third text is the ortho column only when the state reports dental(); otherwise it is
        // empty.
        addPatientRow(i, shownText(row, QStringLiteral("name")),
                      patientSubtitle(row, age ? QString::number(*age) : QStringLiteral("-")),
                      _state->dental() ? shownText(row, QStringLiteral("ortho")) : QString());
    }
    finishRows();
}

void PatientsFromSales::openPatient(int index) {
    // selectPatient must give a non-empty result before a record opens; otherwise the click is
    // ignored.
    if (_state->selectPatient(index).isEmpty())
        return;
    Navigator *nav = Navigator::instance();
    if (!nav)
        return;
    auto *record = new ViewRecord(nullptr, _state->department);
    // The list may have changed while the record was open.
    QPointer<PatientsFromSalesState> state(_state);
    // The QPointer covers the state being gone when the record dies. Using _state as the context
    // also drops the connection if the state is deleted first.
    connect(record, &QObject::destroyed, _state, [state] {
        if (state)
            state->getPatients();
    });
    nav->push(record);
}

void PatientsFromSales::close() {
    Navigator *nav = Navigator::instance();
    // Pops only when this page is the navigator's top. With no navigator, or with this page
    // covered, it closes as a plain widget.
    if (nav && nav->top() == this)
        nav->pop();
    else
        QWidget::close();
}

} // namespace velmora
