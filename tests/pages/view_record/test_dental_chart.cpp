// The dental chart on offscreen widgets against the real database.
#include "infra/mysql_service.h"
#include "pages/view_record/dental_forms/dental_chart.h"
#include "support/db_fixture.h"
#include "support/dialogs.h"
#include "support/preferences_sandbox.h"
#include "support/sign_in.h"
#include "utils/ui/message_bar.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <nlohmann/json.hpp>

using namespace velmora;
using velmora::test::shownDialog;
using velmora::test::TestDatabase;
using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

DentalChartState::Groups emptyChart() {
    DentalChartState::Groups g;
    for (const ToothGroupInfo &info : toothGroups())
        g[size_t(info.id)] = DentalChartState::emptyGroup(info.id);
    return g;
}

DentalChartState::Groups filledChart(const QString &value) {
    DentalChartState::Groups g = emptyChart();
    for (ToothGroup &group : g)
        for (ToothRow &row : group)
            for (auto &cell : row.cells)
                cell.second = value;
    return g;
}

// A chart with "x" in 18u; the stored text written by hand, with the group
// objects in `order` and the first row object of each group reversed when
// `reverseMembers` is set.
QString handWritten(const QStringList &order, bool reverseMembers) {
    Json list = Json::array();
    for (const QString &key : order) {
        for (const ToothGroupInfo &info : toothGroups()) {
            if (info.key != key)
                continue;
            Json rows = Json::array();
            for (const QString &suffix : {QStringLiteral("u"), QStringLiteral("l")}) {
                QStringList teeth = info.teeth;
                if (reverseMembers && suffix == QLatin1String("u"))
                    std::reverse(teeth.begin(), teeth.end());
                Json row = Json::object();
                for (const QString &t : teeth)
                    row[(t + suffix).toStdString()] = (t + suffix == QLatin1String("18u")) ? "x" : "";
                rows.push_back(row);
            }
            Json member = Json::object();
            member[key.toStdString()] = rows;
            list.push_back(member);
        }
    }
    return QString::fromStdString(list.dump());
}

} // namespace

class TestDentalChart : public QObject {
    Q_OBJECT

    velmora::test::PreferencesSandbox _prefs;
    std::unique_ptr<TestDatabase> _db;
    std::unique_ptr<DentalChart> _chart;

    void setStored(const std::optional<QString> &text) {
        _db->admin(QStringLiteral("UPDATE patientinfo SET dentalChart = %1 WHERE PatientID = 1;")
                       .arg(text ? velmora::test::sqlText(*text) : QStringLiteral("NULL")));
    }
    std::optional<QString> stored() const {
        const auto rows = _db->admin(QStringLiteral("SELECT dentalChart FROM patientinfo WHERE PatientID = 1;"));
        return rows.value(0).value(0);
    }
    // The stored bytes, so that a difference the collation hides still shows.
    QByteArray storedHex() const {
        return _db->adminValue(QStringLiteral("SELECT HEX(dentalChart) FROM patientinfo WHERE PatientID = 1;"))
            .toLatin1();
    }

    DentalChart *open(int pxID = 1) {
        _chart = std::make_unique<DentalChart>(QStringLiteral("José Ñandú"), pxID);
        _chart->resize(825, 750);
        _chart->show();
        if (!QTest::qWaitFor([this] { return !_chart->state()->isLoading; }, 20000))
            qWarning("the chart did not load");
        return _chart.get();
    }
    QLineEdit *cell(const QString &group, const QString &key) const {
        return _chart->findChild<QLineEdit *>(QStringLiteral("cell_") + group + QLatin1Char('_') + key);
    }
    void type(const QString &group, const QString &key, const QString &text) {
        QLineEdit *c = cell(group, key);
        QVERIFY2(c, qPrintable(key));
        c->setFocus();
        c->selectAll();
        if (text.isEmpty())
            QTest::keyClick(c, Qt::Key_Backspace);
        else
            typeText(c, text);
    }
    // Typing that also carries characters beyond Latin-1, as an input method sends them.
    static void typeText(QWidget *w, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
    }
    void pressSave() {
        auto *save = _chart->findChild<QPushButton *>(QStringLiteral("saveButton"));
        QVERIFY(save);
        QTest::mouseClick(save, Qt::LeftButton);
    }
    bool waitSaved() {
        return QTest::qWaitFor([this] { return !_chart->state()->isLoading; }, 20000);
    }
    void pressBack() {
        auto *back = _chart->findChild<QToolButton *>(QStringLiteral("backButton"));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
    }

private slots:
    void initTestCase() { _db = velmora::test::useTestDatabase(QStringLiteral("chart")); }
    void cleanupTestCase() {
        _chart.reset();
        _db.reset();
    }
    void init() {
        _db->admin(QStringLiteral(
            "TRUNCATE TABLE patientinfo;"
            "INSERT INTO patientinfo(name, sex, birthdate, age, chiefcomplaint, remarks, package, ortho, branch)"
            " VALUES('José Ñandú', 'Male', '1986-03-10', 40, 'None', 'None', 'None', 'O', 'Main');"));
    }
    void cleanup() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->close();
        _chart.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The stored form: four groups in the stored order, compact, and the two
    // lengths of an empty and of a full ASCII chart; decoding gives back what
    // was encoded, also for characters beyond one UTF-16 unit.
    void storedForm() {
        const QString empty = DentalChartState::encode(emptyChart());
        QCOMPARE(empty.size(), 1037);
        QVERIFY(empty.startsWith(QStringLiteral("[{\"upperTempTeeth\":[{\"55u\":\"\",\"54u\":\"\"")));
        const qsizetype ut = empty.indexOf("upperTempTeeth"), up = empty.indexOf("upperPermTeeth"),
                        lt = empty.indexOf("lowerTempTeeth"), lp = empty.indexOf("lowerPermTeeth");
        QVERIFY(ut < up && up < lt && lt < lp);
        QCOMPARE(DentalChartState::encode(filledChart(QStringLiteral("X"))).size(), 1141);
        for (const QString &v : {QStringLiteral("\""), QStringLiteral("é"), QStringLiteral("👍🏽")}) {
            const auto back = DentalChartState::decode(DentalChartState::encode(filledChart(v)));
            QVERIFY(back);
            QCOMPARE((*back)[0][1].value(QStringLiteral("85l")), QString());
            QCOMPARE((*back)[size_t(ToothGroupId::LowerTemp)][1].value(QStringLiteral("85l")), v);
        }
    }

    // What a cell keeps of what was typed: one character as a person sees it.
    void cellKeepsOneCharacter_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("first") << ""
                               << "a"
                               << "a";
        QTest::newRow("second refused") << "a"
                                        << "ab"
                                        << "a";
        QTest::newRow("pasted into empty") << ""
                                           << "xyz"
                                           << "x";
        QTest::newRow("decomposed accent") << "" << QString::fromUtf8("e\u0301") << QString::fromUtf8("e\u0301");
        QTest::newRow("emoji with skin tone") << ""
                                              << "👍🏽"
                                              << "👍🏽";
        QTest::newRow("after emoji refused") << "👍🏽"
                                             << "👍🏽a"
                                             << "👍🏽";
        QTest::newRow("deleted") << "a"
                                 << ""
                                 << "";
    }
    void cellKeepsOneCharacter() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(DentalChartState::fitCell(before, typed), kept);
    }

    // The paths of SAVE from a stored chart and the edits typed: what the
    // press does and the text then stored, byte for byte.
    void save_data() {
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<QStringList>("edits"); // "group key value"; a missing value erases
        QTest::addColumn<int>("outcome");       // DentalChartState::SaveStart
        QTest::addColumn<std::optional<QString>>("after");

        const QStringList standard{"upperTempTeeth", "upperPermTeeth", "lowerTempTeeth", "lowerPermTeeth"};
        const QStringList shuffled{"lowerPermTeeth", "upperTempTeeth", "lowerTempTeeth", "upperPermTeeth"};
        DentalChartState::Groups first = emptyChart();
        first[size_t(ToothGroupId::UpperPerm)][0].setValue("18u", "a");
        first[size_t(ToothGroupId::LowerTemp)][1].setValue("75l", "👍🏽");
        DentalChartState::Groups fromShuffled = emptyChart();
        fromShuffled[size_t(ToothGroupId::UpperPerm)][0].setValue("18u", "x");
        fromShuffled[size_t(ToothGroupId::UpperTemp)][0].setValue("55u", "é");
        QStringList eraseAll;
        for (const ToothGroupInfo &info : toothGroups())
            for (const QString &suffix : {QStringLiteral("u"), QStringLiteral("l")})
                for (const QString &t : info.teeth)
                    eraseAll << info.key + QLatin1Char(' ') + t + suffix;

        const auto none = std::optional<QString>();
        QTest::newRow("null chart, nothing typed")
            << none << QStringList{} << int(DentalChartState::SaveStart::Nothing) << none;
        QTest::newRow("typed and deleted") << none << QStringList{"upperTempTeeth 55u a", "upperTempTeeth 55u"}
                                           << int(DentalChartState::SaveStart::Nothing) << none;
        QTest::newRow("first save") << none << QStringList{"upperPermTeeth 18u a", "lowerTempTeeth 75l 👍🏽"}
                                    << int(DentalChartState::SaveStart::Saving)
                                    << std::optional<QString>(DentalChartState::encode(first));
        QTest::newRow("stored, nothing changed")
            << std::optional<QString>(handWritten(standard, false)) << QStringList{}
            << int(DentalChartState::SaveStart::NoChanges) << std::optional<QString>(handWritten(standard, false));
        QTest::newRow("stored, changed and changed back")
            << std::optional<QString>(handWritten(standard, false))
            << QStringList{"upperPermTeeth 18u", "upperPermTeeth 18u x"} << int(DentalChartState::SaveStart::NoChanges)
            << std::optional<QString>(handWritten(standard, false));
        QTest::newRow("groups in another order")
            << std::optional<QString>(handWritten(shuffled, false)) << QStringList{"upperTempTeeth 55u é"}
            << int(DentalChartState::SaveStart::Saving)
            << std::optional<QString>(DentalChartState::encode(fromShuffled));
        QTest::newRow("all erased") << std::optional<QString>(DentalChartState::encode(filledChart("Z"))) << eraseAll
                                    << int(DentalChartState::SaveStart::Saving)
                                    << std::optional<QString>(DentalChartState::encode(emptyChart()));
    }
    void save() {
        QFETCH(std::optional<QString>, before);
        QFETCH(QStringList, edits);
        QFETCH(int, outcome);
        QFETCH(std::optional<QString>, after);
        setStored(before);
        open();
        QVERIFY(!_chart->state()->loadFailed);
        QHash<QString, QLineEdit *> cellsBefore;
        for (const QString &edit : edits) {
            const QStringList parts = edit.split(QLatin1Char(' '));
            cellsBefore.insert(edit, cell(parts.at(0), parts.at(1)));
            type(parts.at(0), parts.at(1), parts.value(2));
        }
        const auto started = _chart->state()->save();
        QCOMPARE(int(started), outcome);
        if (started == DentalChartState::SaveStart::Saving) {
            QVERIFY(_chart->state()->isLoading);
            auto *button = _chart->findChild<QPushButton *>(QStringLiteral("saveButton"));
            QVERIFY(!button || !button->isVisible()); // no second press
            QCOMPARE(int(_chart->state()->save()), int(DentalChartState::SaveStart::Ignored));
            QVERIFY(waitSaved());
            QVERIFY(!_chart->state()->changesMade());
            // The same cells show the saved values: they are not made again.
            for (const QString &edit : edits) {
                const QStringList parts = edit.split(QLatin1Char(' '));
                QLineEdit *c = cell(parts.at(0), parts.at(1));
                QCOMPARE(c, cellsBefore.value(edit));
                QVERIFY(c->isVisible());
                QCOMPARE(c->text(), parts.value(2));
            }
        }
        QCOMPARE(stored(), after);
        if (after)
            QCOMPARE(storedHex(), after->toUtf8().toHex().toUpper());
        // A saved or unchanged chart is left without a question.
        if (started == DentalChartState::SaveStart::Saving) {
            pressSave();
            QTRY_VERIFY(shownDialog(QStringLiteral("noChangesDialog")));
            shownDialog(QStringLiteral("noChangesDialog"))->close();
        }
        pressBack();
        QVERIFY(!shownDialog(QStringLiteral("unsavedChangesDialog")));
        QTRY_VERIFY(!_chart->isVisible());
    }

    // A row object whose members stand in another order shows its cells in
    // that order above the fixed tooth numbers, and a save keeps that order.
    void membersInAnotherOrder() {
        const QString text =
            handWritten({"upperTempTeeth", "upperPermTeeth", "lowerTempTeeth", "lowerPermTeeth"}, true);
        setStored(text);
        open();
        QLineEdit *c28 = cell("upperPermTeeth", "28u");
        QLineEdit *c18 = cell("upperPermTeeth", "18u");
        QVERIFY(c28 && c18);
        QVERIFY(c28->mapTo(_chart.get(), QPoint()).x() < c18->mapTo(_chart.get(), QPoint()).x());
        QCOMPARE(c18->text(), QStringLiteral("x"));
        auto *label18 = _chart->findChild<QWidget *>("group_upperPermTeeth")->findChild<QLabel *>("tooth_18");
        QVERIFY(qAbs(label18->mapTo(_chart.get(), QPoint()).x() -
                     c28->parentWidget()->mapTo(_chart.get(), QPoint()).x()) < 2);
        type("upperPermTeeth", "18u", "");
        QCOMPARE(int(_chart->state()->save()), int(DentalChartState::SaveStart::Saving));
        QVERIFY(waitSaved());
        QVERIFY(stored()->contains(QStringLiteral("{\"28u\":\"\",\"27u\":\"\"")));
    }

    // Leaving with an edit asks; Cancel keeps the edit, Yes closes and writes
    // nothing, and the next opening shows the stored chart. Escape asks too.
    void leavingAsks() {
        const QString text = DentalChartState::encode(filledChart("k"));
        setStored(text);
        open();
        type("lowerPermTeeth", "38l", "");
        QTest::keyClick(cell("lowerPermTeeth", "38l"), Qt::Key_Escape);
        QTRY_VERIFY(shownDialog(QStringLiteral("unsavedChangesDialog")));
        QTest::mouseClick(shownDialog("unsavedChangesDialog")->findChild<QPushButton *>("action_Cancel"),
                          Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("unsavedChangesDialog")));
        QVERIFY(_chart->isVisible());
        QCOMPARE(cell("lowerPermTeeth", "38l")->text(), QString());
        pressBack();
        QTRY_VERIFY(shownDialog(QStringLiteral("unsavedChangesDialog")));
        QTest::mouseClick(shownDialog("unsavedChangesDialog")->findChild<QPushButton *>("action_Yes"), Qt::LeftButton);
        QTRY_VERIFY(!_chart->isVisible());
        QCOMPARE(stored(), std::optional<QString>(text));
        open();
        QCOMPARE(cell("lowerPermTeeth", "38l")->text(), QStringLiteral("k"));
    }

    // A chart that cannot be loaded says so, offers no SAVE and is never
    // written; a stored text that is not a chart is told apart from a failure
    // of the database, in words staff can pass on.
    void unreadableChart_data() {
        QTest::addColumn<int>("pxID");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString good = DentalChartState::encode(emptyChart());
        const QString unreadable = DentalChartState::kUnreadable;
        QCOMPARE(unreadable, QStringLiteral("This patient's stored chart cannot be read. Nothing was changed. "
                                            "Please contact your administrator."));
        QTest::newRow("no patient row") << 7 << good << "An error has occurred.";
        QTest::newRow("not JSON") << 1 << "{oops" << unreadable;
        QTest::newRow("an object") << 1 << "{\"upperTempTeeth\":[]}" << unreadable;
        QTest::newRow("a group missing") << 1 << QString(good).replace("lowerPermTeeth", "upperTempTeeth")
                                         << unreadable;
        QTest::newRow("a tooth missing") << 1 << QString(good).replace("\"31l\":\"\",", "") << unreadable;
        QTest::newRow("a value of two characters")
            << 1 << QString(good).replace("\"38l\":\"\"", "\"38l\":\"ab\"") << unreadable;
        QTest::newRow("a number") << 1 << QString(good).replace("\"38l\":\"\"", "\"38l\":3") << unreadable;
    }
    void unreadableChart() {
        QFETCH(int, pxID);
        QFETCH(QString, text);
        QFETCH(QString, message);
        setStored(text);
        open(pxID);
        QVERIFY(_chart->state()->loadFailed);
        QCOMPARE(_chart->findChild<QLabel *>("chartError")->text(), message);
        QCOMPARE(currentMessageBarText(_chart.get()), message);
        QVERIFY(!_chart->findChild<QPushButton *>(QStringLiteral("saveButton")));
        QVERIFY(!_chart->findChild<QLineEdit *>());
        QCOMPARE(int(_chart->state()->save()), int(DentalChartState::SaveStart::Ignored));
        QCOMPARE(stored(), std::optional<QString>(text));
        pressBack();
        QTRY_VERIFY(!_chart->isVisible());
    }

    // A failed save keeps the edits and counts them as unsaved; a chart saved
    // at another desk meanwhile is not overwritten.
    void saveFailures() {
        open();
        type("upperTempTeeth", "65u", "q");
        // The server refuses the text.
        _db->admin(QStringLiteral("ALTER TABLE patientinfo MODIFY dentalChart VARCHAR(20) NULL;"));
        QCOMPARE(int(_chart->state()->save()), int(DentalChartState::SaveStart::Saving));
        QVERIFY(waitSaved());
        _db->admin(QStringLiteral("ALTER TABLE patientinfo MODIFY dentalChart MEDIUMTEXT NULL DEFAULT NULL;"));
        QCOMPARE(currentMessageBarText(_chart.get()),
                 QStringLiteral("An error has occurred. The chart was not saved."));
        QCOMPARE(cell("upperTempTeeth", "65u")->text(), QStringLiteral("q"));
        QVERIFY(_chart->state()->changesMade());
        QVERIFY(!_chart->state()->storedGroups);
        QCOMPARE(stored(), std::optional<QString>());

        // Another desk saves first.
        const QString theirs = DentalChartState::encode(filledChart("o"));
        setStored(theirs);
        QCOMPARE(int(_chart->state()->save()), int(DentalChartState::SaveStart::Saving));
        QVERIFY(waitSaved());
        QVERIFY(currentMessageBarText(_chart.get()).contains(QStringLiteral("another desk")));
        QCOMPARE(stored(), std::optional<QString>(theirs));
        QVERIFY(_chart->state()->changesMade());
        pressBack();
        QTRY_VERIFY(shownDialog(QStringLiteral("unsavedChangesDialog")));
    }

    // Made as the record makes it: the patient's chart, loaded, with every cell.
    void madeForTheRecord() {
        std::unique_ptr<QWidget> w(new DentalChart(QStringLiteral("Ana"), 1));
        auto *chart = qobject_cast<DentalChart *>(w.get());
        QVERIFY(chart);
        QCOMPARE(chart->state()->pxID(), 1);
        QTRY_VERIFY(!chart->state()->isLoading);
        QCOMPARE(chart->findChild<QLabel *>("pxName")->text(), QStringLiteral("Ana"));
        QCOMPARE(chart->findChildren<QLineEdit *>().size(), 104);
    }
};

QTEST_MAIN(TestDentalChart)
#include "test_dental_chart.moc"
