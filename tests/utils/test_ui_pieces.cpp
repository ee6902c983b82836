// The shared dialog, notice and message bar on the offscreen platform.
#include "utils/app_colors.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/message_bar.h"
#include "utils/ui/notice.h"
#include "utils/ui/popup_inside.h"
#include "utils/ui/spinner.h"
#include "support/db_fixture.h"

#include <QElapsedTimer>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace velmora;

class TestUiPieces : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> _window;

    QWidget *window() { return _window.get(); }

private slots:
    void initTestCase() {
        _window = std::make_unique<QWidget>();
        _window->resize(825, 750);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    void cleanupTestCase() { _window.reset(); }

    // Each way of closing, on a dialog that refuses and one that allows closing.
    void dialogCloseRules_data() {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("how");
        for (bool refuse : {true, false})
            for (const char *how : {"escape", "reject", "close"})
                QTest::addRow("%s %s", refuse ? "refusing" : "allowing", how) << refuse << QString::fromLatin1(how);
    }
    void dialogCloseRules() {
        QFETCH(bool, refuse);
        QFETCH(QString, how);
        DarkDialog dialog(window(), QStringLiteral("Confirm record delete"),
                          DarkDialog::Options{.upperCaseTitle = true, .closeOnOutsideClick = false, .refuseClose = refuse});
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("CONFIRM RECORD DELETE"));
        if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == "reject")
            dialog.reject();
        else
            dialog.close();
        QCoreApplication::processEvents();
        QCOMPARE(dialog.isVisible(), refuse);
        QCOMPARE(finished.count(), refuse ? 0 : 1);
    }

    // Actions in the order added; an action without handler closes with its result.
    void dialogActions() {
        DarkDialog dialog(window(), QStringLiteral("Delete"));
        dialog.addText(QStringLiteral("Sure?"));
        QPushButton *cancel = dialog.addAction(QStringLiteral("CANCEL"));
        QPushButton *yes = dialog.addAction(QStringLiteral("YES"), {}, QDialog::Accepted);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(cancel->x() < yes->x());
        QCOMPARE(dialog.findChild<QPushButton *>("action_YES"), yes);
        QSignalSpy finished(&dialog, &QDialog::finished);
        yes->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    }

    // A press outside a dialog that allows it closes the dialog; inside does not.
    void outsideClick_data() {
        QTest::addColumn<bool>("closeOnOutside");
        QTest::addRow("closes on outside click") << true;
        QTest::addRow("stays") << false;
    }
    void outsideClick() {
        QFETCH(bool, closeOnOutside);
        QWidget *w = window();
        DarkDialog dialog(w, QStringLiteral("Try Again"),
                          DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = closeOnOutside});
        dialog.addText(QStringLiteral("Incorrect username or password"));
        dialog.addAction(QStringLiteral("OK"));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Inside the dialog: it stays.
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());
        // Outside, on the window under it.
        const QPoint outside = w->mapFromGlobal(dialog.geometry().bottomRight() + QPoint(20, 20));
        QVERIFY(w->rect().contains(outside));
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, outside);
        QTRY_COMPARE(dialog.isVisible(), !closeOnOutside);
    }

    // The notice lasts its duration, is awaited, and a new one replaces the old.
    void noticeIsAwaited() {
        QWidget *w = window();
        setNoticeDurationMs(300);
        QElapsedTimer clock;
        clock.start();
        bool seen = false;
        QTimer::singleShot(100, w, [&] { seen = currentNoticeText(w) == QStringLiteral("Saved"); });
        velmora::test::await(showNotice(w, QStringLiteral("Saved")));
        QVERIFY(clock.elapsed() >= 290);
        QVERIFY(seen);
        QCOMPARE(currentNoticeText(w), QString());
        auto first = showNotice(w, QStringLiteral("first"));
        auto second = showNotice(w, QStringLiteral("second"));
        QCOMPARE(currentNoticeText(w), QStringLiteral("second"));
        QCOMPARE(w->findChildren<QLabel *>(QStringLiteral("notice")).size(), 1);
        velmora::test::await(std::move(second));
        QCOMPARE(currentNoticeText(w), QString());
        setNoticeDurationMs(3000);
        QCOMPARE(noticeDurationMs(), 3000);
    }

    // One bar per window, at its bottom, replaced by the next, gone after its time.
    void messageBarReplacesAndHides() {
        QWidget *w = window();
        auto *child = new QWidget(w); // any widget of the window serves as context
        showMessageBar(child, QStringLiteral("No internet connection."), nullptr, 200);
        showMessageBar(child, QStringLiteral("Unknown device."), nullptr, 200);
        QCOMPARE(currentMessageBarText(w), QStringLiteral("Unknown device."));
        QCoreApplication::processEvents();
        auto bars = w->findChildren<QWidget *>(QStringLiteral("messageBar"));
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->geometry().bottom(), w->rect().bottom());
        QCOMPARE(bars.first()->width(), w->width());
        QCOMPARE(bars.first()->findChild<QLabel *>("messageBarText")->font().family(), QStringLiteral("Montserrat"));
        QTRY_COMPARE(currentMessageBarText(w), QString());
        delete child;
    }

    // A drop-down with a long choice, at the right edge of its window, opens
    // inside the window.
    void dropDownOpensInsideItsWindow() {
        QWidget frame;
        frame.setGeometry(100, 100, 400, 300);
        auto *combo = new QComboBox(&frame);
        combo->addItems({"All", "Northern Mindanao Regional Referral Clinic Annex, Second Floor"});
        combo->setGeometry(300, 10, 90, 30);
        keepPopupInsideWindow(combo);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        combo->showPopup();
        QWidget *popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const QRect inside(frame.mapToGlobal(QPoint(0, 0)), frame.size());
        QVERIFY2(inside.contains(popup->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(popup->x()).arg(popup->y())
                                                                    .arg(popup->width()).arg(popup->height())));
        combo->hidePopup();
    }

    // Busy, the spinner takes the actions' place: the dialog keeps its size and
    // its controls stay where they were, before, during and after.
    void busyDialogKeepsItsSize() {
        DarkDialog dialog(window(), QStringLiteral("Confirm Branch Delete"));
        dialog.addText(QStringLiteral("Are you sure you want to delete this branch?"));
        dialog.addAction(QStringLiteral("CANCEL"));
        QPushButton *yes = dialog.addAction(QStringLiteral("YES"), [] {});
        dialog.busySpinner();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *title = dialog.findChild<QLabel *>(QStringLiteral("dialogTitle"));
        QCOMPARE(title->height(), title->sizeHint().height()); // one line, not broken
        QVERIFY(title->width() >= title->sizeHint().width());
        const QSize size = dialog.size();
        const QRect text = dialog.findChild<QLabel *>(QStringLiteral("dialogText"))->geometry();
        for (bool busy : {true, false, true, false}) {
            dialog.setBusy(busy);
            QCoreApplication::processEvents();
            QCOMPARE(dialog.size(), size);
            QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("dialogText"))->geometry(), text);
            QCOMPARE(dialog.busySpinner()->isVisible(), busy);
            QCOMPARE(yes->isVisible(), !busy);
        }
    }

    // The arc is drawn in the main colour unless another is given: the colours
    // of the drawn pixels say so, not the widget's name.
    void spinnerDefaultsToMainColor() {
        auto inkColours = [](Spinner &spinner) {
            spinner.resize(40, 40);
            QImage image(spinner.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            spinner.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // the arc alone
            QSet<QRgb> opaque;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255)
                        opaque.insert(image.pixel(x, y) | 0xff000000u);
            return opaque;
        };
        Spinner plain;
        QCOMPARE(inkColours(plain), QSet<QRgb>{AppColors::mainColor().rgb()});
        Spinner red(nullptr, QColor(Qt::red));
        QCOMPARE(inkColours(red), QSet<QRgb>{QColor(Qt::red).rgb()});
    }
};

QTEST_MAIN(TestUiPieces)
#include "test_ui_pieces.moc"
