// The dental supplies page against the real database:
// the list with its filler row, the search on the page, the add that merges by
// name, the edit another desk overtakes, the administrator's deletion, the
// failures, two desks adding one new item at once, and the page's controls.
#include "app/pages/inventory/inventory_dental.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "tests/pages/inventory/stock_test_support.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/presses.h"
#include "tests/support/sign_in.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <numeric>

using namespace velmora;
using namespace velmora::test;

namespace {
// Turns a bool task into a void one so startTask can run an add; the result is dropped, and the
// case checks the stored rows and the notices instead.
QCoro::Task<void> ignoreResult(QCoro::Task<bool> task) { co_await std::move(task); }
} // namespace

// Each case works on the shared dental test database, which init reseeds with the same two items,
// and reads notices from the log that every state from loaded() writes to.
class TestInventoryDental : public QObject {
    Q_OBJECT
    PreferencesSandbox _prefs;
    // Made once in initTestCase and reset only in cleanupTestCase, after the work still pending
    // has finished.
    std::unique_ptr<TestDatabase> _db;
    // Every notice the states from loaded() were asked to show, oldest first; init clears it, so a
    // case compares only its own.
    QStringList _notices;

    // A new state wired to the notice log, with the inventory already fetched, so shownItems()
    // holds the seeded rows plus the filler row before the case acts.
    std::unique_ptr<InventoryDentalState> loaded() {
        auto s = std::make_unique<InventoryDentalState>();
        s->setNoticeShower(noticeLog(&_notices));
        await(s->getInventory());
        return s;
    }
    QStringList items() {
        // One string per stored row, "Items|Note|Quantity|Capital|SRP", in ItemID order; IFNULL
        // writes a NULL note as the word NULL, keeping it apart from an empty note, and the
        // amounts come back with two decimals, so 900.5 reads 900.50.
        return rowsOf(*_db,
                      QStringLiteral("SELECT CONCAT(Items, '|', IFNULL(Note, 'NULL'), '|', Quantity, '|', Capital,"
                                     " '|', SRP) FROM dentalInventory ORDER BY ItemID"));
    }
    // Copies the typed fields in the order item, note, quantity, capital, SRP; `f` needs at least
    // five entries.
    static void fill(InventoryDentalState &s, const QStringList &f) {
        s.item = f[0];
        s.note = f[1];
        s.quantity = f[2];
        s.capital = f[3];
        s.srp = f[4];
    }
    // The page at the window's smallest size, made and shown in `window`.
    static InventoryDental *showPage(QWidget &window) {
        // The window is sized before the page is made, and the page then takes the window's size,
        // so row heights and column widths are checked at 825 by 750.
        window.resize(825, 750);
        auto *page = new InventoryDental(&window);
        page->resize(window.size());
        window.show();
        return page;
    }

private slots:
    void initTestCase() {
        _db = useTestDatabase(QStringLiteral("dental"));
        // Short notices let pageControls wait for a notice to appear and then vanish within a QTRY
        // timeout.
        setNoticeDurationMs(300);
    }
    void init() {
        // Reseeded in this order for every case, so Gloves is row 0, Bond is row 1 and the filler
        // row is row 2 of the shown list.
        _db->admin(QStringLiteral("DELETE FROM dentalInventory;"
                                  "INSERT INTO dentalInventory(Items, Note, Quantity, Capital, SRP) VALUES"
                                  " ('Gloves', 'box of 100', 10, 250, 300), ('Bond', 'syringe', 4, 900.5, 1200);"));
        // A Supervisor may not delete; the deletion and control cases sign in as Admin themselves.
        signInAs(QStringLiteral("Supervisor"), QStringLiteral("Dental"));
        _notices.clear();
    }
    // Closes any dialogs a failed page case left open, so the next case's shownDialog checks start
    // from none.
    void cleanup() { closeAllDialogs(); }
    void cleanupTestCase() {
        finishPendingWork(); // a notice still counting down ends first
        finishStatements();  // a reload after the last case's write may still run
        _db.reset();
    }

    void listEndsInTheFillerRow() {
        auto s = loaded();
        // Two items plus the trailing filler row, whose Items is empty.
        QCOMPARE(columnOf(s->shownItems(), "Items"), (QStringList{"Gloves", "Bond", ""}));
        QVERIFY(InventoryDentalState::isFiller(s->shownItems().last()));
        // The filler row cannot be opened for editing.
        QVERIFY(!s->beginEdit(2));
        _db->admin("DELETE FROM dentalInventory");
        await(s->getInventory());
        QCOMPARE(s->shownItems().size(), 1); // the headers and the blank row only
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // The text is trimmed and matched against Items without regard to letter case, the note is
        // never searched, and the filler row stays in every result.
        QTest::newRow("letter case and blanks") << "  gLo " << QStringList{"Gloves", ""};
        QTest::newRow("the note is not searched") << "syringe" << QStringList{""};
        QTest::newRow("empty shows all") << "" << QStringList{"Gloves", "Bond", ""};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        auto s = loaded();
        // Narrowing to Bond first shows that the second search filters the full loaded list; had
        // it filtered the narrowed list, "gLo" would find nothing.
        s->searchText = "bond";
        s->searchInventory();
        s->searchText = text;
        s->searchInventory();
        QCOMPARE(columnOf(s->shownItems(), "Items"), shown);
        // A load shows every item again, whatever the field holds.
        await(s->getInventory());
        // Two items plus the filler row.
        QCOMPARE(s->shownItems().size(), 3);
    }

    void add_data() {
        // Per row: the fields in fill() order, the notice expected in the log (empty for none),
        // the message bar text of a done add (empty when refused), and the stored rows afterwards.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QStringList>("stored");
        // The seeded rows as items() writes them.
        const QStringList before{"Gloves|box of 100|10|250.00|300.00", "Bond|syringe|4|900.50|1200.00"};
        QTest::newRow("new item") << QStringList{"Floss", "mint", "12", "30.5", "45."} << ""
                                  << "Added to inventory." << before + QStringList{"Floss|mint|12|30.50|45.00"};
        // 10 plus 5 gives Gloves 15; the typed note, capital and SRP are dropped in favour of the
        // stored ones.
        QTest::newRow("existing name merges, the rest kept")
            << QStringList{"Gloves", "other", "5", "1", "2"} << ""
            << "Updated inventory." << QStringList{"Gloves|box of 100|15|250.00|300.00", before[1]};
        // Adding 0 to GLOVES merges into Gloves and leaves every row as it was, yet still reports
        // an update.
        QTest::newRow("other letter case merges") << QStringList{"GLOVES", "x", "0", "1", "2"} << ""
                                                  << "Updated inventory." << before;
        // Names are matched without trimming, so " Gloves" is stored as a row of its own, blank
        // included.
        QTest::newRow("a leading blank is a new item")
            << QStringList{" Gloves", "x", "1", "1", "2"} << ""
            << "Added to inventory." << before + QStringList{" Gloves|x|1|1.00|2.00"};
        QTest::newRow("a field empty") << QStringList{"Floss", "", "1", "1", "2"} << "Please review your entries."
                                       << "" << before;
        QTest::newRow("blanks count as filled") << QStringList{"Floss", " ", "1", "1", "2"} << ""
                                                << "Added to inventory." << before + QStringList{"Floss| |1|1.00|2.00"};
        // 99999999999 is past 2,147,483,647, the largest signed 32-bit value, which the notice
        // names.
        QTest::newRow("quantity beyond the column")
            << QStringList{"Floss", "x", "99999999999", "1", "2"}
            << "The quantity of \"Floss\" would pass the largest the stock can hold, 2,147,483,647."
            << "" << before;
        QTest::newRow("capital with three decimals")
            << QStringList{"Floss", "x", "1", "1.005", "2"}
            << QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.") << ""
            << before;
        QTest::newRow("SRP beyond ten digits")
            << QStringList{"Floss", "x", "1", "1", "12345678901"}
            << QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.") << ""
            << before;
        // Typed alone, 2147483647 fits, but merged with Gloves' 10 it gives 2147483657, which is
        // past the largest.
        QTest::newRow("sum beyond the column")
            << QStringList{"Gloves", "x", "2147483647", "1", "2"}
            << "The quantity of \"Gloves\" would pass the largest the stock can hold, 2,147,483,647."
            << "" << before;
        // 256 characters are refused for Items, and the notice names the field as Item.
        QTest::newRow("item too long") << QStringList{QString(256, u'i'), "x", "1", "1", "2"}
                                       << "The text of \"Item\" is too long."
                                       << "" << before;
    }
    void add() {
        QFETCH(QStringList, typed);
        QFETCH(QString, notice);
        QFETCH(QString, bar);
        QFETCH(QStringList, stored);
        auto s = loaded();
        fill(*s, typed);
        QSignalSpy closed(s.get(), &InventoryDentalState::dialogDone);
        QSignalSpy messages(s.get(), &InventoryDentalState::message);
        // addItem yields true only for a row that expects a message bar text; a done add then
        // closes the dialog and sends exactly that one message.
        QCOMPARE(await(s->addItem()), !bar.isEmpty());
        QCOMPARE(_notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
        QCOMPARE(closed.count(), bar.isEmpty() ? 0 : 1);
        QCOMPARE(messages.count(), bar.isEmpty() ? 0 : 1);
        if (!bar.isEmpty())
            QCOMPARE(messages.at(0).at(0).toString(), bar);
        // A refused add keeps the texts for another try; a done one empties them.
        QCOMPARE(s->item, bar.isEmpty() ? typed[0] : QString());
        // tooLongColumn() names the database column, Items, while the notice uses the field's
        // label.
        QCOMPARE(s->tooLongColumn(), notice.endsWith(QLatin1String("is too long.")) ? QString("Items") : QString());
        // The adding flag is down once the add has finished, whatever its outcome.
        QVERIFY(!s->isAdding());
        QCOMPARE(items(), stored);
    }

    void edit() {
        auto s = loaded();
        // Row 1 is Bond; its fields take the stored values, with the amounts at two decimals.
        QVERIFY(s->beginEdit(1));
        QCOMPARE((QStringList{s->item, s->note, s->quantity, s->capital, s->srp}),
                 (QStringList{"Bond", "syringe", "4", "900.50", "1200.00"}));
        // One past 2,147,483,647: an edit sets the quantity rather than adding to it, and it is
        // still bounded.
        s->quantity = "2147483648";
        QVERIFY(!await(s->editItem()));
        QCOMPARE(_notices,
                 QStringList{"The quantity of \"Bond\" would pass the largest the stock can hold, 2,147,483,647."});
        s->item = "Renamed"; // the field is read-only; the loaded name is written back
        s->quantity = "2";
        s->note = "two syringes";
        QSignalSpy messages(s.get(), &InventoryDentalState::message);
        // The refused attempt leaves the edit open, so this second try writes.
        QVERIFY(await(s->editItem()));
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Item updated."));
        // Stored with the new note and quantity, the name unchanged and the amounts as loaded.
        QCOMPARE(items().last(), QStringLiteral("Bond|two syringes|2|900.50|1200.00"));
        QVERIFY(s->item.isEmpty());
    }

    void staleEditRefused() {
        auto s = loaded();
        // beginEdit takes Gloves as it stands, with quantity 10; the outside update then makes it
        // 7.
        QVERIFY(s->beginEdit(0));
        _db->admin("UPDATE dentalInventory SET Quantity = Quantity - 3 WHERE Items = 'Gloves'");
        s->quantity = "20";
        // The stored row no longer matches what beginEdit took, so the edit is refused and nothing
        // is written.
        QVERIFY(!await(s->editItem()));
        QCOMPARE(_notices, QStringList{"This item was changed meanwhile. Please look again."});
        QCOMPARE(items().first(), QStringLiteral("Gloves|box of 100|7|250.00|300.00"));
        // The refusal reloads the list, which now shows the 7.
        QCOMPARE(columnOf(s->shownItems(), "Quantity").first(), QStringLiteral("7"));

        // An item whose note was never written (NULL) still edits.
        _db->admin("UPDATE dentalInventory SET Note = NULL WHERE Items = 'Bond'");
        // Reloaded so that the row beginEdit takes holds the NULL note now stored.
        await(s->getInventory());
        QVERIFY(s->beginEdit(1));
        s->note = "new";
        QVERIFY(await(s->editItem()));
        QCOMPARE(items().last(), QStringLiteral("Bond|new|4|900.50|1200.00"));
    }

    void deletion() {
        auto supervisor = loaded();
        // The Supervisor signed in by init cannot start a deletion.
        QVERIFY(!supervisor->beginDelete(0));
        signInAs("Admin", "Dental");
        auto s = loaded();
        QVERIFY(!s->beginDelete(2)); // the filler row
        QVERIFY(s->beginDelete(0));
        QSignalSpy messages(s.get(), &InventoryDentalState::message);
        await(s->deleteItem());
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Item deleted."));
        // Only Bond remains.
        QCOMPARE(items().size(), 1);
        // Deleting again without a new beginDelete aims at the Gloves row, which is already gone,
        // and the state says so.
        await(s->deleteItem());
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("This item is no longer in the list."));
    }

    void failures() {
        signInAs("Admin", "Dental");
        auto s = loaded();
        // The target is chosen while the table still exists.
        QVERIFY(s->beginDelete(0));
        QSignalSpy messages(s.get(), &InventoryDentalState::message);
        // With the table renamed, every statement on it fails, so the load, the add and the delete
        // below each meet an error.
        _db->admin("RENAME TABLE dentalInventory TO suppliesAway");
        await(s->getInventory());
        QVERIFY(!s->isLoading());
        QCOMPARE(s->shownItems().size(), 1); // the spinner gives way to the empty table
        // A failed load reports through the message signal; a failed add reports through the
        // notice log.
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("An error has occurred."));
        fill(*s, {"Floss", "x", "1", "1", "2"});
        QVERIFY(!await(s->addItem()));
        QCOMPARE(_notices, QStringList{"An error has occurred."});
        // The typed fields stay for another try.
        QCOMPARE(s->item, QStringLiteral("Floss"));
        QVERIFY(!s->isAdding());
        const int before = messages.count();
        await(s->deleteItem());
        // A failed delete sends exactly one message.
        QCOMPARE(messages.count(), before + 1);
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("An error has occurred."));
        // Renamed back so init finds the table for the next case.
        _db->admin("RENAME TABLE suppliesAway TO dentalInventory");
    }

    // Two states add Floss and floss on separate connections while another session holds an
    // uncommitted Floss row; both wait, and after the rollback they end in a single row holding 3
    // plus 4.
    void twoDesksAddOneNewItem() {
        MySQLService second(_db->settings());
        auto a = loaded();
        auto b = loaded();
        // b's statements go through a connection of its own, so the two adds reach the database
        // side by side.
        b->useDatabase(second);
        fill(*a, {"Floss", "mint", "3", "30", "45"});
        fill(*b, {"floss", "plain", "4", "31", "46"});
        RootSession holder(_db->name());
        // The holder's pending insert of Floss keeps both adds from finishing until it is rolled
        // back.
        holder.lock("INSERT INTO dentalInventory(Items, Note, Quantity, Capital, SRP) VALUES('Floss', '', 0, 0, 0)");
        // Each flag turns true once its add has ended.
        auto doneA = startTask([&] { return ignoreResult(a->addItem()); });
        auto doneB = startTask([&] { return ignoreResult(b->addItem()); });
        spin(300);
        // After 300 ms both adds are still waiting on the holder.
        QVERIFY(!*doneA && !*doneB);
        holder.run("ROLLBACK");
        QTRY_VERIFY_WITH_TIMEOUT(*doneA && *doneB, 10000);
        // Neither add showed a notice, so neither met a duplicate or an error.
        QCOMPARE(_notices, QStringList{});
        const QStringList floss = rowsOf(*_db, "SELECT Quantity FROM dentalInventory WHERE Items = 'Floss'");
        // Exactly one Floss row, holding 3 plus 4: one add made the row and the other merged into
        // it.
        QCOMPARE(floss, QStringList{"7"});
    }

    void pageControls() {
        // Admin, so that Delete on a row can open the confirm dialog.
        signInAs("Admin", "Dental");
        QWidget window;
        InventoryDental *page = showPage(window);
        auto *table = page->findChild<QTableView *>("stockTable");
        QTRY_VERIFY(table->isVisible());
        // Two items plus the filler row; each row is 70 pixels high.
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->rowHeight(0), 70);

        // The filler row stands blank: no cell lines, where an item's row has them.
        const QImage shot = table->viewport()->grab().toImage();
        // True when the pixel at column 1's centre, on the row's last line or the line below it,
        // is darker than lightness 250, which means a grid line is drawn there; the point is
        // scaled by the image's device pixel ratio so it finds the pixel on high-density screens.
        const auto lineBelow = [&](int row) {
            const QRect r = table->visualRect(table->model()->index(row, 1));
            for (int y : {r.bottom(), r.bottom() + 1}) // the line is the cell's last pixel or the one after it
                if (shot.pixelColor((QPointF(r.center().x(), y) * shot.devicePixelRatio()).toPoint()).lightness() < 250)
                    return true;
            return false;
        };
        QVERIFY(lineBelow(0));
        QVERIFY(!lineBelow(2));

        // The filler row reacts to neither a tap nor a long press.
        const QPoint filler = table->visualRect(table->model()->index(2, 0)).center();
        // A tap and then a long press on the filler row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, filler);
        QVERIFY(holdPress(table->viewport(), filler));
        QVERIFY(!shownDialog("editItemDialog") && !shownDialog("confirmStockDeleteDialog"));

        // A tap on an item opens the edit dialog with its name locked.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(1, 0)).center());
        // Row 1, Bond, was tapped.
        QTRY_VERIFY(shownDialog("editItemDialog"));
        QDialog *edit = shownDialog("editItemDialog");
        QVERIFY(edit->findChild<QLineEdit *>("itemField")->isReadOnly());
        // SRP shows Bond's stored 1200 with two decimals.
        QCOMPARE(edit->findChild<QLineEdit *>("srpField")->text(), QStringLiteral("1200.00"));
        QVERIFY(edit->findChild<QPushButton *>("action_EDIT"));
        edit->close();

        // The keyboard alone: Tab from the search reaches the lines, the arrows
        // move between them, Enter opens the edit dialog, which Escape closes,
        // and Delete asks to delete; the filler row answers neither.
        window.activateWindow();
        // Keys reach the page only once its window is active.
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        page->findChild<QLineEdit *>("searchField")->setFocus();
        // At most six Tabs, so a focus chain that never reaches the table ends at the comparison
        // below instead of looping.
        for (int i = 0; i < 6 && QApplication::focusWidget() != table; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(table->currentIndex().row(), 1); // where the tap left it
        // Ctrl+Home goes to the first row, Gloves.
        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(table->currentIndex().row(), 0);
        // Down to Bond; Return then opens its edit.
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(shownDialog("editItemDialog"));
        QCOMPARE(shownDialog("editItemDialog")->findChild<QLineEdit *>("itemField")->text(), QStringLiteral("Bond"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!shownDialog("editItemDialog"));
        // Up to Gloves; Delete then asks to delete it.
        QTest::keyClick(table, Qt::Key_Up);
        QTest::keyClick(table, Qt::Key_Delete);
        QTRY_VERIFY(shownDialog("confirmStockDeleteDialog"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!shownDialog("confirmStockDeleteDialog"));
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        // Two Downs from row 0 rest on the filler row.
        QCOMPARE(table->currentIndex().row(), 2);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Delete})
            QTest::keyClick(table, key);
        // Lets any queued dialog show before checking that none did.
        QCoreApplication::processEvents();
        QVERIFY(!shownDialog("editItemDialog") && !shownDialog("confirmStockDeleteDialog"));
        QTest::keyClick(table, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != table); // Tab goes on past the table

        // The add dialog opens with what the edit left (closed from outside).
        page->findChild<QPushButton *>("addStockButton")->click();
        // The edit closed by Escape left Bond in the shared fields, so the add dialog shows it.
        QTRY_VERIFY(shownDialog("addItemDialog"));
        QDialog *add = shownDialog("addItemDialog");
        QCOMPARE(add->findChild<QLineEdit *>("itemField")->text(), QStringLiteral("Bond"));
        auto *qty = add->findChild<QLineEdit *>("quantityField");
        qty->clear();
        QTest::keyClicks(qty, "1a.2");
        // Letters and the point are refused as they are typed, so "1a.2" keeps 12.
        QCOMPARE(qty->text(), QStringLiteral("12")); // digits only
        auto *capital = add->findChild<QLineEdit *>("capitalField");
        // A paste that is no price is refused in words, the field kept.
        QGuiApplication::clipboard()->setText(QStringLiteral("3,000"));
        // A comma is no part of an amount, so "3,000" is refused.
        const QString kept = capital->text();
        capital->selectAll();
        QTest::keySequence(capital, QKeySequence::Paste);
        QCOMPARE(capital->text(), kept);
        // The notice shows, then clears after the 300 ms set in initTestCase.
        QTRY_COMPARE(currentNoticeText(add), pastedNotAnAmountText());
        QTRY_COMPARE(currentNoticeText(add), QString());
        capital->clear();
        QTest::keyClicks(capital, "12.345x");
        // The letter is refused; the third decimal is kept.
        QCOMPARE(capital->text(), QStringLiteral("12.345")); // kept as typed, told why at SUBMIT
        add->findChild<QPushButton *>("action_SUBMIT")->click();
        QTRY_COMPARE(currentNoticeText(add),
                     QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it."));
        // Refused: the dialog stays open and keeps 12.345.
        QVERIFY(shownDialog("addItemDialog"));
        QCOMPARE(capital->text(), QStringLiteral("12.345"));
        // Backspace leaves 12.34; the add then puts 12 onto Bond's 4 for 16, and the typed capital
        // is dropped for the stored 900.50.
        QTest::keyClick(capital, Qt::Key_Backspace);
        add->findChild<QPushButton *>("action_SUBMIT")->click();
        QTRY_COMPARE(currentMessageBarText(page), QStringLiteral("Updated inventory."));
        QTRY_VERIFY(!shownDialog("addItemDialog"));
        QCOMPARE(items()[1], QStringLiteral("Bond|syringe|16|900.50|1200.00"));
    }

    // The edit dialog's stored amounts are replaced by what is typed after a
    // click or Tab into them; after the edit the table keeps its columns.
    void editTypedOverStoredAmounts() {
        // More items than the page shows: the table scrolls.
        _db->admin("INSERT INTO dentalInventory(Items, Note, Quantity, Capital, SRP) SELECT CONCAT('Item ', seq),"
                   " 'note', seq, 10, 20 FROM seq_1_to_30");
        QWidget window;
        InventoryDental *page = showPage(window);
        auto *table = page->findChild<QTableView *>("stockTable");
        QTRY_VERIFY(table->isVisible());
        auto widths = [table] {
            QList<int> out;
            for (int c = 0; c < table->model()->columnCount(); ++c)
                out << table->columnWidth(c);
            return out;
        };
        // 33 rows: the two seeded items, thirty more and the filler row.
        QTRY_COMPARE(table->model()->rowCount(), 33);
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        // Lets pending layout settle before the widths are read.
        QCoreApplication::processEvents();
        // The widths at the first load, compared again after the edit.
        const QList<int> before = widths();
        // Fitted to the room beside the scroll bar from the first load on: the
        // columns neither overflow into a sideways scroll nor move at the next.
        QVERIFY(std::accumulate(before.begin(), before.end(), 0) <= table->viewport()->width());
        QVERIFY(!table->horizontalScrollBar()->isVisible());

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(1, 0)).center());
        QTRY_VERIFY(shownDialog("editItemDialog"));
        QDialog *edit = shownDialog("editItemDialog");
        edit->activateWindow();
        // The dialog must be active for the click and the keys to land in its fields.
        QVERIFY(QTest::qWaitForWindowActive(edit));
        auto *srp = edit->findChild<QLineEdit *>("srpField");
        QTest::mouseClick(srp, Qt::LeftButton);
        QTest::keyClicks(srp, "1500");
        // The stored 1200.00 is replaced by the typed 1500, not added to.
        QCOMPARE(srp->text(), QStringLiteral("1500"));
        auto *capital = edit->findChild<QLineEdit *>("capitalField");
        capital->setFocus(Qt::OtherFocusReason);
        // Backtab from Capital reaches Quantity, whose 4 is then replaced by the 6.
        QTest::keyClick(capital, Qt::Key_Backtab); // back to Quantity
        auto *quantity = edit->findChild<QLineEdit *>("quantityField");
        QVERIFY(quantity->hasFocus());
        QTest::keyClicks(quantity, "6");
        QCOMPARE(quantity->text(), QStringLiteral("6"));
        edit->findChild<QPushButton *>("action_EDIT")->click();
        QTRY_COMPARE(currentMessageBarText(page), QStringLiteral("Item updated."));
        // Quantity is set to 6 rather than added, SRP is 1500.00, and the capital is unchanged.
        QCOMPARE(items()[1], QStringLiteral("Bond|syringe|6|900.50|1500.00"));
        QTRY_VERIFY(table->isVisible());
        // Waits for the reload to show the new SRP in column 4.
        QTRY_COMPARE(table->model()->index(1, 4).data().toString(), QStringLiteral("1500.00"));
        QCoreApplication::processEvents();
        // The same widths as at the first load.
        QCOMPARE(widths(), before);
    }
};

QTEST_MAIN(TestInventoryDental)
#include "test_inventory_dental.moc"
