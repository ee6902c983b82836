/*
 * Shows a modal dialog with a year spin box above a calendar, plus OK and CANCEL buttons. The spin
 * box and the calendar's shown page are kept in step in both directions. Whenever the page
 * changes, the selected day moves to the same day of the new month. Before the date is read, any
 * year text still being typed is applied. accept() stores that date in _picked, which pick()
 * returns after exec() ends.
 */
#include "app/utils/ui/date_picker.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/keyboard_inside.h"
#include "engine/utils/ui/fonts.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The same day of the month in another month, cut to that month's length.
QDate sameDayIn(int year, int month, int day) {
    // Clamps the day to the month's length: day 31 in February 2023 gives daysInMonth() 28, so 28
    // February.
    const QDate first(year, month, 1);
    return QDate(year, month, qMin(day, first.daysInMonth()));
}

} // namespace

DatePicker::DatePicker(QWidget *parent, QDate initial, QDate minimum, QDate maximum) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select date"));
    keepKeyboardInside(this);
    auto *layout = new QVBoxLayout(this);

    auto *yearRow = new QHBoxLayout;
    auto *yearLabel = new QLabel(QStringLiteral("Year"), this);
    yearLabel->setFont(fonts::montserrat(14));
    _year = new QSpinBox(this);
    _year->setObjectName(QStringLiteral("yearField"));
    _year->setRange(minimum.year(), maximum.year());
    _year->setKeyboardTracking(false); // a year applies once typed (Enter or leaving the field)
    _year->setFont(fonts::montserrat(14));
    _year->setMinimumWidth(90);
    yearLabel->setBuddy(_year);
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(_year);
    yearRow->addStretch(1);
    layout->addLayout(yearRow);

    _calendar = new QCalendarWidget(this);
    _calendar->setObjectName(QStringLiteral("calendar"));
    _calendar->setDateRange(minimum, maximum);
    _calendar->setSelectedDate(initial);
    _calendar->setStyleSheet(QStringLiteral("QCalendarWidget QAbstractItemView { selection-background-color: %1; }"
                                            "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }")
                                 .arg(AppColors::mainColorFix().name()));
    layout->addWidget(_calendar);
    // The year is read back from the calendar rather than from `initial`, so the field and the
    // calendar start out equal.
    _year->setValue(_calendar->selectedDate().year());

    // The picked day follows the page: another year or month shown keeps the day.
    connect(_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        // The page handler moves the selection itself, so a new page never leaves the old month's
        // day selected.
        const QDate day = sameDayIn(year, month, _calendar->selectedDate().day());
        if (day != _calendar->selectedDate())
            _calendar->setSelectedDate(day);
        if (_year->value() != year) {
            // Without blocking, setValue would emit valueChanged, whose handler would call
            // setCurrentPage again for the page being handled.
            const QSignalBlocker quiet(_year);
            _year->setValue(year);
        }
    });
    // A new year keeps the shown month; the resulting page change moves the selected day through
    // the handler above.
    connect(_year, &QSpinBox::valueChanged, this,
            [this](int year) { _calendar->setCurrentPage(year, _calendar->monthShown()); });
    // A double click or Enter on a day goes through DatePicker::accept, so _picked is set.
    connect(_calendar, &QCalendarWidget::activated, this, &DatePicker::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("pickerOk"));
    for (QPushButton *b : {cancel, ok}) {
        // Enter in a year field must not press either of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &DatePicker::accept);
    layout->addLayout(buttons);
}

void DatePicker::applyTypedYears() {
    // The calendar's own year field (shown after a click on the year) and ours.
    if (auto *own = _calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit")); own && own->isVisible()) {
        // Commits digits typed into the calendar's own year field but not yet confirmed, so OK
        // takes that year.
        own->interpretText();
        _calendar->setCurrentPage(own->value(), _calendar->monthShown());
    }
    _year->interpretText();
    // Only a differing year changes the page, and with it the selected day.
    if (_year->value() != _calendar->yearShown())
        _calendar->setCurrentPage(_year->value(), _calendar->monthShown());
}

QDate DatePicker::pickedDate() {
    applyTypedYears();
    return _calendar->selectedDate();
}

void DatePicker::accept() {
    // pickedDate() is used rather than selectedDate() so that a year still being typed counts.
    _picked = pickedDate();
    QDialog::accept();
}

std::optional<QDate> DatePicker::pick(QWidget *parent, QDate initial, QDate minimum, QDate maximum,
                                      const QString &objectName) {
    DatePicker picker(parent, initial, minimum, maximum);
    picker.setObjectName(objectName);
    // Cancel, Escape and closing the window all give a result other than Accepted.
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker._picked;
}

} // namespace velmora
