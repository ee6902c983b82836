// The main screen, its side menu and the welcome page, on offscreen widgets.
#include "app/app.h"
#include "app/pages/home_page.h"
#include "app/pages/login_page.h"
#include "app/pages/main_screen.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/side_menu.h"
#include "app/utils/ui/dark_dialog.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/preferences_sandbox.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace velmora;

namespace {

// Every key the application keeps in the store. The logout test checks that none of them holds a
// text or a list after logging out.
const QStringList kAllKeys{"username",           "name", "role",   "department", "dentalPermissions",
                           "opticalPermissions", "pxID", "bFilter"};

// An account as it sits in the store. An unset optional leaves its key out, while an engaged but
// empty list is still written, so "no permission rows" and "empty lists" are two different stored
// states.
struct Account {
    std::optional<QString> role;
    std::optional<QString> department;
    std::optional<QStringList> dental;
    std::optional<QStringList> optical;
};

// Replaces the whole store with one account. Clearing first keeps keys from an earlier test out.
// Only the set fields are written, and the display name is written every time.
void storeAccount(const Account &a) {
    Preferences &store = Preferences::store();
    store.clear();
    if (a.role)
        store.setText("role", *a.role);
    if (a.department)
        store.setText("department", *a.department);
    if (a.dental)
        store.setList("dentalPermissions", *a.dental);
    if (a.optical)
        store.setList("opticalPermissions", *a.optical);
    store.setText("name", "Ana Cruz");
}

// Entries shown now, in menu order, without "Logout".
QStringList shownEntries(SideMenu *menu) {
    // Only buttons named "menu_…" that are visible count, so entries hidden for the role and pages
    // of a closed group drop out. The order is the order findChildren returns them in.
    QStringList out;
    for (QPushButton *b : menu->findChildren<QPushButton *>()) {
        const QString n = b->objectName();
        // isVisible is false for every button until the screen's window is shown, so callers show
        // the screen before reading this list.
        if (n.startsWith("menu_") && n != "menu_logout" && b->isVisible())
            out << n;
    }
    return out;
}

// Looks up a button by object name anywhere under root. When nothing matches, it logs the missing
// name and returns null.
QPushButton *entry(QWidget *root, const QString &name) {
    auto *b = root->findChild<QPushButton *>(name);
    if (!b)
        qWarning("no entry %s", qPrintable(name));
    return b;
}

// Used after a click that replaces a page or closes a dialog, so a replaced page is really deleted
// and a closed dialog has left the top-level list before the next check.
void settle() {
    // processEvents on its own leaves DeferredDelete events queued, so objects passed to
    // deleteLater are destroyed here first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Returns the visible top-level window with this object name as a DarkDialog. It returns null when
// no such window is open or when the match is not a DarkDialog, so tests use it both to reach a
// dialog and to check that it closed.
DarkDialog *openDialog(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<DarkDialog *>(w);
    return nullptr;
}

// Reads the page's "pageKey" property, for example "home_1". A page without the property gives an
// empty string.
QString pageKey(QWidget *page) { return page->property("pageKey").toString(); }

// Turns page numbers into entry object names, for example {0, 11} into "menu_0" and "menu_11".
QStringList pages(std::initializer_list<int> ids) {
    QStringList out;
    for (int i : ids)
        out << QStringLiteral("menu_%1").arg(i);
    return out;
}

} // namespace

// Registers both types with Qt's meta-type system so QTest data columns can hold them.
Q_DECLARE_METATYPE(Account)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestMainScreen : public QObject {
    Q_OBJECT
    // The store lives in a file of this run, never the user's.
    velmora::test::PreferencesSandbox _prefs;

private slots:
    void initTestCase() {
        // The offscreen platform reports every window feature it lacks; those lines say nothing here.
        static QtMessageHandler previous = nullptr;
        // A captureless lambda is needed to convert to QtMessageHandler, so the handler it
        // replaces is kept in a static the lambda can reach.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            // Every other message goes on, unchanged, to the handler that was installed before.
            if (!text.startsWith(QLatin1String("This plugin does not support")))
                previous(type, context, text);
        });
    }

    // Runs after each test function. It closes any dialog still open, such as the logout dialog,
    // empties the store and settles, so no widget or key carries over into the next test.
    void cleanup() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->close();
        Preferences::store().clear();
        settle();
    }

    // Each row holds a stored account, whether to open the inventory group first, the visible
    // entries in order without Logout, and the switch's text. An empty switch text skips that
    // check.
    void visibility_data() {
        QTest::addColumn<Account>("account");
        QTest::addColumn<bool>("openGroup");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("switchText");
        const QStringList one{"Main"}, two{"Main", "North"};
        const QString sw = "menu_switch", inv = "menu_inventory";

        // Without a role, only Home shows, whether the permission lists are absent, unset or
        // stored empty.
        QTest::newRow("nothing stored") << Account{} << false << pages({0}) << "";
        QTest::newRow("no permission rows") << Account{"Receptionist", "None", {}, {}} << false << pages({0}) << "";
        QTest::newRow("empty lists") << Account{"Doctor", "Dental", QStringList(), QStringList()} << false << pages({0})
                                     << "";
        QTest::newRow("doctor, dental") << Account{"Doctor", "Dental", one, {}} << false << pages({0, 1, 2, 3, 11})
                                        << "";
        QTest::newRow("receptionist, dental")
            << Account{"Receptionist", "Dental", one, {}} << false << pages({0, 1, 2, 3, 9, 11}) << "";
        QTest::newRow("supervisor, dental")
            << Account{"Supervisor", "Dental", two, {}} << false << pages({0, 1, 2, 3, 4, 9, 11}) << "";
        QTest::newRow("branch head, dental")
            << Account{"Branch Head", "Dental", one, {}} << false << pages({0, 1, 2, 3, 8, 9, 10, 11}) << "";
        // An Admin gets the switch even with no permission lists, and the switch names the other
        // department.
        QTest::newRow("admin, dental, no lists")
            << Account{"Admin", "Dental", {}, {}} << false << pages({0, 1, 2, 3, 4, 7, 8, 9, 10, 11}) + QStringList{sw}
            << "Optical";
        // In Optical, the inventory entry is the group header "menu_inventory" rather than menu_4.
        // Its pages 5 and 6 show only once the header is clicked, as the next row shows.
        QTest::newRow("supervisor, optical") << Account{"Supervisor", "Optical", {}, one} << false
                                             << pages({0, 1, 2, 3}) + QStringList{inv} + pages({9, 11}) << "";
        QTest::newRow("supervisor, optical, group open")
            << Account{"Supervisor", "Optical", {}, one} << true
            << pages({0, 1, 2, 3}) + QStringList{inv} + pages({5, 6, 9, 11}) << "";
        QTest::newRow("admin, optical, group open")
            << Account{"Admin", "Optical", {}, {}} << true
            << pages({0, 1, 2, 3}) + QStringList{inv} + pages({5, 6, 7, 8, 9, 10, 11}) + QStringList{sw} << "Dental";
        // A Doctor with rows in both departments gets the switch, labelled with the department not
        // currently selected.
        QTest::newRow("doctor, both departments")
            << Account{"Doctor", "Dental", one, two} << false << pages({0, 1, 2, 3, 11}) + QStringList{sw} << "Optical";
        // Dental rows do not count toward the switch for a user in Optical, so no switch appears
        // here.
        QTest::newRow("supervisor with dental rows, in optical")
            << Account{"Supervisor", "Optical", one, {}} << false
            << pages({0, 1, 2, 3}) + QStringList{inv} + pages({9, 11}) << "";
        QTest::newRow("no role, dental rows")
            << Account{{}, "Dental", one, {}} << false << pages({0, 1, 2, 3, 11}) << "";
        // An Admin with no stored department sees neither menu_4 nor the optical group, and the
        // switch offers Dental.
        QTest::newRow("admin, no department") << Account{"Admin", {}, {}, {}} << false
                                              << pages({0, 1, 2, 3, 7, 8, 9, 10, 11}) + QStringList{sw} << "Dental";
        // The role is matched case by case, so "admin" gets only Home.
        QTest::newRow("role in other case is no admin")
            << Account{"admin", "Dental", {}, {}} << false << pages({0}) << "";
    }
    void visibility() {
        QFETCH(Account, account);
        QFETCH(bool, openGroup);
        QFETCH(QStringList, expected);
        QFETCH(QString, switchText);
        storeAccount(account);
        MainScreen screen;
        // The fixed size and show() make isVisible meaningful for every entry.
        screen.resize(825, 750);
        screen.show();
        // Clicking the group header opens the optical pages before the entries are read.
        if (openGroup)
            entry(&screen, "menu_inventory")->click();
        QCOMPARE(shownEntries(screen.sideMenu()), expected);
        // Logout is left out of the expected lists but must be visible in every row.
        QVERIFY(entry(&screen, "menu_logout")->isVisible());
        if (!switchText.isEmpty())
            QCOMPARE(entry(&screen, "menu_switch")->text(), switchText);
    }

    // The switch reads the stored lists each time the menu is drawn.
    void switchReadsListsAfresh() {
        // With only dental rows, a Doctor has no switch when the screen is first built.
        storeAccount({"Doctor", "Dental", QStringList{"Main"}, {}});
        MainScreen screen;
        screen.show();
        QVERIFY(!entry(&screen, "menu_switch")->isVisible());
        // Writes straight to the store without rebuilding the screen, so the switch can only
        // appear if the menu reads the lists again when it redraws.
        Preferences::store().setList("opticalPermissions", {"North"});
        entry(&screen, "menu_0")->click(); // any selection draws the menu again
        QVERIFY(entry(&screen, "menu_switch")->isVisible());
    }

    // Each selection builds a new page even when the same page is chosen again. The key counter
    // runs across pages: home_0 at start, then home_1, home_2 and allpx_3.
    void selectionMakesFreshPage() {
        storeAccount({"Admin", "Optical", {}, {}});
        MainScreen screen;
        screen.show();
        SideMenu *menu = screen.sideMenu();
        QCOMPARE(pageKey(screen.currentPage()), QString("home_0"));
        QCOMPARE(menu->iconColor(Page::Home), AppColors::mainColor());
        entry(&screen, "menu_inventory")->click(); // open group survives selections

        struct Step {
            const char *entry;
            Page page;
            const char *key;
        };
        const Step steps[] = {{"menu_0", Page::Home, "home_1"},
                              {"menu_0", Page::Home, "home_2"},
                              {"menu_1", Page::AllPatients, "allpx_3"}};
        for (const Step &s : steps) {
            // The QPointer turns null once the old page is deleted, and settle() forces that
            // deletion.
            QPointer<QWidget> before = screen.currentPage();
            entry(&screen, s.entry)->click();
            settle();
            QVERIFY2(before.isNull(), s.key); // the page shown before is gone
            QVERIFY(screen.currentPage());
            QCOMPARE(pageKey(screen.currentPage()), QString(s.key));
            QVERIFY(screen.currentPage()->isVisible());
            QCOMPARE(screen.state().selected, s.page);
            // The side menu object stays the same across every page change.
            QCOMPARE(screen.sideMenu(), menu);
            // Only the selected page's icon takes the main colour, and the other page of the pair
            // goes back to the default text colour.
            QCOMPARE(menu->iconColor(s.page), AppColors::mainColor());
            QCOMPARE(menu->iconColor(s.page == Page::Home ? Page::AllPatients : Page::Home),
                     AppColors::defaultTextColor());
            // menu_5 staying visible shows that the optical group opened earlier stays open
            // through selections.
            QVERIFY(entry(&screen, "menu_5")->isVisible());
        }
    }

    void headerDoubleClickMaximisesAndRestores() {
        storeAccount({});
        MainScreen screen;
        screen.resize(825, 750);
        screen.show();
        auto *header = screen.findChild<QWidget *>("sideMenuHeader");
        QVERIFY(header);
        // QTRY_VERIFY polls, because the window state may change only after further events have
        // been handled.
        QTest::mouseDClick(header, Qt::LeftButton);
        QTRY_VERIFY(screen.isMaximized());
        QTest::mouseDClick(header, Qt::LeftButton);
        QTRY_VERIFY(!screen.isMaximized());
    }

    void pageKeys() {
        MainScreenState state;
        // Three changes to Branches give "branches_3". The number counts changes of page, and the
        // prefix comes from the page.
        for (int i = 1; i <= 3; ++i)
            state.changePage(Page::Branches);
        QCOMPARE(state.pageKey(), QString("branches_3"));
        // A remembered number outside the menu names no page.
        QVERIFY(!pageFromIndex(12));
        QVERIFY(!pageFromIndex(-1));
        // 7 maps to Branches, the same number that everyPage's registry rows give it.
        QVERIFY(pageFromIndex(7) == Page::Branches);
    }

    // Every page of the registry: its remembered number, its entry's text and
    // place, and the screen that the main screen builds for it with its key.
    void everyPage_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("iconSize");
        struct Row {
            int number;
            const char *text, *prefix, *screen;
            int iconSize;
        };
        // Frames and Lenses, the two pages of the optical group, use 20-pixel icons. Every other
        // page uses 24.
        const Row rows[] = {
            {0, "Home", "home_", "velmora::HomePage", 24},
            {1, "All Patients", "allpx_", "velmora::AllPatients", 24},
            {2, "Patients Today", "pxtoday_", "velmora::PatientsToday", 24},
            {3, "New Patient", "newpx_", "velmora::NewPatient", 24},
            {4, "Inventory", "invD_", "velmora::InventoryDental", 24},
            {5, "Frames", "frames_", "velmora::InventoryFrames", 20},
            {6, "Lenses", "lenses_", "velmora::InventoryLenses", 20},
            {7, "Branches", "branches_", "velmora::Branches", 24},
            {8, "Sales", "sales_", "velmora::SalesToday", 24},
            {9, "Expenses", "expenses_", "velmora::Expenses", 24},
            {10, "Financials", "financials_", "velmora::Financials", 24},
            {11, "Users", "users_", "velmora::AppUsers", 24},
        };
        // Each row is named after its entry's text, so a failure names the page.
        for (const Row &r : rows)
            QTest::newRow(r.text) << r.number << QString(r.text) << QString(r.prefix) << QString(r.screen)
                                  << r.iconSize;
    }
    void everyPage() {
        QFETCH(int, number);
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(QString, screen);
        QFETCH(int, iconSize);
        // Checks the round trip from number to page and back, then the key prefix for that page.
        const std::optional<Page> page = pageFromIndex(number);
        QVERIFY(page);
        QCOMPARE(pageIndex(*page), number);
        QCOMPARE(pageKeyPrefix(*page), prefix);

        // Admin in Optical builds every page entry. The screen is never shown, because only the
        // text and icon size are read.
        storeAccount({"Admin", "Optical", {}, {}});
        MainScreen menuScreen;
        QPushButton *button = entry(&menuScreen, QStringLiteral("menu_%1").arg(number));
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->iconSize(), QSize(iconSize, iconSize));

        // buildPage is static. The unique_ptr owns the page it returns and deletes it when the
        // test ends. The key passed in, for example "home_4", must come back unchanged as the
        // page's property.
        std::unique_ptr<QWidget> built(MainScreen::buildPage(*page, prefix + "4"));
        // The class name includes the velmora namespace, as the registry rows spell it.
        QCOMPARE(built->metaObject()->className(), qPrintable(screen));
        QCOMPARE(pageKey(built.get()), prefix + "4");
    }

    // The entries stand in the pages' menu places, the optical group before its
    // pages and the switch last, whatever order the registry lists the pages in.
    void menuOrder() {
        // The screen is not shown, so every entry is collected, hidden or not, unlike
        // shownEntries.
        storeAccount({"Admin", "Optical", {}, {}});
        MainScreen screen;
        QStringList all;
        for (QPushButton *b : screen.sideMenu()->findChildren<QPushButton *>())
            if (b->objectName() != "menu_logout" && b->objectName().startsWith("menu_"))
                all << b->objectName();
        // Both menu_4 and the group header are built, with the header right before the optical
        // pages 5 and 6.
        QCOMPARE(all, pages({0, 1, 2, 3, 4}) + QStringList{"menu_inventory"} + pages({5, 6, 7, 8, 9, 10, 11}) +
                          QStringList{"menu_switch"});
        QList<int> numbers; // one row a page, each number once
        for (const PageRow &r : pageRows())
            numbers << pageIndex(r.page);
        // Sorting first makes the check ignore registry order. Equality with 0 to 11 then proves
        // there are twelve rows with no number repeated.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    }

    // The keyboard goes round the menu's entries without a stop where nothing
    // shows the focus: Shift+Tab from the first entry leads to the last one
    // before it and never to the menu's scroll area.
    void menuTabStops() {
        storeAccount({"Admin", "Dental", {}, {}});
        MainScreen screen;
        screen.resize(1000, 700);
        screen.show();
        // Keyboard focus only moves in the active window, so the test waits for activation before
        // setting focus.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *menu = screen.sideMenu()->findChild<QScrollArea *>("sideMenuList");
        QVERIFY(menu);
        QPushButton *first = entry(&screen, pages({0}).first());
        first->setFocus();
        QStringList seen;
        // Tabs at most 40 times and stops as soon as focus returns to the first entry. If it never
        // comes back, the comparison after the loop fails.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *at = QApplication::focusWidget();
            QVERIFY(at);
            // On failure, the message lists the object names visited so far.
            QVERIFY2(at != menu, qPrintable(seen.join(' ')));
            seen << at->objectName();
            if (at == first)
                break;
        }
        QCOMPARE(QApplication::focusWidget(), first);
    }

    // Every page's menu entry, the switch and Logout show a picture: an icon
    // name of the registry that the icon set does not know draws a clear square.
    void menuIconsAreDrawn() {
        storeAccount({"Admin", "Dental", {}, {}});
        MainScreen screen;
        QStringList names{"menu_switch", "menu_logout"};
        for (const PageRow &r : pageRows())
            names << QStringLiteral("menu_%1").arg(pageIndex(r.page));
        for (const QString &name : names) {
            QPushButton *button = entry(&screen, name);
            QVERIFY(button);
            // Renders each icon at its button's own icon size.
            const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
            bool ink = false;
            // Stops at the first pixel with any alpha. A fully transparent image leaves ink false.
            for (int y = 0; y < picture.height() && !ink; ++y)
                for (int x = 0; x < picture.width() && !ink; ++x)
                    ink = qAlpha(picture.pixel(x, y)) > 0;
            QVERIFY2(ink, qPrintable(name + " shows no picture"));
        }
    }

    void departmentSwitch() {
        // Starting in Optical, opening the group and selecting All Patients makes keys run home_0,
        // then allpx_1, then home_2 after the switch.
        storeAccount({"Doctor", "Optical", QStringList{"Main"}, QStringList{"North"}});
        MainScreen screen;
        screen.show();
        entry(&screen, "menu_inventory")->click();
        entry(&screen, "menu_1")->click();
        settle();
        QVERIFY(entry(&screen, "menu_6")->isVisible());
        QCOMPARE(entry(&screen, "menu_switch")->text(), QString("Dental"));

        entry(&screen, "menu_switch")->click();
        settle();
        // The switch writes the new department to the store as well as to the menu state.
        QCOMPARE(Preferences::store().text("department"), std::optional<QString>("Dental"));
        QCOMPARE(screen.sideMenu()->state().department, Department::Dental);
        // Switching always lands on Home with a freshly built page.
        QCOMPARE(screen.state().selected, Page::Home);
        auto *home = qobject_cast<HomePage *>(screen.currentPage());
        QVERIFY(home);
        QCOMPARE(pageKey(home), QString("home_2"));
        QCOMPARE(home->findChild<QLabel *>("deptText")->text(), QString(" DENTAL"));
        // In Dental, the Doctor sees the same entries as the "doctor, dental" row, plus the
        // switch.
        QCOMPARE(shownEntries(screen.sideMenu()), pages({0, 1, 2, 3, 11}) + QStringList{"menu_switch"});
        QCOMPARE(entry(&screen, "menu_switch")->text(), QString("Optical"));

        entry(&screen, "menu_switch")->click();
        settle();
        QCOMPARE(Preferences::store().text("department"), std::optional<QString>("Optical"));
        home = qobject_cast<HomePage *>(screen.currentPage());
        QCOMPARE(home->findChild<QLabel *>("deptText")->text(), QString(" OPTICAL"));
        QVERIFY(entry(&screen, "menu_inventory")->isVisible());
        QVERIFY(!entry(&screen, "menu_5")->isVisible()); // the group came back closed
    }

    void logout() {
        Navigator nav;
        nav.setSignInPage([] { return new LoginPage; }); // as the application sets it
        nav.resize(825, 750);
        nav.show();
        storeAccount({"Branch Head", "Dental", QStringList{"Main"}, QStringList{"North"}});
        // The remaining keys are filled too, so that the final check covers all of kAllKeys.
        Preferences::store().setText("username", "ana");
        Preferences::store().setText("pxID", "7");
        Preferences::store().setText("bFilter", "Main");
        auto *screen = new MainScreen;
        nav.replaceAll(screen);
        settle();

        // Cancel, and a click outside, leave everything as it was.
        for (const bool outside : {false, true}) {
            entry(screen, "menu_logout")->click();
            DarkDialog *dialog = openDialog("logoutDialog");
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QString("LOG OUT"));
            QCOMPARE(dialog->findChild<QLabel *>("dialogText")->text(), QString("Are you sure you want to log out?"));
            if (outside)
                QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->rect().bottomRight() + QPoint(40, 40));
            else
                entry(dialog, "action_Cancel")->click();
            settle();
            QVERIFY(!openDialog("logoutDialog"));
            // The main screen is still on top of the navigator, and the stored role is untouched.
            QCOMPARE(nav.top(), screen);
            QCOMPARE(Preferences::store().text("role"), std::optional<QString>("Branch Head"));
        }

        entry(screen, "menu_logout")->click();
        DarkDialog *dialog = openDialog("logoutDialog");
        QVERIFY(dialog);
        entry(dialog, "action_Log out")->click();
        settle();
        QVERIFY(!openDialog("logoutDialog"));
        // Every key must be gone both as a text and as a list.
        for (const QString &key : kAllKeys) {
            QVERIFY2(!Preferences::store().text(key) && !Preferences::store().list(key), qPrintable(key));
        }
        // Logging out leaves the navigator holding only the sign-in page.
        QCOMPARE(nav.count(), 1);
        QVERIFY(qobject_cast<LoginPage *>(nav.top()));
    }

    // The application gives its navigator the sign-in page that log-out shows.
    void applicationSetsSignInPage() {
        App app;
        Navigator *nav = app.navigator();
        // Puts a plain widget on the stack first, so replacing it with LoginPage can be observed.
        nav->replaceAll(new QWidget);
        // Returns true and replaces the whole stack with the sign-in page.
        QVERIFY(nav->showSignInPage());
        QCOMPARE(nav->count(), 1);
        QVERIFY(qobject_cast<LoginPage *>(nav->top()));
        Navigator bare;
        QVERIFY(!bare.showSignInPage()); // without one nothing changes
        QCOMPARE(bare.count(), 0);
    }

    // A menu taller than its place scrolls with a bar in the menu's own dark
    // colours, not the light bar of the platform's style.
    void menuScrollBarIsDark() {
        storeAccount({"Admin", "Optical", {}, {}});
        MainScreen screen;
        // 420 pixels of height, with the group opened below, leaves the menu taller than its
        // scroll area.
        screen.resize(825, 420);
        screen.show();
        entry(&screen, "menu_inventory")->click();
        auto *list = screen.sideMenu()->findChild<QScrollArea *>("sideMenuList");
        QVERIFY(list);
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // The bar is kept narrow, at most 10 pixels.
        QVERIFY(bar->width() <= 10);
        const QImage shot = bar->grab().toImage();
        // The groove below the handle, at the bar's foot.
        const QColor groove = shot.pixelColor(shot.width() / 2, shot.height() - 2);
        // Compares RGB only, so a difference in alpha alone does not fail the check.
        QCOMPARE(groove.rgb(), AppColors::sideMenuBG().rgb());
    }

    void welcomeTexts_data() {
        // An empty optional leaves that key unset in the store.
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("department");
        QTest::addColumn<QString>("nameText");
        QTest::addColumn<QString>("deptText");
        QTest::addColumn<int>("deptSize");
        QTest::newRow("dental") << std::optional<QString>("Ana Cruz") << std::optional<QString>("Dental") << "Ana Cruz!"
                                << " DENTAL" << 24;
        QTest::newRow("optical") << std::optional<QString>("Ben") << std::optional<QString>("Optical") << "Ben!"
                                 << " OPTICAL" << 24;
        QTest::newRow("no access") << std::optional<QString>("Ben") << std::optional<QString>("None") << "Ben!"
                                   << " NO ACCESS, CONTACT YOUR ADMINISTRATOR" << 15;
        // With nothing stored, the page shows the literal word null for both texts.
        QTest::newRow("nothing stored") << std::optional<QString>() << std::optional<QString>() << "null!"
                                        << " NULL" << 24;
    }
    void welcomeTexts() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, department);
        QFETCH(QString, nameText);
        QFETCH(QString, deptText);
        QFETCH(int, deptSize);
        // Clears and writes directly, because storeAccount would always store a name.
        Preferences::store().clear();
        if (name)
            Preferences::store().setText("name", *name);
        if (department)
            Preferences::store().setText("department", *department);
        HomePage page;
        QCOMPARE(page.findChild<QLabel *>("welcomeText")->text(), QString("Welcome,"));
        QCOMPARE(page.findChild<QLabel *>("nameText")->text(), nameText);
        auto *dept = page.findChild<QLabel *>("deptText");
        QCOMPARE(dept->text(), deptText);
        QCOMPARE(dept->font().pixelSize(), deptSize);
    }
};

QTEST_MAIN(TestMainScreen)
#include "test_main_screen.moc"
