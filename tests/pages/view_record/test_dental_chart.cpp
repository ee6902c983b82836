// The dental chart on offscreen widgets against the real database.
#include "app/pages/view_record/dental_forms/dental_chart.h"
#include "app/utils/app_colors.h"
#include "app/utils/ui/message_bar.h"
#include "engine/infra/mysql_service.h"
#include "tests/support/db_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/focus_contrast.h"
#include "tests/support/preferences_sandbox.h"
#include "tests/support/sign_in.h"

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

// The stored text as the JSON library writes `groups`: the order of the
// groups in the text, compact, characters beyond ASCII as they are.
QString libraryText(const DentalChartState::Groups &groups) {
    Json list = Json::array();
    for (ToothGroupId id :
         {ToothGroupId::UpperTemp, ToothGroupId::UpperPerm, ToothGroupId::LowerTemp, ToothGroupId::LowerPerm}) {
        Json rows = Json::array();
        for (const ToothRow &row : groups[size_t(id)]) {
            Json cells = Json::object();
            for (const auto &cell : row.cells)
                cells[cell.first.toStdString()] = cell.second.toStdString();
            rows.push_back(cells);
        }
        Json member = Json::object();
        member[toothGroup(id).key.toStdString()] = rows;
        list.push_back(member);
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
    static ToothGroupId groupId(const QString &key) {
        for (const ToothGroupInfo &info : toothGroups())
            if (info.key == key)
                return info.id;
        qFatal("no group %s", qPrintable(key));
    }
    QString cell(const QString &group, const QString &key) const { return _chart->cellText(groupId(group), key); }
    // Opens the cell as Tab would (its value selected) and types over it.
    void type(const QString &group, const QString &key, const QString &text) {
        QVERIFY2(_chart->editCell(groupId(group), key), qPrintable(key));
        QLineEdit *e = _chart->editor();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            typeText(e, text);
    }
    QPoint cellCentre(const QString &group, const QString &key) const {
        return _chart->cellRect(groupId(group), key).center();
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
        // Byte for byte what the JSON library writes, escapes included.
        const QStringList values{"\"",
                                 "\\",
                                 "/",
                                 "\n",
                                 "\t",
                                 "\b",
                                 "\f",
                                 "\r",
                                 QString(QChar(1)),
                                 QString(QChar(0x1f)),
                                 QString(QChar(0x7f)),
                                 "é",
                                 "ж",
                                 "✓",
                                 "👍🏽"};
        for (const QString &v : values) {
            DentalChartState::Groups chart = filledChart(v);
            chart[size_t(ToothGroupId::UpperTemp)][0].setValue("55u", QString());
            const QString text = DentalChartState::encode(chart);
            QCOMPARE(text, libraryText(chart));
            const auto back = DentalChartState::decode(text);
            QVERIFY(back);
            QCOMPARE((*back)[size_t(ToothGroupId::UpperTemp)][0].value(QStringLiteral("55u")), QString());
            QCOMPARE((*back)[0][1].value(QStringLiteral("85l")), QString());
            QCOMPARE((*back)[size_t(ToothGroupId::LowerTemp)][1].value(QStringLiteral("85l")), v);
        }
    }

    // A stored text far longer than any chart is refused before it is parsed,
    // whether it is a chart padded out or nesting a parser would follow deep.
    void oversizedTextRefused() {
        const QString chart = DentalChartState::encode(filledChart(QStringLiteral("X")));
        QVERIFY(DentalChartState::decode(chart + QString(1000, u' ')));
        QVERIFY(!DentalChartState::decode(chart + QString(1024 * 1024, u' ')));
        QVERIFY(!DentalChartState::decode(QString(200000, u'[') + QString(200000, u']')));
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
        const QList<QWidget *> cellsBefore = _chart->findChildren<QWidget *>();
        for (const QString &edit : edits) {
            const QStringList parts = edit.split(QLatin1Char(' '));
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
            // The cells show the saved values, and the editor the value of
            // its cell; the chart's widgets are not made again (the editor
            // and the hidden line edit that draws the values come at first use).
            for (const QString &edit : edits) {
                const QStringList parts = edit.split(QLatin1Char(' '));
                QCOMPARE(cell(parts.at(0), parts.at(1)), parts.value(2));
            }
            for (QWidget *w : _chart->findChildren<QWidget *>())
                if (w->objectName() != QLatin1String("cellEditor") && w->objectName() != QLatin1String("cellStamp"))
                    QVERIFY2(cellsBefore.contains(w), qPrintable(w->objectName()));
            QVERIFY(_chart->findChild<QWidget *>("cells_upperTempTeeth")->isVisible());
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
        const QRect c28 = _chart->cellRect(ToothGroupId::UpperPerm, "28u");
        const QRect c18 = _chart->cellRect(ToothGroupId::UpperPerm, "18u");
        const QRect lower18 = _chart->cellRect(ToothGroupId::UpperPerm, "18l");
        // 28u stands first, over the lower row's 18l and the number 18.
        QCOMPARE(c28.x(), lower18.x());
        QCOMPARE(c18.x(), lower18.x() + 15 * c18.width());
        QCOMPARE(cell("upperPermTeeth", "18u"), QStringLiteral("x"));
        // The editor opens over the cell where it stands, and a click there reaches it.
        auto *cells = _chart->findChild<QWidget *>("cells_upperPermTeeth");
        QTest::mouseClick(cells, Qt::LeftButton, {}, cells->mapFrom(_chart.get(), c18.center()));
        QVERIFY(_chart->editor());
        QVERIFY(c18.adjusted(1, 1, -1, -1)
                    .contains(QRect(_chart->editor()->mapTo(_chart.get(), QPoint()), _chart->editor()->size())));
        QTest::keyClick(_chart->editor(), Qt::Key_Backspace);
        QCOMPARE(cell("upperPermTeeth", "18u"), QString());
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
        QTest::keyClick(_chart->editor(), Qt::Key_Escape);
        QTRY_VERIFY(shownDialog(QStringLiteral("unsavedChangesDialog")));
        QTest::mouseClick(shownDialog("unsavedChangesDialog")->findChild<QPushButton *>("action_Cancel"),
                          Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(QStringLiteral("unsavedChangesDialog")));
        QVERIFY(_chart->isVisible());
        QCOMPARE(cell("lowerPermTeeth", "38l"), QString());
        pressBack();
        QTRY_VERIFY(shownDialog(QStringLiteral("unsavedChangesDialog")));
        QTest::mouseClick(shownDialog("unsavedChangesDialog")->findChild<QPushButton *>("action_Yes"), Qt::LeftButton);
        QTRY_VERIFY(!_chart->isVisible());
        QCOMPARE(stored(), std::optional<QString>(text));
        open();
        QCOMPARE(cell("lowerPermTeeth", "38l"), QStringLiteral("k"));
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
        QTest::newRow("a tooth twice") << 1 << QString(good).replace("\"31l\":\"\",", "\"31l\":\"\",\"31l\":\"x\",")
                                       << unreadable;
        QTest::newRow("a group twice in its object")
            << 1 << QString(good).replace("{\"upperTempTeeth\":", "{\"upperTempTeeth\":[],\"upperTempTeeth\":")
            << unreadable;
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
        QCOMPARE(cell("upperTempTeeth", "65u"), QStringLiteral("q"));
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
        int cells = 0;
        for (const ToothGroupInfo &info : toothGroups())
            for (const QString &tooth : info.teeth)
                for (const char *row : {"u", "l"})
                    cells += chart->cellRect(info.id, tooth + QLatin1String(row)).size() == QSize(30, 30);
        QCOMPARE(cells, 104);
    }

    // The header cuts a name longer than its room with an ellipsis and keeps
    // the whole name in its tool tip; SAVE measures and looks as a button
    // carrying its style sheet does, also hovered and pressed.
    void headerAndSave() {
        const QString longName = QString(QStringLiteral("Maria Clara ")).repeated(12).trimmed();
        _chart = std::make_unique<DentalChart>(longName, 1);
        _chart->resize(825, 750);
        _chart->show();
        QTRY_VERIFY(!_chart->state()->isLoading);
        QApplication::processEvents();
        auto *name = _chart->findChild<QLabel *>("pxName");
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QVERIFY(name->text().size() < longName.size());
        QCOMPARE(name->toolTip(), longName);
        QVERIFY(name->width() >= 40);
        QVERIFY(name->geometry().right() < _chart->width());

        auto *save = _chart->findChild<QPushButton *>(QStringLiteral("saveButton"));
        QVERIFY(save && save->styleSheet().isEmpty());
        auto *styled = new QPushButton(QStringLiteral("SAVE"), save->parentWidget());
        styled->setFont(save->font());
        styled->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: #212121; border: none;"
                                             " border-radius: 4px; padding: 10px 22px; }"
                                             "QPushButton:hover { background-color: #383838; }"));
        QCOMPARE(save->sizeHint(), styled->sizeHint());
        styled->setGeometry(save->geometry());
        // Each as it shows on the page, over what is under it, with the
        // pointer away from it or over it.
        QWidget *page = save->parentWidget();
        const auto looks = [&](QPushButton *shown, bool pointed) {
            (shown == save ? styled : save)->hide();
            shown->show();
            QTest::mouseMove(page, QPoint(2, 2));
            if (pointed)
                QTest::mouseMove(page, save->geometry().center());
            QApplication::processEvents();
            return page->grab(save->geometry()).toImage();
        };
        const QImage plain = looks(save, false);
        QCOMPARE(plain, looks(styled, false));
        const QImage hovered = looks(save, true);
        QCOMPARE(hovered, looks(styled, true));
        QVERIFY(hovered != plain);
        for (QPushButton *b : {save, styled})
            b->setDown(true);
        QCOMPARE(looks(save, true), looks(styled, true));
    }

    // The chart is one Tab stop: Tab from the back arrow comes to the first
    // cell, Tab from a cell goes on to SAVE and Shift+Tab from SAVE back to
    // the cell left. The arrows go from cell to cell, up and down across the
    // groups to the cell nearest on screen; Home and End go to a row's ends
    // and an edge keeps the cell. The value is selected on arrival, so a
    // character replaces it and Delete or Backspace empties it, as after a tap.
    void keyboardWalk() {
        setStored(DentalChartState::encode(filledChart("k")));
        open();
        _chart->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_chart.get()));
        auto *back = _chart->findChild<QToolButton *>(QStringLiteral("backButton"));
        auto *save = _chart->findChild<QPushButton *>(QStringLiteral("saveButton"));
        back->setFocus(Qt::TabFocusReason);
        const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
        const auto at = [this] {
            QLineEdit *e = _chart->editor();
            return e && e->hasFocus() ? e->accessibleName() : QStringLiteral("(not in the cells)");
        };
        key(Qt::Key_Tab);
        QCOMPARE(at(), "Tooth 55, upper");
        QTest::keyClicks(_chart->editor(), "a");
        QCOMPARE(cell("upperTempTeeth", "55u"), "a");
        const struct {
            Qt::Key key;
            const char *then;
        } walk[] = {
            {Qt::Key_Left, "Tooth 55, upper"}, {Qt::Key_Up, "Tooth 55, upper"},    {Qt::Key_Right, "Tooth 54, upper"},
            {Qt::Key_Down, "Tooth 54, lower"}, {Qt::Key_Down, "Tooth 14, upper"},  {Qt::Key_Up, "Tooth 54, lower"},
            {Qt::Key_End, "Tooth 65, lower"},  {Qt::Key_Right, "Tooth 65, lower"}, {Qt::Key_Home, "Tooth 55, lower"},
            {Qt::Key_Down, "Tooth 15, upper"}, {Qt::Key_Down, "Tooth 15, lower"},  {Qt::Key_Down, "Tooth 45, upper"},
            {Qt::Key_Down, "Tooth 45, lower"}, {Qt::Key_Down, "Tooth 85, upper"},  {Qt::Key_Down, "Tooth 85, lower"},
            {Qt::Key_Down, "Tooth 85, lower"},
        };
        for (const auto &step : walk) {
            key(step.key);
            QCOMPARE(at(), QString::fromLatin1(step.then));
            QVERIFY(_chart->editor()->hasSelectedText()); // typing replaces the value
        }
        QTest::keyClicks(_chart->editor(), "z");
        QTest::keyClick(_chart->editor(), Qt::Key_Y); // full: refused
        QCOMPARE(cell("lowerTempTeeth", "85l"), "z");
        key(Qt::Key_Up);
        key(Qt::Key_Delete);
        QCOMPARE(cell("lowerTempTeeth", "85u"), "");
        key(Qt::Key_Right);
        key(Qt::Key_Backspace);
        QCOMPARE(cell("lowerTempTeeth", "84u"), "");
        QCOMPARE(cell("lowerTempTeeth", "83u"), "k");
        // One Tab stop: out to SAVE and back to the cell left, then back out
        // before the chart to the arrow.
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), save);
        key(Qt::Key_Backtab);
        QCOMPARE(at(), "Tooth 84, upper");
        key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), back);
        key(Qt::Key_Tab);
        QCOMPARE(at(), "Tooth 84, upper");
        QCOMPARE(int(_chart->state()->save()), int(DentalChartState::SaveStart::Saving));
        QVERIFY(waitSaved());
        const auto saved = DentalChartState::decode(*stored());
        QVERIFY(saved);
        QCOMPARE((*saved)[size_t(ToothGroupId::UpperTemp)][0].value("55u"), "a");
        QCOMPARE((*saved)[size_t(ToothGroupId::LowerTemp)][1].value("85l"), "z");
        QCOMPARE((*saved)[size_t(ToothGroupId::LowerTemp)][0].value("85u"), "");
        QCOMPARE((*saved)[size_t(ToothGroupId::LowerTemp)][0].value("84u"), "");
    }

    // The cell with the focus is framed in the focus colour, 3:1 or more
    // against the white around it, and only while the keyboard is in the
    // cells; a cell reached by Shift+Tab on a fresh chart is the last one.
    void focusedCellIsFramed() {
        open();
        _chart->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_chart.get()));
        auto *cells = _chart->findChild<QWidget *>("cells_lowerTempTeeth");
        const QRect r = _chart->cellRect(ToothGroupId::LowerTemp, "75l");
        const QRect inCells(cells->mapFrom(_chart.get(), r.topLeft()), r.size());
        const QImage plain = cells->grab(inCells).toImage();
        auto *save = _chart->findChild<QPushButton *>(QStringLiteral("saveButton"));
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(save, Qt::Key_Backtab);
        QCOMPARE(_chart->editor()->accessibleName(), "Tooth 75, lower");
        _chart->editor()->deselect();
        const QImage framed = cells->grab(inCells).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(velmora::test::focusPixels(plain, framed) >= 4 * (r.width() - 2));
        int inFocusColour = 0;
        for (int y = 0; y < framed.height(); ++y)
            for (int x = 0; x < framed.width(); ++x)
                inFocusColour += framed.pixel(x, y) == AppColors::focusOnLight().rgb();
        QVERIFY(inFocusColour >= 4 * (r.width() - 2));
        QVERIFY(velmora::test::contrastRatio(AppColors::focusOnLight(), Qt::white) >= 3.0);
        save->setFocus(Qt::TabFocusReason);
        QCOMPARE(cells->grab(inCells).toImage().convertToFormat(QImage::Format_RGB32),
                 plain.convertToFormat(QImage::Format_RGB32));
    }

    // A click opens the editor over the cell pressed, with the cursor where
    // the press was; a press on the tooth numbers opens nothing. A painted
    // cell and the editor standing over it look the same, pixel for pixel,
    // for narrow, wide, accented and non-Latin characters.
    void clickAndLook() {
        DentalChartState::Groups chart = filledChart("W");
        const QStringList values{"1", "i", "é", "✓", "M", "ж"};
        const QStringList keys{"35u", "34u", "33u", "32u", "31u", "41u"};
        for (int i = 0; i < values.size(); ++i)
            chart[size_t(ToothGroupId::LowerPerm)][0].setValue(keys[i], values[i]);
        setStored(DentalChartState::encode(chart));
        open();
        auto *cells = _chart->findChild<QWidget *>("cells_lowerPermTeeth");
        const auto inCellsOf = [&](const QString &key) {
            const QRect r = _chart->cellRect(ToothGroupId::LowerPerm, key);
            return QRect(cells->mapFrom(_chart.get(), r.topLeft()), r.size());
        };
        for (const QString &key : keys) {
            const QImage before = cells->grab(inCellsOf(key)).toImage();
            QVERIFY(_chart->editCell(ToothGroupId::LowerPerm, key));
            _chart->editor()->deselect();
            _chart->setFocus(); // no cursor
            QVERIFY2(cells->grab(inCellsOf(key)).toImage() == before, qPrintable(key));
        }
        const QRect inCells = inCellsOf("36u");
        const QImage painted = cells->grab(inCells).toImage();
        QTest::mouseClick(cells, Qt::LeftButton, {}, inCells.center() + QPoint(0, 2 * inCells.height() + 10));
        QVERIFY(!_chart->editor()->hasFocus());
        QTest::mouseClick(cells, Qt::LeftButton, {}, inCells.topLeft() + QPoint(3, 15));
        QLineEdit *e = _chart->editor();
        QVERIFY(e->hasFocus());
        QVERIFY(inCells.adjusted(1, 1, -1, -1).contains(QRect(e->mapTo(cells, QPoint()), e->size())));
        QCOMPARE(e->cursorPosition(), 0);
        QCOMPARE(e->text(), "W");
        _chart->setFocus(); // no cursor
        QCOMPARE(cells->grab(inCells).toImage(), painted);
        // The editor's own value, once typed over, is what the cell keeps.
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 2, e->height() / 2));
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, "Q");
        QVERIFY(_chart->editCell(ToothGroupId::LowerPerm, "37u"));
        QCOMPARE(cell("lowerPermTeeth", "36u"), "Q");
        _chart->setFocus();
        const QImage edited = cells->grab(inCells).toImage();
        QVERIFY(_chart->editCell(ToothGroupId::LowerPerm, "36u"));
        _chart->editor()->deselect();
        _chart->setFocus();
        QCOMPARE(cells->grab(inCells).toImage(), edited);
        QVERIFY(edited != painted);
    }
};

QTEST_MAIN(TestDentalChart)
#include "test_dental_chart.moc"
