/*
 * Builds the page of one branch's month in figures and keeps it in step with a FinancialsState.
 * build() lays out, once, a scrolling white page with a month header and branch picker, a
 * four-page chart stack, a legend and a summary of five totals. showState() then redraws all of it
 * each time the state emits changed. The chart is made on the first loaded figures and afterwards
 * only fed new data when the state's figures version differs from the one last shown. Tapping a
 * day pushes a PatientsFromSales page through the Navigator, and the header's arrow picks a month
 * through MonthPicker.
 */
#include "app/pages/reports/financials/financials.h"

#include "app/pages/reports/financials/patients_from_sales.h"
#include "app/pages/reports/report_controls.h"
#include "app/utils/app_colors.h"
#include "app/utils/line_chart.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/month_picker.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/spinner.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/model/report_rules.h"
#include "engine/pages/reports/financials/financials_state.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Builds a plain-text label with the given font and text colour on a transparent background;
// plain-text format means markup-like characters in a branch name or amount show as typed instead
// of being rendered.
QLabel *text(QWidget *parent, const QString &objectName, const QFont &font, const QString &color = "black") {
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return l;
}

// One line of the summary: the glyph, then the label and the amount.
QLabel *summaryLine(QWidget *parent, QVBoxLayout *column, const QColor &color, const QString &objectName) {
    // Returns only the label, whose text showState fills later; the label takes stretch 1 so it
    // fills the row beside the fixed 22-pixel glyph.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(report_controls::chartGlyph(parent, color, 22));
    QLabel *label = text(parent, objectName, fonts::poppins(18, QFont::Light));
    row->addWidget(label, 1);
    column->addLayout(row);
    return label;
}

} // namespace

// Delegates with start set to true, so a page made the usual way asks for its branch list at once.
Financials::Financials(QWidget *parent) : Financials(parent, true) {}

Financials::Financials(QWidget *parent, bool start) : QWidget(parent) {
    _state = new FinancialsState(this, false);
    build();
    // Connected before the first showState, so the widgets show the initial state and then follow
    // every later change.
    connect(_state, &FinancialsState::changed, this, &Financials::showState);
    showState();
    // With start false no branch load begins here; the page stays in its first state until a retry
    // starts one.
    if (start)
        runDetached(_state->getBranches(), logs::reports(), _state);
}

void Financials::build() {
    page_parts::setUpWhitePage(this, QStringLiteral("financials"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("financialsScroll"));
    // Lets the body stretch to the viewport's width; with the horizontal bar off, a narrow window
    // squeezes the body instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own, where nothing would show the focus: the keyboard
    // goes to the controls inside, and the area scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("financialsBody"));
    // The id selector keeps the white background on the body alone, since a plain rule would
    // cascade to child widgets such as the chart box.
    body->setStyleSheet(QStringLiteral("QWidget#financialsBody { background: white; }"));
    scroll->setWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->setSpacing(10);

    // Header: the month with its picker, the branch at the right.
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    _month = text(body, QStringLiteral("monthText"), fonts::poppins(23, QFont::Light));
    header->addWidget(_month);
    _monthButton = report_controls::pickerArrow(body, QStringLiteral("monthButton"), AppColors::calendarButton());
    connect(_monthButton, &QToolButton::clicked, this, &Financials::pickMonth);
    header->addWidget(_monthButton);
    header->addStretch(1);
    // Puts the spinner, retry button and drop-down after the stretch, so they sit at the right; a
    // choice calls chooseBranch and the picker's own retry reloads the branch list.
    _branchPicker = report_controls::BranchPicker::add(
        body, header, 20, [this](const QString &branch) { _state->chooseBranch(branch); },
        [this] { runDetached(_state->getBranches(), logs::reports(), _state); });
    layout->addLayout(header);
    layout->addWidget(report_controls::headerDivider(body));

    _dailyTitle = text(body, QStringLiteral("dailySalesTitle"), fonts::poppins(24));
    _dailyTitle->setText(QStringLiteral("Daily Sales"));
    layout->addWidget(_dailyTitle);

    // The chart box with the legend under it.
    auto *chartArea = new QVBoxLayout;
    chartArea->setSpacing(0);
    _chartBox = new QWidget(body);
    _chartBox->setObjectName(QStringLiteral("chartBox"));
    _chartBox->setAttribute(Qt::WA_StyledBackground);
    _chartBox->setFixedHeight(300);
    // Stack pages, in order: 0 empty for no branch, 1 spinner, 2 chart holder, 3 error. showState
    // picks them by these numbers, so the order of the addWidget calls must not change.
    _chartStack = new QStackedLayout(_chartBox);
    _chartStack->addWidget(new QWidget(_chartBox)); // no branch: empty
    auto *spinner = new Spinner(_chartBox);
    spinner->setFixedSize(40, 40);
    _chartStack->addWidget(kit::centred(_chartBox, spinner));
    _chartHolder = new QWidget(_chartBox);
    auto *holderLayout = new QVBoxLayout(_chartHolder);
    holderLayout->setContentsMargins(4, 8, 4, 0);
    _chartStack->addWidget(_chartHolder);
    auto *error = new QWidget(_chartBox);
    auto *errorLayout = new QVBoxLayout(error);
    errorLayout->addStretch(1);
    _errorText = text(error, QStringLiteral("loadError"), fonts::montserrat(16), QStringLiteral("white"));
    _errorText->setText(messages::genericError());
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    errorLayout->addWidget(_errorText);
    QPushButton *retry = report_controls::retryButton(error, QStringLiteral("retryButton"));
    // The branch list's failure shows here too: TRY AGAIN reads what failed.
    _branchPicker.failureOnPage = true;
    // Reruns whichever load failed: the branch list if that failed, otherwise the month's queries.
    // The state as context ends the connection when the state is destroyed.
    connect(retry, &QPushButton::clicked, _state, [this] {
        runDetached(_state->branchesFailed ? _state->getBranches() : _state->queries(), logs::reports(), _state);
    });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    _chartStack->addWidget(error);
    chartArea->addWidget(_chartBox);

    _legend = new QWidget(body);
    _legend->setObjectName(QStringLiteral("chartLegend"));
    _legend->setAttribute(Qt::WA_StyledBackground);
    auto *legendRow = new QHBoxLayout(_legend);
    legendRow->setContentsMargins(8, 8, 8, 10);
    legendRow->setSpacing(6);
    legendRow->addStretch(1);
    // Uses the same five colours as the summary lines below, so each legend glyph matches its
    // summary line.
    const QList<QPair<QColor, QString>> entries{{AppColors::revenueColor(), QStringLiteral("Revenue")},
                                                {AppColors::totalSalesColor(), QStringLiteral("Sales")},
                                                {AppColors::expensesColor(), QStringLiteral("Expenses")},
                                                {AppColors::dentalColor(), departmentText(Department::Dental)},
                                                {AppColors::opticalColor(), departmentText(Department::Optical)}};
    for (const auto &[color, name] : entries) {
        legendRow->addWidget(report_controls::chartGlyph(_legend, color, 18));
        QLabel *l = text(_legend, QStringLiteral("legend_") + name, fonts::montserrat(14), QStringLiteral("white"));
        l->setText(name);
        legendRow->addWidget(l);
        legendRow->addSpacing(10);
    }
    legendRow->addStretch(1);
    chartArea->addWidget(_legend);
    layout->addLayout(chartArea);
    // The box and legend share one background, with the top corners rounded on the box and the
    // bottom corners on the legend, so the two read as one panel.
    const QString bg = AppColors::sideMenuBG().name();
    _chartBox->setStyleSheet(QStringLiteral("QWidget#chartBox { background: %1; border-top-left-radius: 5px;"
                                            " border-top-right-radius: 5px; }")
                                 .arg(bg));
    _legend->setStyleSheet(QStringLiteral("QWidget#chartLegend { background: %1; border-bottom-left-radius: 5px;"
                                          " border-bottom-right-radius: 5px; }")
                               .arg(bg));

    // The month's totals.
    _summary = new QWidget(body);
    _summary->setObjectName(QStringLiteral("summary"));
    auto *summaryLayout = new QVBoxLayout(_summary);
    summaryLayout->setContentsMargins(0, 12, 0, 0);
    _summaryTitle = text(_summary, QStringLiteral("summaryTitle"), fonts::poppins(22));
    summaryLayout->addWidget(_summaryTitle);
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    _revenue = summaryLine(_summary, left, AppColors::revenueColor(), QStringLiteral("revenueText"));
    _totalSales = summaryLine(_summary, left, AppColors::totalSalesColor(), QStringLiteral("totalSalesText"));
    _expenses = summaryLine(_summary, left, AppColors::expensesColor(), QStringLiteral("expensesText"));
    _dental = summaryLine(_summary, right, AppColors::dentalColor(), QStringLiteral("dentalText"));
    _optical = summaryLine(_summary, right, AppColors::opticalColor(), QStringLiteral("opticalText"));
    // The right column holds two lines against three on the left; the stretch keeps those two at
    // the top.
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    summaryLayout->addLayout(columns);
    layout->addWidget(_summary);
    // Keeps everything packed at the top when the window is taller than the content.
    layout->addStretch(1);
}

void Financials::showState() {
    const FinancialsState &s = *_state;
    _month->setText(s.monthText);
    _branchPicker.show(s.loadingBranches, s.branchesFailed, s.branchList, s.selectedBranch, s.branchesFailureText);

    const bool chosen = s.branchChosen();
    // An old branch failure does not count while a reload of the list is running, so the spinner
    // state wins during a retry.
    const bool branchesFailed = s.branchesFailed && !s.loadingBranches;
    _dailyTitle->setVisible(chosen);
    _legend->setVisible(chosen);
    _summary->setVisible(chosen && !s.loadingData && !branchesFailed);
    // Priority is branch failure, then no branch chosen, then data failure, then loading, then the
    // chart; a failed branch list with no branch chosen therefore shows page 3 with the branch
    // failure text, not the empty page 0.
    if (branchesFailed) {
        _errorText->setText(s.branchesFailureText);
        _chartStack->setCurrentIndex(3);
    } else if (!chosen)
        _chartStack->setCurrentIndex(0);
    else if (s.dataFailed) {
        _errorText->setText(s.dataFailureText);
        _chartStack->setCurrentIndex(3);
    } else if (s.loadingData)
        _chartStack->setCurrentIndex(1);
    else
        _chartStack->setCurrentIndex(2);

    // Redraws only when the figures changed or no chart exists yet; _chartVersion starts at -1, so
    // the first loaded figures always draw, while a later changed signal with the same version
    // leaves the chart as it is.
    if (chosen && !s.loadingData && !s.dataFailed && (_chartVersion != s.figuresVersion() || !_chart)) {
        _chartVersion = s.figuresVersion();
        const FinancialFigures &data = s;
        if (_chart) {
            _chart->setData(data); // the same chart for the page's life
        } else {
            _chart = new VLLineChart(data, _chartHolder);
            _chart->onDayTapped = [this](const QString &branch, const QDateTime &day) { openDay(branch, day); };
            _chartHolder->layout()->addWidget(_chart);
            // A Tab stop after the header's controls, made later than they were.
            if (_branchPicker.dropDown)
                QWidget::setTabOrder(_branchPicker.dropDown, _chart);
            _chart->show(); // at once, not at the layout's next turn
        }
    }
    if (chosen && !s.loadingData) {
        // Drops the last five characters of the month text: a text of 10 characters keeps its
        // first 5, then " Summary" follows.
        _summaryTitle->setText(s.monthText.left(s.monthText.size() - 5) + QStringLiteral(" Summary"));
        _revenue->setText(QStringLiteral("Revenue: ") + s.revenueString);
        _totalSales->setText(QStringLiteral("Total Sales: ") + s.totalSalesString);
        _expenses->setText(QStringLiteral("Total Expenses: ") + s.expensesString);
        _dental->setText(QStringLiteral("Dental: ") + s.dentalSalesString);
        _optical->setText(QStringLiteral("Optical: ") + s.opticalSalesString);
    }
}

void Financials::pickMonth() {
    // The picker's callback may run after this page is gone; the guarded pointer then becomes null
    // and the choice is dropped.
    QPointer<Financials> self(this);
    // Always opens on the current month.
    MonthPicker::pick(this, patient_tables::now().date(), _state->firstPickableMonth(), _state->lastPickableMonth(),
                      [self](QDate month) {
                          if (self)
                              self->_state->chooseMonth(month);
                      });
}

void Financials::openDay(const QString &branch, const QDateTime &day) {
    // Without a Navigator nothing opens; otherwise the new page is handed to push.
    if (Navigator *nav = Navigator::instance())
        nav->push(new PatientsFromSales(branch, day));
}

} // namespace velmora
