// The date picker as staff use it: a year typed and Enter pressed is the year
// picked (in our year field and in the calendar's own), Enter never closes it,
// CANCEL and Escape change nothing.
#include "app/utils/ui/date_picker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace velmora;

namespace {

// Runs `steps` on the picker once it is shown, then returns what pick() gave.
std::optional<QDate> pickWith(QDate initial, std::function<void(DatePicker &)> steps) {
    QWidget parent;
    parent.show();
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<DatePicker *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        QCOMPARE(picker->objectName(), QStringLiteral("testPicker"));
        steps(*picker);
        if (picker->isVisible()) // the steps left it open: nothing more to pick
            picker->reject();
    });
    return DatePicker::pick(&parent, initial, QDate(1900, 1, 1), QDate(2100, 1, 1), QStringLiteral("testPicker"));
}

void typeYear(QSpinBox *field, const QString &year) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, year);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

class TestDatePicker : public QObject {
    Q_OBJECT
private slots:
    void typedYearIsPicked_data() {
        QTest::addColumn<bool>("calendarsOwnField");
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QDate>("picked");
        QTest::addRow("year field") << false << QDate(2026, 3, 10) << "1986" << QDate(1986, 3, 10);
        QTest::addRow("calendar's own year field") << true << QDate(2026, 3, 10) << "1975" << QDate(1975, 3, 10);
        QTest::addRow("29 February into a common year") << false << QDate(2024, 2, 29) << "2023" << QDate(2023, 2, 28);
    }
    void typedYearIsPicked() {
        QFETCH(bool, calendarsOwnField);
        QFETCH(QDate, initial);
        QFETCH(QString, year);
        QFETCH(QDate, picked);
        bool openAfterEnter = false;
        const auto result = pickWith(initial, [&](DatePicker &p) {
            QSpinBox *field = p.yearField();
            if (calendarsOwnField) {
                auto *button = p.calendar()->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton);
                field = p.calendar()->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
                QVERIFY(field && field->isVisible());
            }
            typeYear(field, year);
            openAfterEnter = p.isVisible();
            QTest::mouseClick(p.findChild<QPushButton *>(QStringLiteral("pickerOk")), Qt::LeftButton);
        });
        QVERIFY(openAfterEnter); // Enter applied the year; it did not close the picker
        QCOMPARE(result, std::optional<QDate>(picked));
    }

    // A year typed but not yet confirmed is still the one OK takes.
    void okTakesAYearStillBeingTyped() {
        const auto result = pickWith(QDate(2026, 3, 10), [](DatePicker &p) {
            p.yearField()->setFocus();
            p.yearField()->selectAll();
            QTest::keyClicks(p.yearField(), "1999");
            QTest::mouseClick(p.findChild<QPushButton *>(QStringLiteral("pickerOk")), Qt::LeftButton);
        });
        QCOMPARE(result, std::optional<QDate>(QDate(1999, 3, 10)));
    }

    void cancelAndEscapeChangeNothing() {
        for (bool escape : {false, true}) {
            const auto result = pickWith(QDate(2026, 3, 10), [escape](DatePicker &p) {
                typeYear(p.yearField(), "1990");
                if (escape)
                    QTest::keyClick(&p, Qt::Key_Escape);
                else
                    QTest::mouseClick(p.findChild<QPushButton *>(QStringLiteral("pickerCancel")), Qt::LeftButton);
                QVERIFY(!p.isVisible());
            });
            QCOMPARE(result, std::nullopt);
        }
    }
};

QTEST_MAIN(TestDatePicker)
#include "test_date_picker.moc"
