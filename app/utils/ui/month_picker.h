#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmora {

// A month and year picker (objectName "monthPicker"): the year with arrows to
// the years before and after, twelve month buttons ("month_1" to "month_12"),
// CANCEL and OK. Months outside [first, last] cannot be chosen. A light dialog
// with a dark grey header and its text buttons in the main colour.
class MonthPicker : public QDialog {
    Q_OBJECT
public:
    // `initial`, `first` and `last` are read by their year and month only.
    MonthPicker(QWidget *parent, const QDate &initial, const QDate &first, const QDate &last);

    // Opens a picker that deletes itself on closing; `onPicked` gets the first
    // day of the chosen month after OK, and is not called when it is dismissed.
    static MonthPicker *pick(QWidget *parent, const QDate &initial, const QDate &first, const QDate &last,
                             std::function<void(QDate)> onPicked);

    int shownYear() const { return _year; }
    QDate chosen() const { return _chosen; } // first day of the month marked now
    bool canChoose(int year, int month) const;
    void showYear(int year); // kept inside the range's years
    void choose(int month);  // in the shown year; ignored outside the range

private:
    void refresh();

    QDate _first;
    QDate _last;
    QDate _chosen;
    int _year = 0;
    QLabel *_yearLabel = nullptr;
    QLabel *_chosenLabel = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QList<QPushButton *> _months;
    QPushButton *_ok = nullptr;
};

// A day picker (objectName "datePicker", its calendar "datePickerCalendar")
// from 1 January 1900 to 1 January 2100, opening on `initial`: light, with a
// grey 800 header and text buttons in orange 800. `onPicked` runs after OK or a
// double click on a day; not when dismissed.
QDialog *pickDate(QWidget *parent, const QDate &initial, std::function<void(QDate)> onPicked);

} // namespace velmora
