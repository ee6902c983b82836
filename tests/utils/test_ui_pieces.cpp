// The shared dialog, notice and message bar on the offscreen platform.
#include "app/app.h"
#include "app/utils/app_colors.h"
#include "app/utils/ui/action_list.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/focus_ring.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/popup_inside.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "engine/utils/ui/fonts.h"
#include "tests/support/db_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_ASAN 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

using namespace velmora;

class TestUiPieces : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> _window;

    QWidget *window() { return _window.get(); }

    // Three rows: two buttons, one, and none with a long press.
    static QList<ActionListRow> rowsWithButtons() {
        const QIcon icon = icons::icon(icons::Figure::Lock);
        return {
            ActionListRow{.key = "ana",
                          .title = "Ana Cruz",
                          .detail = "ana  |  Admin",
                          .buttons = {{"passwordButton", icon, "Change password", {}},
                                      {"addPermissionButton", icon, "Add permissions", {}}}},
            ActionListRow{.key = "ben", .title = "Ben Diaz", .buttons = {{"deleteButton", icon, "Delete", {}}}},
            ActionListRow{
                .key = "cy", .title = "Cy Eng", .toolTip = "Long-press to delete this user", .longPress = true},
        };
    }

    // Where the thumb of `bar` is seen: the darkest stretch, at least 8 pixels
    // of one tone, along the middle of a grab of the bar (from its top or its
    // left), as an eye picks the thumb out of the track.
    static std::pair<int, int> seenThumb(QScrollBar *bar) {
        const QImage picture = bar->grab().toImage();
        const bool horizontal = bar->orientation() == Qt::Horizontal;
        const int length = horizontal ? picture.width() : picture.height();
        auto grey = [&](int at) {
            return qGray(horizontal ? picture.pixel(at, picture.height() / 2) : picture.pixel(picture.width() / 2, at));
        };
        std::pair<int, int> darkest{-1, -1};
        int darkestTone = 256;
        for (int from = 0; from < length;) {
            int to = from + 1;
            while (to < length && std::abs(grey(to) - grey(from)) <= 10)
                ++to;
            if (to - from >= 8 && grey(from) < darkestTone) {
                darkestTone = grey(from);
                darkest = {from, to - 1};
            }
            from = to;
        }
        return darkest;
    }
    // The thumb a press on `bar` takes hold of, as the style places it.
    static QRect pressedThumb(QScrollBar *bar) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        if (bar->orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    }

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
        DarkDialog dialog(
            window(), QStringLiteral("Confirm record delete"),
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

    // While a dialog shows, the keyboard stays in it, whatever kind it is: it
    // takes the focus when it opens, Tab goes round its own controls, a key
    // aimed at the window behind (where the back arrow held the focus) presses
    // nothing there, and Escape closes it at once, the keyboard going back.
    void dialogHoldsTheKeyboard_data() {
        QTest::addColumn<bool>("closeOnOutside");
        QTest::addColumn<bool>("opensChildWindows");
        QTest::addRow("confirmation") << false << false;
        QTest::addRow("closed by a click outside") << true << false;
        QTest::addRow("closed by a click outside, with a date picker") << true << true;
    }
    void dialogHoldsTheKeyboard() {
        QFETCH(bool, closeOnOutside);
        QFETCH(bool, opensChildWindows);
        QWidget behind;
        behind.resize(600, 500);
        auto *back = new QToolButton(&behind);
        back->setObjectName("backButton");
        back->setFocusPolicy(Qt::StrongFocus);
        auto *info = new QToolButton(&behind);
        info->move(60, 0);
        info->setFocusPolicy(Qt::StrongFocus);
        int pressedBehind = 0;
        connect(back, &QToolButton::clicked, this, [&] { ++pressedBehind; });
        connect(info, &QToolButton::clicked, this, [&] { ++pressedBehind; });
        behind.show();
        QVERIFY(QTest::qWaitForWindowActive(&behind));
        back->setFocus();
        QCOMPARE(QApplication::focusWidget(), back);

        QPointer<DarkDialog> dialog = new DarkDialog(&behind, QStringLiteral("Add Frame"),
                                                     DarkDialog::Options{.upperCaseTitle = false,
                                                                         .closeOnOutsideClick = closeOnOutside,
                                                                         .opensChildWindows = opensChildWindows});
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto *field = new QLineEdit(dialog);
        dialog->body()->addWidget(field);
        dialog->body()->addWidget(new QLineEdit(dialog));
        dialog->addAction(QStringLiteral("CANCEL"));
        int submitted = 0;
        dialog->addAction(QStringLiteral("SUBMIT"), [&] { ++submitted; });
        dialog->show();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        if (dialog->windowType() != Qt::Popup) // a popup has the keyboard without being the active window
            QCOMPARE(QApplication::activeWindow(), dialog.data());

        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog,
                     qPrintable(QString::number(i)));
        }
        field->setFocus();
        // The keys of the window behind, where the back arrow kept its focus.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space})
            QTest::keyClick(behind.windowHandle(), key);
        QCoreApplication::processEvents();
        QCOMPARE(pressedBehind, 0);
        QCOMPARE(submitted, 0);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
        // Enter in a field presses no action; on a focused action it presses
        // that action, as Space does.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(submitted, 0);
        auto *submit = dialog->findChild<QPushButton *>("action_SUBMIT");
        submit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(submit, Qt::Key_Return);
        QTest::keyClick(submit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(submitted, 2);
        QVERIFY(dialog && dialog->isVisible());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(pressedBehind, 0);
        // The keyboard is back in the window behind, where it was.
        QTRY_COMPARE(QApplication::activeWindow(), &behind);
        QCOMPARE(QApplication::focusWidget(), back);
    }

    // A dialog opens with its focus where the first key changes nothing: its
    // first field, past a button of its body that acts at once (a type switch);
    // without a field, the action that only closes it; a notice on its one
    // action. A Space at the opening presses nothing but that closing action.
    void dialogOpensWhereNothingChanges_data() {
        QTest::addColumn<bool>("withField");
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QString>("expected");
        QTest::addRow("a switch, then a field") << true << false << "field";
        QTest::addRow("a switch and actions") << false << false << "action_Close";
        QTest::addRow("a notice") << false << true << "action_OK";
    }
    void dialogOpensWhereNothingChanges() {
        QFETCH(bool, withField);
        QFETCH(bool, withDefault);
        QFETCH(QString, expected);
        for (bool popup : {false, true}) {
            QPointer<DarkDialog> dialog =
                new DarkDialog(window(), QStringLiteral("Patient Info"),
                               DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = popup});
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            int switched = 0;
            auto *change = new QPushButton(QStringLiteral("Change"), dialog);
            change->setObjectName("change");
            connect(change, &QPushButton::clicked, this, [&] { ++switched; });
            dialog->body()->addWidget(change);
            if (withField) {
                auto *field = new QLineEdit(dialog);
                field->setObjectName("field");
                dialog->body()->addWidget(field);
            }
            int submitted = 0;
            if (withDefault) {
                dialog->setDefaultAction(dialog->addAction(QStringLiteral("OK")));
            } else {
                dialog->addAction(QStringLiteral("Copy"), [&] { ++submitted; });
                dialog->addAction(QStringLiteral("Close"));
                dialog->addAction(QStringLiteral("Submit"), [&] { ++submitted; });
            }
            dialog->show();
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCOMPARE(switched, 0);
            QCOMPARE(submitted, 0);
            if (dialog)
                dialog->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Every button and drop-down shows the focus with a ring that stands out
    // by at least 3:1 from the ground around it: on a dark dialog's flat
    // actions and bordered buttons, and on a white page's plain and orange
    // buttons and drop-down. The ring goes when the focus does.
    void focusIsDrawnWithContrast() {
        const auto ringStandsOut = [](QWidget *control) {
            control->window()->activateWindow();
            QTRY_VERIFY(QApplication::activeWindow() == control->window());
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
            const QImage picture = control->window()->grab().toImage();
            const QPoint at = control->mapTo(control->window(), QPoint(0, 0));
            const int mid = control->height() / 2;
            // The ring two to four pixels in from the left edge; the ground
            // just inside the edge and just inside the ring.
            const QColor ring = picture.pixelColor(at + QPoint(3, mid));
            for (const QPoint &near : {at + QPoint(1, mid), at + QPoint(6, mid)}) {
                const double contrast = contrastRatio(ring, picture.pixelColor(near));
                QVERIFY2(contrast >= 3.0,
                         qPrintable(QStringLiteral("%1: %2 against %3: %4")
                                        .arg(control->objectName(), ring.name(), picture.pixelColor(near).name())
                                        .arg(contrast)));
            }
        };
        {
            DarkDialog dialog(window(), QStringLiteral("Copy Patient"));
            auto *bordered = new QPushButton(QStringLiteral("No"), &dialog);
            bordered->setObjectName("bordered");
            bordered->setStyleSheet("QPushButton { color: white; background: transparent; border: 1px solid white;"
                                    " border-radius: 4px; padding: 5px 12px; }");
            dialog.body()->addWidget(bordered);
            QPushButton *cancel = dialog.addAction(QStringLiteral("CANCEL"));
            QPushButton *yes = dialog.addAction(QStringLiteral("YES"), [] {});
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            for (QWidget *control : std::initializer_list<QWidget *>{cancel, yes, bordered}) {
                ringStandsOut(control);
                if (QTest::currentTestFailed())
                    return;
            }
        }

        QWidget page;
        page.setObjectName("page");
        page.setStyleSheet("QWidget#page { background: white; }");
        page.setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(&page);
        auto *plain = new QPushButton(QStringLiteral("Clear"), &page);
        plain->setObjectName("plain");
        plain->setStyleSheet("QPushButton { color: #212121; background: transparent; border: none; padding: 8px; }");
        auto *orange = new QPushButton(QStringLiteral("SUBMIT"), &page);
        orange->setObjectName("orange");
        orange->setStyleSheet("QPushButton { background: #F57C00; color: white; border: none; padding: 12px; }");
        auto *combo = new QComboBox(&page);
        combo->setObjectName("combo");
        combo->addItems({"All", "Main"});
        for (QWidget *w : std::initializer_list<QWidget *>{plain, orange, combo})
            column->addWidget(w);
        page.resize(300, 220);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (QWidget *control : std::initializer_list<QWidget *>{plain, orange, combo}) {
            ringStandsOut(control);
            if (QTest::currentTestFailed())
                return;
        }
        plain->setFocus();
        QCoreApplication::processEvents();
        const QImage without = page.grab().toImage();
        const QPoint at = combo->mapTo(&page, QPoint(0, 0));
        QVERIFY(contrastRatio(without.pixelColor(at + QPoint(3, combo->height() / 2)),
                              without.pixelColor(at + QPoint(6, combo->height() / 2))) < 3.0);
    }

    // An open drop-down in a dialog takes Escape for itself: the list closes,
    // the dialog (one that a click outside closes, or not) stays with what was
    // typed; then a click outside or the next Escape closes the dialog.
    void escapeClosesOnlyTheDropDown_data() {
        QTest::addColumn<bool>("closeOnOutside");
        QTest::addRow("closed by a click outside") << true;
        QTest::addRow("a plain dialog") << false;
    }
    void escapeClosesOnlyTheDropDown() {
        QFETCH(bool, closeOnOutside);
        QPointer<DarkDialog> dialog =
            new DarkDialog(window(), QStringLiteral("New User"),
                           DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = closeOnOutside});
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto *field = new QLineEdit(dialog);
        dialog->body()->addWidget(field);
        auto *combo = new QComboBox(dialog);
        combo->addItems({"Admin", "Receptionist", "Doctor"});
        dialog->body()->addWidget(combo);
        dialog->addAction(QStringLiteral("CANCEL"));
        dialog->show();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, "Lu Reyes");
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), combo);
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        QPointer<QWidget> popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // As the window system gives it: to the window that has the keyboard.
        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!popup || !popup->isVisible());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // whatever follows the list's closing
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(field->text(), QStringLiteral("Lu Reyes"));
        if (closeOnOutside) { // and a click outside still closes it
            const QPoint outside = window()->mapFromGlobal(dialog->geometry().bottomRight() + QPoint(20, 20));
            QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, outside);
        } else {
            QTest::keyClick(combo, Qt::Key_Escape);
        }
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The short list works from the keyboard as an item view does: Tab brings
    // the focus in and takes it on, the arrows move between rows and buttons
    // (kept inside the list), Enter and Space press the focused button, Delete
    // stands for a long press, and the focus comes back where it was left.
    void actionListWorksFromTheKeyboard() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *before = new QLineEdit(&page);
        auto *list = new ActionList(&page, QStringLiteral("rows"), ActionListLook{});
        auto *after = new QLineEdit(&page);
        column->addWidget(before);
        column->addWidget(list);
        column->addWidget(after);
        list->showRows(rowsWithButtons());
        QStringList pressed;
        list->onButton = [&](const QString &key, const QString &button) { pressed << key + "/" + button; };
        list->onLongPress = [&](const QString &key) { pressed << key + "/held"; };
        page.resize(500, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        before->setFocus();

        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        using Place = QPair<int, QString>;
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->focused(), Place(0, "passwordButton"));
        key(Qt::Key_Right);
        QCOMPARE(list->focused(), Place(0, "addPermissionButton"));
        key(Qt::Key_Right);
        QCOMPARE(list->focused(), Place(0, "addPermissionButton"));
        key(Qt::Key_Space);
        QCOMPARE(pressed, QStringList{"ana/addPermissionButton"});
        key(Qt::Key_Down);
        QCOMPARE(list->focused(), Place(1, "deleteButton"));
        key(Qt::Key_Return);
        key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed.mid(1), (QStringList{"ben/deleteButton", "ben/deleteButton"}));
        key(Qt::Key_Down);
        QCOMPARE(list->focused(), Place(2, QString()));
        key(Qt::Key_Down);
        QCOMPARE(list->focused(), Place(2, QString()));
        key(Qt::Key_Return); // no button to press
        key(Qt::Key_Delete);
        QCOMPARE(pressed.mid(3), QStringList{"cy/held"});
        key(Qt::Key_Home);
        QCOMPARE(list->focused(), Place(0, "passwordButton"));
        key(Qt::Key_Delete); // no long press on this row
        key(Qt::Key_Left);
        QCOMPARE(list->focused(), Place(0, "passwordButton"));
        key(Qt::Key_Return);
        QCOMPARE(pressed.mid(4), QStringList{"ana/passwordButton"});
        key(Qt::Key_End);
        QCOMPARE(list->focused(), Place(2, QString()));
        key(Qt::Key_Up);
        QCOMPARE(list->focused(), Place(1, "deleteButton"));

        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->focused(), Place(1, "deleteButton"));

        // Rows that go keep the keyboard on one that is there.
        QList<ActionListRow> one = rowsWithButtons().mid(0, 1);
        list->showRows(one);
        QCOMPARE(list->focused(), Place(0, "passwordButton"));
        QCOMPARE(pressed.size(), 5);
    }

    // The focused button is framed while the list has the focus, and only then.
    void actionListDrawsItsFocus() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *field = new QLineEdit(&page);
        auto *list = new ActionList(&page, QStringLiteral("rows"), ActionListLook{});
        column->addWidget(field);
        column->addWidget(list);
        list->showRows(rowsWithButtons());
        page.resize(500, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        field->setFocus();
        const QRect button = list->buttonRect(1, "deleteButton");
        const auto shot = [&] { return list->viewport()->grab(button).toImage(); };
        const QImage unfocused = shot();
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->focused(), qMakePair(1, QString("deleteButton")));
        QVERIFY(shot() != unfocused);
        field->setFocus();
        QCOMPARE(shot(), unfocused);
    }

    // Assistive tools read each row by its title and each button by its tool
    // tip, can press a button, and follow the focus.
    void actionListNamesItsButtons() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *list = new ActionList(&page, QStringLiteral("rows"), ActionListLook{});
        column->addWidget(list);
        list->showRows(rowsWithButtons());
        QStringList pressed;
        list->onButton = [&](const QString &key, const QString &button) { pressed << key + "/" + button; };
        page.resize(500, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
        QVERIFY(face);
        QStringList names;
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface *part = face->child(i);
            QVERIFY(part && part->isValid());
            QCOMPARE(face->indexOfChild(part), i);
            QCOMPARE(part->parent(), face);
            names << QString::number(part->role(), 16) + " " + part->text(QAccessible::Name);
        }
        const QString item = QString::number(QAccessible::ListItem, 16) + " ";
        const QString button = QString::number(QAccessible::Button, 16) + " ";
        QCOMPARE(names, (QStringList{item + "Ana Cruz", button + "Change password", button + "Add permissions",
                                     item + "Ben Diaz", button + "Delete", item + "Cy Eng"}));
        QAccessibleInterface *remove = face->child(4);
        QCOMPARE(remove->text(QAccessible::Description), QStringLiteral("Ben Diaz"));
        QCOMPARE(remove->rect(), QRect(list->viewport()->mapToGlobal(list->buttonRect(1, "deleteButton").topLeft()),
                                       list->buttonRect(1, "deleteButton").size()));
        QAccessibleActionInterface *action = remove->actionInterface();
        QVERIFY(action);
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pressed, QStringList{"ben/deleteButton"});
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(face->focusChild(), face->child(4));
        QVERIFY(face->child(4)->state().focused);
        QVERIFY(!face->child(1)->state().focused);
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

    // A notice dialog's "OK" is pressed by Return and by Space: it is the
    // default button and holds the focus, also in a dialog that a click
    // outside closes.
    void noticeDialogTakesReturnAndSpace_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void noticeDialogTakesReturnAndSpace() {
        QFETCH(int, key);
        DarkDialog dialog(window(), QStringLiteral("Try Again"),
                          DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
        dialog.addText(QStringLiteral("Incorrect username or password"));
        int pressed = 0;
        dialog.setDefaultAction(dialog.addAction(QStringLiteral("OK"), [&] {
            ++pressed;
            dialog.accept();
        }));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *focused = dialog.focusWidget();
        QCOMPARE(focused, dialog.findChild<QPushButton *>("action_OK"));
        QTest::keyClick(focused, Qt::Key(key));
        QCOMPARE(pressed, 1);
        QVERIFY(!dialog.isVisible());
    }

    // A notice is read whole over a page and over a dialog with a style sheet
    // of its own: its padding is counted, so it is as tall over both.
    void noticeIsReadableOverPageAndDialog() {
        setNoticeDurationMs(2000);
        const QString text = QStringLiteral("Invalid quantity and/or price.");
        auto sizeOf = [](QWidget *over) {
            QLabel *notice = nullptr;
            for (QLabel *l : over->findChildren<QLabel *>(QStringLiteral("notice")))
                notice = l;
            return notice ? notice->size() : QSize();
        };
        auto overPage = showNotice(window(), text);
        const QSize page = sizeOf(window());
        DarkDialog dialog(window(), QStringLiteral("Add Lens"),
                          DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto overDialog = showNotice(&dialog, text);
        const QSize shown = sizeOf(&dialog);
        const int line = QFontMetrics(fonts::montserrat(15)).height();
        QVERIFY2(page.height() >= line + 20, qPrintable(QString::number(page.height())));
        QVERIFY2(shown.height() >= line + 20, qPrintable(QString::number(shown.height())));
        QCOMPARE(shown.height(), page.height());
        QVERIFY(shown.width() >= QFontMetrics(fonts::montserrat(15)).horizontalAdvance(text) + 36);
        velmora::test::await(std::move(overPage));
        velmora::test::await(std::move(overDialog));
        setNoticeDurationMs(3000);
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

    // The bar leaves a side panel and a round button low at the right free:
    // nothing moves while it shows, a click at the button's place clicks the
    // button, and a long text wraps in the narrower bar and shows whole.
    void messageBarLeavesRoundButtonsInPlace() {
        QWidget w;
        w.resize(800, 600);
        auto *panel = new QWidget(&w);
        panel->setGeometry(0, 0, 200, 600);
        keepBesideMessageBar(panel);
        auto *page = new QWidget(&w);
        page->setGeometry(200, 0, 600, 600);
        QPushButton *add = kit::floatingAddButton(page, QStringLiteral("addButton"));
        kit::placeFloating(add);
        QSignalSpy clicks(add, &QPushButton::clicked);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect rest(add->mapTo(&w, QPoint(0, 0)), add->size());
        const QString text = QStringLiteral("The branch could not be added because the server did not answer in "
                                            "time; please check the connection and try again.");
        showMessageBar(page, text, nullptr, 500);
        QCoreApplication::processEvents();
        auto *bar = w.findChild<QWidget *>(QStringLiteral("messageBar"));
        QVERIFY(bar);
        QCOMPARE(bar->geometry().left(), 200);
        QCOMPARE(bar->geometry().bottom(), w.rect().bottom());
        QCOMPARE(bar->geometry().right(), rest.left() - 13); // 12 px clear of the button
        QCOMPARE(QRect(add->mapTo(&w, QPoint(0, 0)), add->size()), rest);
        auto *label = bar->findChild<QLabel *>(QStringLiteral("messageBarText"));
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(text) > label->width()); // it wraps
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(label->heightForWidth(label->width())).arg(label->height())));
        QVERIFY(bar->rect().contains(label->geometry()));
        // Through the window, as a pointer would: the button is on top there.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, rest.center());
        QTRY_COMPARE(clicks.count(), 1);
        QVERIFY(bar->isVisible());
        QTRY_COMPARE(currentMessageBarText(&w), QString());
        QCOMPARE(QRect(add->mapTo(&w, QPoint(0, 0)), add->size()), rest);
    }

    // A button across the page's foot keeps its place, and the bar rests
    // above it; a button at the end of a scroll area is left free once it is
    // scrolled into sight.
    void messageBarRestsAboveFootAndMindsScrolling() {
        QWidget w;
        w.resize(600, 500);
        auto *column = new QVBoxLayout(&w);
        column->setContentsMargins(0, 0, 0, 12);
        auto *scroll = new QScrollArea(&w);
        scroll->setWidgetResizable(true);
        auto *inner = new QWidget;
        auto *body = new QVBoxLayout(inner);
        body->addSpacing(1000);
        auto *save = new QPushButton(QStringLiteral("SAVE"), inner);
        body->addWidget(save, 0, Qt::AlignRight);
        scroll->setWidget(inner);
        keepFreeOfMessageBar(save);
        column->addWidget(scroll, 1);
        auto *submit = new QPushButton(QStringLiteral("SUBMIT"), &w);
        submit->setMinimumHeight(48);
        column->addWidget(submit);
        keepFreeOfMessageBar(submit);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect footRest = submit->geometry();
        showMessageBar(&w, QStringLiteral("Error, please review your entries!"), nullptr, 500);
        QCoreApplication::processEvents();
        auto *bar = w.findChild<QWidget *>(QStringLiteral("messageBar"));
        QVERIFY(bar);
        QCOMPARE(submit->geometry(), footRest);
        QCOMPARE(bar->geometry().bottom(), footRest.top() - 13);
        QCOMPARE(bar->width(), w.width()); // SAVE is out of sight
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const QRect saveShown(save->mapTo(&w, QPoint(0, 0)), save->size());
        QVERIFY(QRect(scroll->mapTo(&w, QPoint(0, 0)), scroll->size()).contains(saveShown));
        QTRY_COMPARE(bar->geometry().right(), saveShown.left() - 13);
        QVERIFY(!saveShown.intersects(bar->geometry()));
        QVERIFY(!footRest.intersects(bar->geometry()));
        QTRY_COMPARE(currentMessageBarText(&w), QString());
        QCOMPARE(submit->geometry(), footRest);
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
                                                                    .arg(popup->x())
                                                                    .arg(popup->y())
                                                                    .arg(popup->width())
                                                                    .arg(popup->height())));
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

    // A page of styled scroll areas (text boxes, a list, a scroll area), its
    // palettes shared as a page does once shown, drawn and ended again and
    // again keeps nothing: the style-sheet style kept about a kilobyte for
    // each viewport whose background it drew, under the ended viewport's
    // address, for as long as the program ran. Read from the sanitizer's count
    // of live blocks, which no allocator's cache blurs, after every ten pages:
    // the libraries fill caches of their own now and then (a few kilobytes at
    // once, at no fixed page), which show in one stretch of ten, while what a
    // page leaves behind shows in every one.
    void styledScrollAreasKeepNothing() {
#ifndef VELMORA_TEST_ASAN
        QSKIP("needs the sanitizer's count of live blocks (the checked build)");
#else
        // The style's records live as long as any widget with a sheet does: on
        // a desk, the side menu.
        QLabel menu(QStringLiteral("Patients"), window());
        menu.setStyleSheet(QStringLiteral("QLabel { color: #212121; }"));
        auto page = [this] {
            auto *w = new QWidget(window());
            auto *column = new QVBoxLayout(w);
            for (int i = 0; i < 4; ++i) {
                auto *box = new QPlainTextEdit(w);
                box->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #9E9E9E; }"));
                box->setPlainText(QStringLiteral("Root canal on 36"));
                column->addWidget(box);
            }
            auto *list = new QListView(w);
            list->setStyleSheet(QStringLiteral("QListView { border: none; }"));
            column->addWidget(list);
            auto *scroll = new QScrollArea(w);
            scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: white; }"));
            scroll->setWidget(new QLabel(QStringLiteral("Ana Cruz"), scroll));
            column->addWidget(scroll);
            w->resize(400, 600);
            page_parts::sharePalettes(w);
            w->show();
            (void)w->grab();
            delete w;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        for (int i = 0; i < 10; ++i)
            page();
        constexpr qint64 kPages = 10;
        QList<qint64> kept;
        for (int stretch = 0; stretch < 12; ++stretch) {
            const size_t before = __sanitizer_get_current_allocated_bytes();
            for (int i = 0; i < kPages; ++i)
                page();
            kept << qint64(__sanitizer_get_current_allocated_bytes()) - qint64(before);
        }
        QStringList shown;
        for (qint64 k : std::as_const(kept))
            shown << QString::number(k);
        // Before, its six viewports kept about 6 kB a page.
        QVERIFY2(*std::min_element(kept.cbegin(), kept.cend()) < kPages * 200,
                 qPrintable(QStringLiteral("bytes kept by each ten pages: %1").arg(shown.join(QStringLiteral(", ")))));
#endif
    }

    // The thumb of a long record's table and of a long form is seen where it
    // is, at the top and at the bottom, on their white pages with their bars'
    // palettes shared, and again on a page made anew: a press on it takes
    // hold of it, and a press on the track beside it pages towards the press.
    // The style's own thumb was as white as the page beside a grey groove, so
    // at the top the grey below the thumb read as the thumb at the bottom.
    void scrollBarThumbsSeenWhereTheyAre() {
        App::applyTheme();
        auto page = [this](bool table) {
            auto *w = new QWidget(window());
            w->setObjectName(QStringLiteral("whitePage"));
            w->setAttribute(Qt::WA_StyledBackground, true);
            w->setStyleSheet(QStringLiteral("QWidget#whitePage { background-color: white; }"));
            auto *column = new QVBoxLayout(w);
            QAbstractScrollArea *area = nullptr;
            if (table) {
                auto *entries = new QTableView(w);
                entries->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
                entries->setStyleSheet(QStringLiteral("QTableView { background: white; color: #212121; border: none;"
                                                      " gridline-color: #e0e0e0; padding: 0 16px 96px 16px; }"));
                auto *rows = new QStandardItemModel(200, 3, entries);
                for (int r = 0; r < 200; ++r)
                    rows->setItem(r, 0, new QStandardItem(QStringLiteral("Cleaning %1").arg(r)));
                entries->setModel(rows);
                area = entries;
            } else {
                auto *form = new QScrollArea(w);
                form->setFrameShape(QFrame::NoFrame);
                form->setWidgetResizable(true);
                QStringList paragraphs;
                for (int i = 0; i < 200; ++i)
                    paragraphs << QStringLiteral("I understand and consent to the treatment.");
                auto *text = new QLabel(paragraphs.join(QLatin1Char('\n')), form);
                text->setStyleSheet(QStringLiteral("background: white;"));
                form->setWidget(text);
                area = form;
            }
            column->addWidget(area);
            w->resize(500, 400);
            w->show();
            page_parts::sharePalettes(w);
            return std::pair{std::unique_ptr<QWidget>(w), area->verticalScrollBar()};
        };
        for (int opening = 0; opening < 2; ++opening)
            for (bool table : {true, false}) {
                auto [w, bar] = page(table);
                QTRY_VERIFY2(bar->isVisible() && bar->maximum() > 3 * bar->pageStep(),
                             qPrintable(QStringLiteral("%1 of %2").arg(bar->pageStep()).arg(bar->maximum())));
                for (int value : {bar->minimum(), bar->maximum(), bar->minimum()}) {
                    bar->setValue(value);
                    const auto [from, to] = seenThumb(bar);
                    const QRect held = pressedThumb(bar);
                    const QString where = QStringLiteral("%1 at %2 of %3: seen at %4..%5, held at %6..%7")
                                              .arg(table ? "table" : "form")
                                              .arg(value)
                                              .arg(bar->maximum())
                                              .arg(from)
                                              .arg(to)
                                              .arg(held.top())
                                              .arg(held.bottom());
                    QVERIFY2(from >= held.top() - 2 && to <= held.bottom() + 2 && to - from >= held.height() / 2,
                             qPrintable(where));
                    QVERIFY2(value == bar->minimum() ? held.top() < bar->height() / 4
                                                     : held.bottom() > bar->height() * 3 / 4,
                             qPrintable(where));
                }
                // A press on the track below the thumb at the top pages down.
                bar->setValue(bar->minimum());
                const QRect held = pressedThumb(bar);
                QTest::mouseClick(bar, Qt::LeftButton, {},
                                  QPoint(bar->width() / 2, (held.bottom() + bar->height()) / 2));
                QCOMPARE(bar->value(), bar->minimum() + bar->pageStep());
            }
    }

    // The faces switch without rebuilding: the content set once is the same
    // widget after a reload and a failure, and the failed face says its text
    // as plain text.
    void screenStackKeepsItsFaces() {
        ScreenStack stack(window());
        stack.resize(400, 300);
        stack.show();
        QCOMPARE(stack.face(), ScreenStack::Face::Loading);
        QVERIFY(stack.findChild<Spinner *>(QStringLiteral("spinner"))->isVisible());

        auto *content = new QLabel(QStringLiteral("rows"));
        QPointer<QLabel> held(content);
        stack.setContent(content);
        stack.showContent();
        QVERIFY(content->isVisible());

        stack.showLoading();
        QVERIFY(!content->isVisible());
        stack.showFailed(QStringLiteral("<b>No</b> answer"));
        QCOMPARE(stack.face(), ScreenStack::Face::Failed);
        auto *failed = stack.findChild<QLabel *>(QStringLiteral("loadError"));
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(failed->text(), QStringLiteral("<b>No</b> answer"));
        QCOMPARE(failed->textFormat(), Qt::PlainText);
        stack.showContent();
        QVERIFY(held && held->isVisible());
        QCOMPARE(stack.currentWidget(), content);

        // A new content replaces the old one, on the face that was shown.
        auto *other = new QLabel(QStringLiteral("other"));
        stack.setContent(other);
        QVERIFY(!held);
        QCOMPARE(stack.face(), ScreenStack::Face::Content);
        QVERIFY(other->isVisible());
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
    // Every figure is drawn, only in its ink, and scales with the square it
    // is given: the painted area of a double-size picture is twice as wide.
    void iconsDrawEveryFigureInItsInk() {
        auto painted = [](const QPixmap &pixmap, QSet<QRgb> *opaque) {
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    if (qAlpha(px) == 0)
                        continue;
                    box |= QRect(x, y, 1, 1);
                    if (qAlpha(px) >= 128)
                        opaque->insert(px);
                }
            return box;
        };
        const QColor ink(0x12, 0x80, 0xC0);
        for (int n = int(icons::Figure::Person); n <= int(icons::Figure::Envelope); ++n) {
            const auto figure = icons::Figure(n);
            const int grid = icons::grid(figure);
            QSet<QRgb> opaque;
            const QRect box = painted(icons::pixmap(figure, ink), &opaque);
            const QRect dense = painted(icons::pixmap(figure, ink, grid, 2.0), &opaque);
            const QRect big = painted(icons::pixmap(figure, ink, 2 * grid), &opaque);
            QVERIFY2(!box.isEmpty(), qPrintable(QString::number(n)));
            for (QRgb px : std::as_const(opaque)) // edges that overlap round a little
                QVERIFY2(qAbs(qRed(px) - ink.red()) <= 4 && qAbs(qGreen(px) - ink.green()) <= 4 &&
                             qAbs(qBlue(px) - ink.blue()) <= 4,
                         qPrintable(QStringLiteral("figure %1: %2").arg(n).arg(px, 8, 16)));
            for (const QRect &twice : {dense, big})
                QVERIFY2(qAbs(twice.width() - 2 * box.width()) <= 2 && qAbs(twice.left() - 2 * box.left()) <= 2,
                         qPrintable(QString::number(n)));
            QCOMPARE(icons::icon(figure, ink).isNull(), false);
        }
    }

    // Every asset is compiled in under its path in assets/, byte for byte, and
    // the fonts under :/fonts/<name>.ttf, where the program looks for them.
    void resourcesResolve() {
        const QString assets = QStringLiteral(VELMORA_SOURCE_DIR "/assets");
        int seen = 0;
        for (QDirIterator it(assets, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); ++seen) {
            const QString path = it.next();
            QFile file(path), resource(QStringLiteral(":/") + QDir(assets).relativeFilePath(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(resource.open(QIODevice::ReadOnly), qPrintable(resource.fileName()));
            QCOMPARE(resource.readAll(), file.readAll());
        }
        QVERIFY(seen > 0);
        for (const char *path :
             {":/images/dropdown_arrow.svg", ":/images/frame.svg", ":/images/lens.svg", ":/images/tx_plan.jpg",
              ":/images/user_icon.png", ":/forms/warranty.json", ":/fonts/Poppins-Regular.ttf"})
            QVERIFY2(QFile::exists(QString::fromLatin1(path)), path);
        QVERIFY(!QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")}).isEmpty());
        QVERIFY(!icons::picture(QStringLiteral(":/images/lens.svg")).isNull());
    }
};

QTEST_MAIN(TestUiPieces)
#include "test_ui_pieces.moc"
