/*
 * Builds a modal dialog for picking one month inside a range, plus a self-deleting dialog for
 * picking a day. The constructor moves `first`, `last` and `initial` to the first of their months
 * and clamps the start into range. After that, every change goes through `showYear` or `choose`,
 * and each of them ends in `refresh`. `refresh` rebuilds the labels, the arrows and all twelve
 * month buttons from `_first`, `_last`, `_year` and `_chosen`. `pick` and `pickDate` open their
 * dialog without blocking and call the callback only on `accepted`.
 */
#include "app/utils/ui/month_picker.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/keyboard_inside.h"
#include "engine/utils/ui/fonts.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Drops the day so that dates compare month by month: 2024-03-17 becomes 2024-03-01, which lets
// `canChoose` and the clamping below compare first days only.
QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

const QColor kDarkPrimary(0x42, 0x42, 0x42);
const QColor kOrange800(0xEF, 0x6C, 0x00);

QPushButton *textButton(QWidget *parent, const QString &text, const QColor &color) {
    auto *b = new QPushButton(text, parent);
    // Gives names like "action_CANCEL" and "action_OK", taken from the text.
    b->setObjectName(QStringLiteral("action_") + text);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // Keeps a focused button from becoming the dialog's default, so Enter does not fire it just
    // because it has the focus.
    b->setAutoDefault(false);
    b->setFont(fonts::montserrat(14, QFont::DemiBold));
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 14px; background: transparent; }"
                       "QPushButton:disabled { color: #BDBDBD; }")
            .arg(color.name()));
    return b;
}

} // namespace

MonthPicker::MonthPicker(QWidget *parent, const QDate &initial, const QDate &first, const QDate &last)
    : QDialog(parent), _first(firstOfMonth(first)), _last(firstOfMonth(last)) {
    setObjectName(QStringLiteral("monthPicker"));
    setWindowTitle(QStringLiteral("Select month"));
    setModal(true);
    keepKeyboardInside(this);
    setStyleSheet(QStringLiteral("QDialog#monthPicker { background: white; }"));
    // Clamps the start into range: with `initial` 2019-05-20 and `first` 2020-01-10, the start is
    // 2020-01-01.
    QDate start = firstOfMonth(initial);
    if (start < _first)
        start = _first;
    if (start > _last)
        start = _last;
    _chosen = start;
    // The grid opens on the year of the start month.
    _year = start.year();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("monthPickerHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget#monthPickerHeader { background: %1; } QLabel { color: white; }")
                              .arg(kDarkPrimary.name()));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 14, 20, 14);
    _chosenLabel = new QLabel(header);
    _chosenLabel->setObjectName(QStringLiteral("monthPickerChosen"));
    _chosenLabel->setFont(fonts::poppins(22));
    headerLayout->addWidget(_chosenLabel);
    layout->addWidget(header);

    auto *yearRow = new QHBoxLayout;
    yearRow->setContentsMargins(16, 0, 16, 0);
    _previous = new QToolButton(this);
    _previous->setObjectName(QStringLiteral("previousYear"));
    _previous->setArrowType(Qt::LeftArrow);
    _previous->setToolTip(QStringLiteral("Previous year"));
    _previous->setAutoRaise(true);
    _next = new QToolButton(this);
    _next->setObjectName(QStringLiteral("nextYear"));
    _next->setArrowType(Qt::RightArrow);
    _next->setToolTip(QStringLiteral("Next year"));
    _next->setAutoRaise(true);
    _yearLabel = new QLabel(this);
    _yearLabel->setObjectName(QStringLiteral("monthPickerYear"));
    _yearLabel->setAlignment(Qt::AlignCenter);
    _yearLabel->setFont(fonts::poppins(18, QFont::Medium));
    yearRow->addWidget(_previous);
    yearRow->addWidget(_yearLabel, 1);
    yearRow->addWidget(_next);
    layout->addLayout(yearRow);
    // Both arrows go through `showYear`, which keeps the year inside the range.
    connect(_previous, &QToolButton::clicked, this, [this] { showYear(_year - 1); });
    connect(_next, &QToolButton::clicked, this, [this] { showYear(_year + 1); });

    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 16, 0);
    grid->setSpacing(6);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    for (int m = 1; m <= 12; ++m) {
        auto *b = new QPushButton(us.monthName(m, QLocale::ShortFormat), this);
        b->setObjectName(QStringLiteral("month_%1").arg(m));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumSize(72, 40);
        b->setFont(fonts::poppins(14));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 20px; color: #212121; background: transparent; }"
                           "QPushButton:checked { background: %1; color: white; }"
                           "QPushButton:disabled { color: #BDBDBD; }")
                .arg(kDarkPrimary.name()));
        // `m` is captured by value, so each button chooses its own month.
        connect(b, &QPushButton::clicked, this, [this, m] { choose(m); });
        // Places the months in four rows of three: month 5 goes to row (5-1)/3 = 1 and column
        // (5-1)%3 = 1.
        grid->addWidget(b, (m - 1) / 3, (m - 1) % 3);
        _months.append(b);
    }
    layout->addLayout(grid);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(8, 0, 8, 0);
    actions->addStretch(1);
    QPushButton *cancel = textButton(this, QStringLiteral("CANCEL"), AppColors::mainColor());
    _ok = textButton(this, QStringLiteral("OK"), AppColors::mainColor());
    actions->addWidget(cancel);
    actions->addWidget(_ok);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Runs once before showing, so the labels and buttons already match the clamped start.
    refresh();
}

MonthPicker *MonthPicker::pick(QWidget *parent, const QDate &initial, const QDate &first, const QDate &last,
                               std::function<void(QDate)> onPicked) {
    auto *picker = new MonthPicker(parent, initial, first, last);
    // The `accepted` handler runs before the deferred delete, so `picker->chosen()` is still valid
    // inside it.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::accepted, picker, [picker, onPicked = std::move(onPicked)] {
        if (onPicked)
            onPicked(picker->chosen());
    });
    // `open()` returns at once and shows the dialog window-modal; the result arrives only through
    // the callback.
    picker->open();
    return picker;
}

bool MonthPicker::canChoose(int year, int month) const {
    // Compares first days: with `_first` 2020-03-01, year 2020 and month 2 give 2020-02-01, which
    // is out of range.
    const QDate d(year, month, 1);
    return d >= _first && d <= _last;
}

void MonthPicker::showYear(int year) {
    // Clamps to the range's years: with 2020 to 2022, asking for 2023 shows 2022. Months inside a
    // shown year can still be disabled.
    _year = qBound(_first.year(), year, _last.year());
    refresh();
}

void MonthPicker::choose(int month) {
    // A month that is out of range or invalid leaves `_chosen` as it is. `refresh` still runs,
    // because clicking a checkable button toggles it, and `refresh` puts the check marks back in
    // line with `_chosen`.
    if (month >= 1 && month <= 12 && canChoose(_year, month))
        _chosen = QDate(_year, month, 1);
    refresh();
}

void MonthPicker::refresh() {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Shows the chosen month in US English, for example "March 2024", whatever the system locale
    // is.
    _chosenLabel->setText(us.toString(_chosen, QStringLiteral("MMMM yyyy")));
    _yearLabel->setText(QString::number(_year));
    // An arrow is disabled once the shown year reaches that end of the range.
    _previous->setEnabled(_year > _first.year());
    _next->setEnabled(_year < _last.year());
    for (int m = 1; m <= 12; ++m) {
        QPushButton *b = _months.at(m - 1);
        b->setEnabled(canChoose(_year, m));
        // Only the chosen month carries a check, and only while its own year is shown. Browsing
        // another year shows no month checked.
        b->setChecked(_chosen.year() == _year && _chosen.month() == m);
    }
}

// Builds the day picker as a plain dialog around a `QCalendarWidget`, with no range of its own
// beyond the calendar's.
QDialog *pickDate(QWidget *parent, const QDate &initial, std::function<void(QDate)> onPicked) {
    auto *picker = new QDialog(parent);
    picker->setObjectName(QStringLiteral("datePicker"));
    picker->setWindowTitle(QStringLiteral("Select date"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    keepKeyboardInside(picker);
    picker->setStyleSheet(QStringLiteral("QDialog#datePicker { background: white; }"));
    auto *layout = new QVBoxLayout(picker);
    auto *calendar = new QCalendarWidget(picker);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(initial);
    calendar->setMinimumSize(380, 280);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QAbstractItemView { selection-background-color: %1; selection-color: white; }"
                       "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }")
            .arg(kDarkPrimary.name()));
    layout->addWidget(calendar);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *cancel = textButton(picker, QStringLiteral("CANCEL"), kOrange800);
    QPushButton *ok = textButton(picker, QStringLiteral("OK"), kOrange800);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    layout->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, picker, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, picker, &QDialog::accept);
    // `activated` comes from a double click or Enter on a day, and it accepts the dialog the same
    // way OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
    // `calendar` is a child of `picker`, so it lives as long as the dialog that emits `accepted`.
    QObject::connect(picker, &QDialog::accepted, picker, [calendar, onPicked = std::move(onPicked)] {
        if (onPicked)
            onPicked(calendar->selectedDate());
    });
    picker->open();
    return picker;
}

} // namespace velmora
