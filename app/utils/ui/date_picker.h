#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QPushButton;
class QSpinBox;

namespace velmora {

// The one date picker of the program: a calendar with a year field of its own
// (any year is typed in, none is clicked through decade by decade), OK and
// CANCEL. The picked day follows the page shown, so a year typed in either
// year field is the year picked; Enter in a year field applies the year and
// never closes the picker, Escape and CANCEL close it without a change.
class DatePicker : public QDialog {
    Q_OBJECT
public:
    DatePicker(QWidget *parent, QDate initial, QDate minimum, QDate maximum);

    // The day that OK would return, with any year still being typed applied.
    QDate pickedDate();
    QCalendarWidget *calendar() const { return _calendar; }
    QSpinBox *yearField() const { return _year; }

    // Opens a picker over `parent` and waits; nothing when it was cancelled.
    static std::optional<QDate> pick(QWidget *parent, QDate initial, QDate minimum, QDate maximum,
                                     const QString &objectName);

    void accept() override;

private:
    void applyTypedYears();

    QCalendarWidget *_calendar = nullptr;
    QSpinBox *_year = nullptr;
    QDate _picked;
};

} // namespace velmora
