// The frame stock page against the real database: the
// add that merges on the frame number and branch, its refusals, the search on
// the frame number, the edit a sale overtakes, the round trip with the
// record's frame sale, and the page's controls.
#include "app/pages/inventory/inventory_frames.h"
#include "app/utils/ui/notice.h"
#include "engine/pages/view_record/record_actions.h"
#include "tests/pages/inventory/stock_test_support.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// A sale of `quantity` frames numbered `number` for patient 1 at North, the patient init seeds
// there; the day and the encoder are fixed.
record_actions::FrameSaleInput sale(const QString &number, int quantity) {
    record_actions::FrameSaleInput in;
    in.patientID = 1;
    in.frameNumber = number;
    in.quantity = QString::number(quantity);
    in.branch = QStringLiteral("North");
    in.day = QDate(2026, 1, 5);
    in.encoder = QStringLiteral("Op Cy");
    return in;
}

} // namespace

// Each case runs on the shared frames test database, which init reseeds with two branches, one
// patient and a single North line; notices go to _notices.
class TestInventoryFrames : public QObject {
    Q_OBJECT
    PreferencesSandbox _prefs;
    std::unique_ptr<TestDatabase> _db;
    QStringList _notices;

    // A state wired to the notice log that has fetched the branches and picked `branch`, as the
    // page stands after a branch is chosen.
    std::unique_ptr<InventoryFramesState> stateAt(const QString &branch = QStringLiteral("North")) {
        auto s = std::make_unique<InventoryFramesState>();
        s->setNoticeShower(noticeLog(&_notices));
        await(s->getBranches());
        await(s->chooseBranch(branch));
        return s;
    }
    QStringList lines(const QString &branch = QStringLiteral("North")) {
        // One string per line of `branch`, "brand|framenumber|type|quantity|price", in frameID
        // order, with the price at two decimals.
        return rowsOf(*_db,
                      QStringLiteral("SELECT CONCAT(brand, '|', framenumber, '|', type, '|', quantity, '|', price)"
                                     " FROM opticalInventoryFrame WHERE branch = '%1' ORDER BY frameID")
                          .arg(branch));
    }

private slots:
    void initTestCase() {
        _db = useTestDatabase(QStringLiteral("frames"));
        // Notices end after 300 ms.
        setNoticeDurationMs(300);
    }
    void init() {
        // Clears the inventory and the patient tables, then seeds North and South, patient 1 at
        // North for the sale, and AB 104 with 5 frames at North.
        _db->admin(QStringLiteral(
            "DELETE FROM opticalInventoryFrame; DELETE FROM branches; DELETE FROM opticalTreatmentRecord;"
            "DELETE FROM opticalPatientBalances; DELETE FROM opticalPatientInfo;"
            "INSERT INTO branches(branch) VALUES('North'),('South');"
            "INSERT INTO opticalPatientInfo(PatientID, name, branch) VALUES(1, 'Lea Optica', 'North');"
            "INSERT INTO opticalInventoryFrame(brand, framenumber, type, quantity, price, branch)"
            " VALUES('Rayo', 'AB 104', 'Full rim', 5, 150, 'North');"));
        // The Doctor may work at both branches.
        signInAs(QStringLiteral("Doctor"), QStringLiteral("Optical"),
                 {QStringLiteral("North"), QStringLiteral("South")});
        _notices.clear();
    }
    void cleanup() { closeAllDialogs(); }
    void cleanupTestCase() {
        finishStatements(); // a reload after the last case's write may still run
        _db.reset();
    }

    void add_data() {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QStringList>("typed"); // frame number, brand, type, price, quantity
        QTest::addColumn<QString>("notice");
        // The stored lines of North and of South after the add.
        QTest::addColumn<QStringList>("north");
        QTest::addColumn<QStringList>("south");
        const QString seeded = "Rayo|AB 104|Full rim|5|150.00";
        // 5 plus 3 gives 8; the typed brand, type and price are dropped for the stored ones.
        QTest::newRow("existing number: quantity added, the rest kept")
            << "North" << QStringList{"AB 104", "Other", "Half rim", "999", "3"} << ""
            << QStringList{"Rayo|AB 104|Full rim|8|150.00"} << QStringList{};
        // Lowercase ab 104 merges, and the negative quantity takes 5 off, leaving 0.
        QTest::newRow("other letter case is the same frame")
            << "North" << QStringList{"ab 104", "Other", "Half rim", "999", "-5"} << ""
            << QStringList{"Rayo|AB 104|Full rim|0|150.00"} << QStringList{};
        // A number is matched only within its branch, so South gets a line of its own and North is
        // untouched.
        QTest::newRow("same number at another branch")
            << "South" << QStringList{"AB 104", "Lumo", "Rimless", "120.5", "2"} << "" << QStringList{seeded}
            << QStringList{"Lumo|AB 104|Rimless|2|120.50"};
        // The leading blank is kept, and a quantity of 0 is accepted for a new line.
        QTest::newRow("new number, zero frames") << "North" << QStringList{" CD-9", "Lumo", "Rimless", "80", "0"} << ""
                                                 << QStringList{seeded, "Lumo| CD-9|Rimless|0|80.00"} << QStringList{};
        // An empty field and a fractional quantity get this general notice.
        const char *review = "Error, please review your entries.";
        QTest::newRow("brand empty") << "North" << QStringList{"CD-9", "", "Rimless", "80", "1"} << review
                                     << QStringList{seeded} << QStringList{};
        QTest::newRow("quantity with a point") << "North" << QStringList{"AB 104", "Rayo", "Full rim", "80", "1.5"}
                                               << review << QStringList{seeded} << QStringList{};
        // A price beyond the amount rule is told so, and the dialog keeps it all.
        QTest::newRow("price with three decimals")
            << "North" << QStringList{"CD-9", "Lumo", "Rimless", "80.125", "1"}
            << QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.")
            << QStringList{seeded} << QStringList{};
        QTest::newRow("price beyond ten digits")
            << "North" << QStringList{"CD-9", "Lumo", "Rimless", "12345678901", "1"}
            << QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.")
            << QStringList{seeded} << QStringList{};
        // A quantity past what the line holds, typed or as the sum of a
        // restock, is told so naming the frame; the dialog keeps it all.
        QTest::newRow("quantity past the largest")
            << "North" << QStringList{"CD-9", "Lumo", "Rimless", "8", "2147483648"}
            << "The quantity of frame \"CD-9\" would pass the largest the stock can hold, 2,147,483,647."
            << QStringList{seeded} << QStringList{};
        // 5 plus 2147483643 is 2147483648, one past the largest.
        QTest::newRow("restock past the largest")
            << "North" << QStringList{"AB 104", "Rayo", "Full rim", "150", "2147483643"}
            << "The quantity of frame \"AB 104\" would pass the largest the stock can hold, 2,147,483,647."
            << QStringList{seeded} << QStringList{};
        // A text too long for its column is named, and the dialog keeps it all.
        QTest::newRow("frame number too long")
            << "North" << QStringList{QString(101, u'9'), "Lumo", "Rimless", "8", "1"}
            << "The text of \"Frame Number\" is too long." << QStringList{seeded} << QStringList{};
        // 101 characters are too many for the frame number; 256 are too many for the brand and for
        // the type.
        QTest::newRow("brand too long") << "North" << QStringList{"CD-9", QString(256, u'b'), "Rimless", "8", "1"}
                                        << "The text of \"Brand\" is too long." << QStringList{seeded} << QStringList{};
        QTest::newRow("type too long") << "North" << QStringList{"CD-9", "Lumo", QString(256, u't'), "8", "1"}
                                       << "The text of \"Type\" is too long." << QStringList{seeded} << QStringList{};
    }
    void add() {
        QFETCH(QString, branch);
        QFETCH(QStringList, typed);
        QFETCH(QString, notice);
        QFETCH(QStringList, north);
        QFETCH(QStringList, south);
        auto s = stateAt(branch);
        s->frameNumberText = typed[0];
        s->brandText = typed[1];
        s->typeText = typed[2];
        s->priceText = typed[3];
        s->quantityText = typed[4];
        QSignalSpy closed(s.get(), &BranchStockState::dialogDone);
        // addFrame yields true exactly for rows with no notice.
        QCOMPARE(await(s->addFrame()), notice.isEmpty());
        QCOMPARE(_notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
        // Whatever the outcome the dialog closes and empties, but for a price
        // beyond the amount rule: the dialog stays with every input.
        const bool tooLong = notice.endsWith(QLatin1String("is too long."));
        // A text that is too long, a quantity past the largest and the amount rule keep the dialog
        // open with its input; an empty brand and a fractional quantity are refused, yet they
        // close and empty it.
        const bool kept =
            tooLong || notice.startsWith(QLatin1String("The quantity of")) ||
            notice == QStringLiteral("Amounts have at most 10 digits before the decimal point and 2 after it.");
        QCOMPARE(!s->tooLongColumn().isEmpty(), tooLong);
        QCOMPARE(closed.count(), kept ? 0 : 1);
        QCOMPARE(s->priceText, kept ? typed[3] : QString());
        // When the dialog closes, these fields empty together.
        QCOMPARE(s->frameNumberText.isEmpty() && s->brandText.isEmpty() && s->quantityText.isEmpty(), !kept);
        // The saving flag is down once the add ends.
        QVERIFY(!s->isSaving());
        QCOMPARE(lines("North"), north);
        QCOMPARE(lines("South"), south);
    }

    void searchOnTheFrameNumberOnly() {
        auto s = stateAt();
        s->setSearchText("104");
        // searchLines yields false when a line matches; 104 finds AB 104.
        QCOMPARE(await(s->searchLines()), false);
        QCOMPARE(columnOf(s->rows(), "framenumber"), QStringList{"AB 104"});
        // Brand and type words match no frame number, so the search yields true: nothing found.
        for (const QString text : {"Rayo", "Full"}) {
            s->setSearchText(text);
            QCOMPARE(await(s->searchLines()), true);
        }
    }

    // Stock added here is what the sale takes; an edit opened before the sale
    // does not put the sold frames back.
    void roundTripWithTheSale() {
        auto s = stateAt();
        s->frameNumberText = "EF 7";
        s->brandText = "Lumo";
        s->typeText = "Rimless";
        s->priceText = "200";
        s->quantityText = "4";
        // EF 7 with 4 frames becomes the second North line, row 1.
        QVERIFY(await(s->addFrame()));
        QVERIFY(s->beginEdit(1));
        QCOMPARE(s->editing().value("framenumber"), QStringLiteral("EF 7"));
        // A sale of 3 under the lowercase number takes from EF 7, leaving 1.
        const auto out = await(record_actions::sellFrame(sale("ef 7", 3)));
        QVERIFY2(out.ok, qPrintable(out.message));
        s->setEditQuantityText("10");
        // The line changed after beginEdit, so the edit is refused and the list reloads, showing
        // 1.
        QVERIFY(!await(s->submitEdit()));
        QCOMPARE(_notices, QStringList{"This frame was changed meanwhile. Please look again."});
        QCOMPARE(columnOf(s->rows(), "quantity"), (QStringList{"5", "1"}));
        // Looking again and editing then writes.
        QVERIFY(s->beginEdit(1));
        s->setEditQuantityText("10");
        QVERIFY(await(s->submitEdit()));
        // The quantity is set to 10, not added to the 1.
        QCOMPARE(lines().last(), QStringLiteral("Lumo|EF 7|Rimless|10|200.00"));
    }

    void pageControls() {
        signInAs("Admin", "Optical");
        QWidget window;
        window.resize(825, 750);
        auto *page = new InventoryFrames(&window);
        page->resize(window.size());
        window.show();
        auto *picker = page->findChild<QComboBox *>("branchPicker");
        // Three entries for the two branches.
        QTRY_COMPARE(picker->count(), 3);
        picker->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal a user's pick would send is
        // emitted by hand.
        emit picker->activated(1);
        auto *table = page->findChild<QTableView *>("stockTable");
        QTRY_VERIFY(table->isVisible());
        QStringList headers;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            headers << table->model()->headerData(c, Qt::Horizontal).toString();
        // Column 1's header reads No. and holds the frame number.
        QCOMPARE(headers, (QStringList{"Brand", "No.", "Type", "Quantity", "Price"}));
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("AB 104"));

        // The edit dialog names the line but not its number.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 0)).center());
        // Tapping row 0 opens the AB 104 line.
        QTRY_VERIFY(shownDialog("editStockDialog"));
        QStringList texts;
        for (auto *l : shownDialog("editStockDialog")->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains("Rayo") && texts.contains("Full rim") && texts.contains("North"));
        QVERIFY(!texts.contains("AB 104"));
        shownDialog("editStockDialog")->close();

        // The add dialog's fields are the state's: they survive a close.
        page->findChild<QPushButton *>("addStockButton")->click();
        QTRY_VERIFY(shownDialog("addFrameDialog"));
        auto *number = shownDialog("addFrameDialog")->findChild<QLineEdit *>("frameNumberField");
        QTest::keyClicks(number, "GH 1");
        shownDialog("addFrameDialog")->close();
        page->findChild<QPushButton *>("addStockButton")->click();
        QTRY_VERIFY(shownDialog("addFrameDialog"));
        QCOMPARE(shownDialog("addFrameDialog")->findChild<QLineEdit *>("frameNumberField")->text(),
                 QStringLiteral("GH 1"));
        shownDialog("addFrameDialog")->findChild<QPushButton *>("action_CANCEL")->click();
        // CANCEL empties the state's frame number, which the close above did not.
        QCOMPARE(page->state()->frameNumberText, QString());
    }
};

QTEST_MAIN(TestInventoryFrames)
#include "test_inventory_frames.moc"
