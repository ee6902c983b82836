// The keyboard's shared ways on the offscreen platform: one keyboard and one
// focus frame for every item view, and the focus that comes back where the
// user was after a dialog, a screen over the page, or a reload.
#include "app/app.h"
#include "app/pages/all_patients.h"
#include "app/pages/new_patient.h"
#include "app/pages/reports/expenses.h"
#include "app/pages/reports/sales_today/sales_today.h"
#include "app/pages/view_record/action_button.h"
#include "app/utils/navigator.h"
#include "app/utils/side_menu.h"
#include "app/utils/ui/action_list.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/focus_return.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"
#include "app/utils/ui/row_keys.h"
#include "app/utils/ui/title_bar.h"
#include "tests/support/focus_contrast.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace velmora;

namespace {

const QColor kAccent = QColor::fromRgba(0xFFF57C00); // the program's accent

// A model of `rows` rows and `columns` columns, named "r<row>c<column>".
void fill(QStandardItemModel &model, int rows, int columns) {
    model.clear();
    model.setColumnCount(columns);
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem *> line;
        for (int c = 0; c < columns; ++c)
            line << new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c));
        model.appendRow(line);
    }
}

void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), k, m); }

// The darkest or lightest pixel of `image` inside `rect`, whichever differs
// most from `background`: what the frame drew there.
QColor mostDifferent(const QImage &image, const QRect &rect, const QColor &background) {
    QColor best = background;
    double most = 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (const double ratio = test::contrastRatio(c, background); ratio > most) {
                most = ratio;
                best = c;
            }
        }
    return best;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    test::PreferencesSandbox _prefs;

private slots:
    // A list and a table answer the same keys: Tab brings the focus onto the
    // first row, Up, Down, Home and End move it, Enter and Space tap the row,
    // Delete stands for the long press, a row that does not act stays inert;
    // without rows the view is no Tab stop, and it becomes one with rows.
    void everyItemViewTakesTheSameKeys_data() {
        QTest::addColumn<bool>("table");
        QTest::newRow("list") << false;
        QTest::newRow("table") << true;
    }
    void everyItemViewTakesTheSameKeys() {
        QFETCH(bool, table);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *before = new QLineEdit(&page);
        QStandardItemModel model;
        fill(model, 0, table ? 3 : 1);
        QAbstractItemView *view =
            table ? static_cast<QAbstractItemView *>(new QTableView(&page)) : new QListView(&page);
        view->setModel(&model);
        auto *after = new QLineEdit(&page);
        column->addWidget(before);
        column->addWidget(view);
        column->addWidget(after);
        auto *keys = new RowKeys(view, [](int row) { return row != 3; });
        QStringList done;
        keys->onTap = [&](int row) { done << QStringLiteral("tap %1").arg(row); };
        keys->onLongPress = [&](int row) { done << QStringLiteral("held %1").arg(row); };
        page.resize(500, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        before->setFocus();

        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after); // nothing to show: no stop
        fill(model, 5, table ? 3 : 1);
        before->setFocus();
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view);
        QCOMPARE(view->currentIndex().row(), 0);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Space);
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        key(Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 4);
        key(Qt::Key_Down); // stays on the last
        key(Qt::Key_Enter, Qt::KeypadModifier);
        key(Qt::Key_Up);
        key(Qt::Key_Delete); // row 3 does not act
        key(Qt::Key_Space);
        key(Qt::Key_Home);
        QCOMPARE(view->currentIndex().row(), 0);
        key(Qt::Key_Delete);
        QCOMPARE(done, (QStringList{"tap 2", "tap 1", "tap 4", "held 0"}));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), view);
    }

    // Rows read again under the keyboard (a table after a deletion) keep a row
    // framed: the one the keyboard stood on, or the last left.
    void aReloadKeepsARowFramed() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        QStringListModel model({"North", "South", "East", "West"});
        auto *table = new QTableView(&page);
        table->setModel(&model);
        table->setItemDelegate(new RowFrameDelegate(table));
        new RowKeys(table);
        column->addWidget(table);
        page.resize(400, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        table->setFocus(Qt::TabFocusReason);
        key(Qt::Key_End);
        QCOMPARE(table->currentIndex().row(), 3);

        model.setStringList({"North", "South", "East", "West"}); // the same rows read again
        QCOMPARE(table->currentIndex().row(), 3);
        model.setStringList({"North", "South"}); // the last ones deleted
        QCOMPARE(table->currentIndex().row(), 1);
        key(Qt::Key_Up);
        model.removeRows(0, 1); // the keyboard's row deleted: the next one takes its place
        QCOMPARE(table->currentIndex().row(), 0);
        QCOMPARE(table->currentIndex().data().toString(), QString("South"));
        const QRect line = table->visualRect(model.index(0, 0));
        const QImage shot = table->viewport()->grab().toImage();
        const QColor background = shot.pixelColor(line.center() + QPoint(line.width() / 3, 0));
        QVERIFY(test::contrastRatio(mostDifferent(shot, QRect(line.left(), line.top(), 6, line.height()), background),
                                    background) >= 3);
    }

    // The frame stands out from the row behind it by at least 3:1 (the
    // non-text contrast the program keeps), in the accent where that holds.
    void theFrameStandsOut_data() {
        QTest::addColumn<QColor>("background");
        QTest::newRow("white row") << QColor(Qt::white);
        QTest::newRow("row under the mouse") << QColor(0xF5, 0xF5, 0xF5);
        QTest::newRow("dark dialog") << QColor(0x21, 0x21, 0x21);
        QTest::newRow("grey") << QColor(0x80, 0x80, 0x80);
    }
    void theFrameStandsOut() {
        QFETCH(QColor, background);
        const QColor frame = row_frame::color(kAccent, background);
        QVERIFY2(test::contrastRatio(frame, background) >= 3, qPrintable(frame.name()));
        if (test::contrastRatio(kAccent, background) >= 3.1)
            QCOMPARE(frame, kAccent);
        // As drawn: the frame's pixels against the background's.
        QImage picture(60, 40, QImage::Format_ARGB32);
        picture.fill(background);
        QPainter painter(&picture);
        row_frame::paint(&painter, QRectF(0, 0, 60, 40), kAccent, background);
        painter.end();
        QVERIFY(test::contrastRatio(mostDifferent(picture, QRect(0, 10, 8, 20), background), background) >= 3);
    }

    // The short list on a dark dialog frames its button and row in a colour
    // that stands out from the dark, as the list on a white page does.
    void aDarkListFramesItsFocusVisibly() {
        QWidget page;
        page.setStyleSheet(QStringLiteral("background: #212121;"));
        auto *column = new QVBoxLayout(&page);
        ActionListLook look{.titleColor = Qt::white, .background = QColor(0x21, 0x21, 0x21)};
        auto *list = new ActionList(&page, QStringLiteral("rows"), look);
        column->addWidget(list);
        list->showRows(
            {ActionListRow{.key = "north",
                           .title = "North",
                           .buttons = {{"add_north", icons::icon(icons::Figure::Plus, Qt::green), "Add branch", {}}}}});
        page.resize(400, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        list->setFocus(Qt::TabFocusReason);
        const QRect button = list->buttonRect(0, "add_north");
        const QImage shot = list->viewport()->grab().toImage();
        const QColor background(0x21, 0x21, 0x21);
        QVERIFY(test::contrastRatio(mostDifferent(shot, QRect(button.left(), button.top() + 8, 3, 10), background),
                                    background) >= 3);
    }

    // Enter presses a page's focused button as Space does; a button that is
    // not taught it keeps the toolkit's way.
    void enterPressesAPageButton() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *taught = new QPushButton(QStringLiteral("SUBMIT"), &page);
        auto *plain = new QToolButton(&page);
        plain->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(taught);
        column->addWidget(plain);
        pressOnEnter(taught);
        QSignalSpy pressed(taught, &QPushButton::clicked);
        QSignalSpy other(plain, &QToolButton::clicked);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        taught->setFocus();
        key(Qt::Key_Return);
        key(Qt::Key_Enter, Qt::KeypadModifier);
        key(Qt::Key_Space);
        QCOMPARE(pressed.size(), 3);
        taught->setEnabled(false);
        plain->setFocus();
        key(Qt::Key_Return);
        QCOMPARE(pressed.size(), 3);
        QCOMPARE(other.size(), 0);
    }

    // Escape on a page does what its back arrow does, while the arrow is
    // there to press; a field that takes Escape keeps it.
    void escapePressesTheBackArrow() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        QToolButton *back = title_bar::backArrow(&page);
        auto *field = new QLineEdit(&page);
        column->addWidget(back);
        column->addWidget(field);
        pressOnEscape(&page, back);
        QSignalSpy left(back, &QToolButton::clicked);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        field->setFocus();
        key(Qt::Key_Escape);
        QCOMPARE(left.size(), 1);
        back->setFocus();
        key(Qt::Key_Return); // the arrow takes Enter as Space
        QCOMPARE(left.size(), 2);
        field->setFocus();
        back->hide();
        key(Qt::Key_Escape);
        QCOMPARE(left.size(), 2);
    }

    // A dialog gives the focus back to the control that opened it, also when
    // the focus moved inside the page while it was open; an opener gone by
    // then leaves the focus where the window has it.
    void aDialogGivesTheFocusBackToItsOpener() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *home = new QPushButton(QStringLiteral("Home"), &page);
        auto *opener = new QPushButton(QStringLiteral("+"), &page);
        column->addWidget(home);
        column->addWidget(opener);
        QPointer<DarkDialog> dialog;
        connect(opener, &QPushButton::clicked, &page, [&] {
            dialog = new DarkDialog(&page, QStringLiteral("New User"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->addAction(QStringLiteral("CANCEL"));
            dialog->open();
        });
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        opener->setFocus();
        key(Qt::Key_Space);
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        home->setFocus(); // the window's focus moves behind the dialog (a reload, a fold)
        key(Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(QApplication::focusWidget(), opener);
    }

    // A screen pushed over a page and popped again gives the page's focus back
    // where it was (the row the user came from).
    void thePageBelowGetsItsFocusBack() {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *navigator = new Navigator(&window);
        column->addWidget(navigator);
        auto *list = new QWidget;
        auto *listColumn = new QVBoxLayout(list);
        auto *home = new QPushButton(QStringLiteral("Home"), list);
        auto *row = new QPushButton(QStringLiteral("Ana Cruz"), list);
        listColumn->addWidget(home);
        listColumn->addWidget(row);
        navigator->push(list);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        row->setFocus();
        auto *record = new QWidget;
        auto *back = new QPushButton(QStringLiteral("Back"), record);
        navigator->push(record);
        back->setFocus();
        QCOMPARE(QApplication::focusWidget(), back);
        navigator->pop();
        QCOMPARE(QApplication::focusWidget(), row);
    }

    // A control hidden for a reload while it had the focus gets it back when
    // it shows again, unless the user went on from where the focus fell.
    void aReloadGivesTheFocusBack() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *home = new QPushButton(QStringLiteral("Home"), &page);
        auto *other = new QPushButton(QStringLiteral("Other"), &page);
        auto *add = new QPushButton(QStringLiteral("+"), &page);
        column->addWidget(home);
        column->addWidget(other);
        column->addWidget(add);
        returnFocusAfterHide(add);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        add->setFocus();
        add->hide();
        QVERIFY(QApplication::focusWidget() != add);
        add->show();
        QCOMPARE(QApplication::focusWidget(), add);

        add->hide();
        other->setFocus(); // the user went on
        add->show();
        QCOMPARE(QApplication::focusWidget(), other);
    }

    // The record's speed dial: open, Tab goes round its own buttons; Escape
    // folds it wherever the focus is in its window; choosing an action leaves
    // the focus on the round button, where the dialog it opens gives it back.
    void theSpeedDialKeepsTheKeyboard() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *back = new QPushButton(QStringLiteral("Back"), &page);
        auto *dial = new RecordActionButton(&page);
        auto *after = new QPushButton(QStringLiteral("Other"), &page);
        column->addWidget(back);
        column->addWidget(dial);
        column->addWidget(after);
        QStringList chosen;
        dial->addAction("addRecord", "Add Record", icons::icon(icons::Figure::Add), [&] { chosen << "addRecord"; });
        dial->addAction("dentalChart", "Dental Chart", icons::icon(icons::Figure::Table),
                        [&] { chosen << "dentalChart"; });
        connect(dial, &RecordActionButton::openChanged, dial, [dial](bool open) { dial->setOpen(open); });
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *main = page.findChild<QToolButton *>("actionButton");
        QVERIFY(main);
        main->setFocus();
        key(Qt::Key_Return);
        QVERIFY(page.findChild<QToolButton *>("action_addRecord")->isVisible());
        QSet<QWidget *> reached;
        for (int i = 0; i < 8; ++i) {
            key(i < 4 ? Qt::Key_Tab : Qt::Key_Backtab, i < 4 ? Qt::NoModifier : Qt::ShiftModifier);
            reached << QApplication::focusWidget();
            QVERIFY(dial->isAncestorOf(QApplication::focusWidget()));
        }
        QCOMPARE(reached.size(), 5); // two labels, two round buttons and the main one

        // Escape with the focus outside the dial, elsewhere in its window.
        after->setFocus();
        key(Qt::Key_Escape);
        QVERIFY(!page.findChild<QToolButton *>("action_addRecord")->isVisible());
        QCOMPARE(QApplication::focusWidget(), main);
        key(Qt::Key_Tab); // folded, Tab goes on as ever
        QCOMPARE(QApplication::focusWidget(), after);

        main->setFocus();
        key(Qt::Key_Space);
        page.findChild<QPushButton *>("actionLabel_dentalChart")->setFocus();
        dial->setOpen(false); // as choosing does
        QCOMPARE(QApplication::focusWidget(), main);
        QVERIFY(chosen.isEmpty());
    }

    // Every control of the main screen's pages reads by a name: an icon
    // button by its tool tip (following it), a field by its placeholder, a
    // button with a text by its text; a name given by hand stays.
    void everyControlReadsByAName() {
        App::applyTheme();
        test::signIn("Admin", "Dental");
        std::vector<std::unique_ptr<QWidget>> pages;
        pages.emplace_back(new AllPatients(nullptr, false));
        pages.emplace_back(new NewPatient(nullptr, false));
        pages.emplace_back(new Expenses(nullptr, false));
        pages.emplace_back(new SalesToday(nullptr, false));
        pages.emplace_back(new SideMenu(Page::Home, [](Page) {}));
        for (const std::unique_ptr<QWidget> &page : pages) {
            page->resize(825, 750);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
            QStringList unnamed;
            for (QWidget *w : page->findChildren<QWidget *>()) {
                // The controls the keyboard reaches (a field's leading icon is a picture).
                if (!w->isVisibleTo(page.get()) || !(w->focusPolicy() & Qt::TabFocus) ||
                    !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                      qobject_cast<QComboBox *>(w)))
                    continue;
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
                if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
            }
            QVERIFY2(unnamed.isEmpty(), qPrintable(page->objectName() + ": " + unnamed.join(", ")));
        }

        QWidget page;
        auto *dial = new RecordActionButton(&page);
        page.show();
        auto *main = dial->findChild<QToolButton *>("actionButton");
        QCOMPARE(QAccessible::queryAccessibleInterface(main)->text(QAccessible::Name), QString("Actions"));
        dial->setOpen(true);
        QCOMPARE(QAccessible::queryAccessibleInterface(main)->text(QAccessible::Name), QString("Close"));
        auto *named = new QToolButton(&page);
        named->setAccessibleName("Patient Info");
        named->setToolTip("Info");
        named->show();
        QCOMPARE(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name), QString("Patient Info"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
