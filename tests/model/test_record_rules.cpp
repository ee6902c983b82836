// The record's pure rules: amounts and their rounding, quantities, the sale
// texts, the lens key, a patient row read into a record and the statements of
// the patient columns (no database).
#include "engine/infra/sql_render.h"
#include "engine/model/amounts.h"
#include "engine/model/lens_key.h"
#include "engine/model/sale_text.h"
#include "engine/pages/patient_record.h"

#include <QtTest>

using namespace velmora;

class TestRecordRules : public QObject {
    Q_OBJECT

private slots:
    // A subtotal is the charged amount less the paid one, each in exact cents:
    // no binary noise, and a tie rounds away from zero whatever the nearest
    // double of the text is.
    void rounding_data() {
        QTest::addColumn<QString>("charged");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<qint64>("subtotal"); // cents
        QTest::newRow("exact tie up") << "0.125"
                                      << "0" << qint64(13);
        QTest::newRow("exact tie down") << "0"
                                        << "0.125" << qint64(-13);
        QTest::newRow("a tie a double holds below") << "1.005"
                                                    << "0" << qint64(101);
        QTest::newRow("2.675, held below by a double") << "2.675"
                                                       << "0" << qint64(268);
        QTest::newRow("binary noise") << "0.3"
                                      << "0.1" << qint64(20);
        QTest::newRow("paid in full") << "100"
                                      << "100" << qint64(0);
        QTest::newRow("negative payment") << "0"
                                          << "-250" << qint64(25000);
        QTest::newRow("largest less largest negative") << "9999999999.99"
                                                       << "-9999999999.99" << 2 * kMaxCents;
    }
    void rounding() {
        QFETCH(QString, charged);
        QFETCH(QString, paid);
        QFETCH(qint64, subtotal);
        const Money difference = readAmount(charged)->value - readAmount(paid)->value;
        QCOMPARE(difference.cents(), subtotal);
    }

    // The one reading of every amount: the record's (a minus only, no blanks),
    // the stock prices' (either sign, blanks trimmed before) and the expenses'
    // (the field leaves no minus). Absent: no number; else its cents and
    // whether it keeps to the amount rule as written.
    void readAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AmountSign>("sign");
        QTest::addColumn<std::optional<qint64>>("cents");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("written"); // Money::text(), when read
        const auto minus = AmountSign::MinusOnly;
        const auto either = AmountSign::PlusOrMinus;
        const auto is = [](qint64 c) { return std::optional<qint64>(c); };
        const std::optional<qint64> none;
        QTest::newRow("plain") << "12" << minus << is(1200) << true << "12.00";
        QTest::newRow("two decimals") << "1500.25" << minus << is(150025) << true << "1500.25";
        QTest::newRow("trailing point") << "12." << minus << is(1200) << true << "12.00";
        QTest::newRow("leading point") << ".5" << minus << is(50) << true << "0.50";
        QTest::newRow("negative leading point") << "-.5" << minus << is(-50) << true << "-0.50";
        QTest::newRow("leading zeros") << "007.5" << either << is(750) << true << "7.50";
        QTest::newRow("negative") << "-5" << either << is(-500) << true << "-5.00";
        QTest::newRow("negative zero") << "-0" << either << is(0) << true << "0.00";
        QTest::newRow("plus for prices") << "+5" << either << is(500) << true << "5.00";
        QTest::newRow("plus elsewhere") << "+5" << minus << none << false << "";
        QTest::newRow("largest") << "9999999999.99" << minus << is(kMaxCents) << true << "9999999999.99";
        QTest::newRow("negative largest") << "-9999999999.99" << minus << is(-kMaxCents) << true << "-9999999999.99";
        QTest::newRow("eleven digits") << "10000000000" << minus << is(1'000'000'000'000) << false << "10000000000.00";
        QTest::newRow("zeros after the cents") << "12.500" << minus << is(1250) << false << "12.50";
        QTest::newRow("tie away from zero") << "-0.125" << minus << is(-13) << false << "-0.13";
        QTest::newRow("far beyond") << "12345678901234567890" << minus << is(kMaxCents + 1) << false
                                    << "10000000000.00";
        QTest::newRow("empty") << "" << either << none << false << "";
        QTest::newRow("lone point") << "." << either << none << false << "";
        QTest::newRow("lone minus") << "-" << either << none << false << "";
        QTest::newRow("minus and point") << "-." << either << none << false << "";
        QTest::newRow("two points") << "1.2.3" << either << none << false << "";
        QTest::newRow("double minus") << "--1" << either << none << false << "";
        QTest::newRow("blank before") << " 12" << either << none << false << "";
        QTest::newRow("blank after") << "12 " << minus << none << false << "";
        QTest::newRow("grouping") << "1,000" << either << none << false << "";
        QTest::newRow("exponent") << "1e3" << either << none << false << "";
        QTest::newRow("nan") << "nan" << either << none << false << "";
        QTest::newRow("inf") << "inf" << either << none << false << "";
        QTest::newRow("letters") << "12abc" << minus << none << false << "";
        QTest::newRow("arabic digit") << "\u0663" << minus << none << false << "";
    }
    void readAmounts() {
        QFETCH(QString, text);
        QFETCH(AmountSign, sign);
        QFETCH(std::optional<qint64>, cents);
        QFETCH(bool, fits);
        QFETCH(QString, written);
        const std::optional<AmountText> read = readAmount(text, sign);
        QCOMPARE(read.has_value(), cents.has_value());
        if (!read)
            return;
        QCOMPARE(read->value.cents(), *cents);
        QCOMPARE(read->fitsRule, fits);
        QCOMPARE(read->value.text(), written);
    }

    // Sums and differences stay exact where doubles drift: ten times 0.10 is
    // 1.00, and the writer keeps two decimals and the sign.
    void moneyArithmetic() {
        Money sum;
        for (int i = 0; i < 10; ++i)
            sum += Money::fromCents(10);
        QCOMPARE(sum, Money::fromCents(100));
        QCOMPARE((Money::fromCents(-5) * 3).text(), QStringLiteral("-0.15"));
        QCOMPARE((Money::fromCents(1) - Money::fromCents(100)).text(), QStringLiteral("-0.99"));
        QCOMPARE(Money::fromCents(kMaxCents * 2).text(), QStringLiteral("19999999999.98"));
        QVERIFY(Money::fromCents(-1) < Money());
    }

    // The filters keep the start of the text the pattern matches; the strict
    // reading refuses what is no plain decimal.
    void amountTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("filtered");
        QTest::addColumn<bool>("isNumber");
        QTest::newRow("pasted two points") << "12.5.3" << false << "12.5" << false;
        QTest::newRow("minus for staff") << "-5" << false << "" << true;
        QTest::newRow("minus for admin") << "-5" << true << "-5" << true;
        QTest::newRow("lone minus") << "-" << true << "-" << false;
        QTest::newRow("lone point") << "." << false << "." << false;
        QTest::newRow("letters") << "12abc" << false << "12" << false;
        QTest::newRow("nan") << "nan" << true << "" << false;
        QTest::newRow("inf") << "inf" << true << "" << false;
        QTest::newRow("exponent") << "1e3" << true << "1" << false;
        QTest::newRow("blank") << " 12" << false << "" << false;
        QTest::newRow("plus") << "+5" << true << "" << false;
        QTest::newRow("arabic digit") << "\u0663" << false << "" << false;
        QTest::newRow("trailing point") << "12." << false << "12." << true;
        QTest::newRow("leading point") << ".5" << false << ".5" << true;
        QTest::newRow("double minus") << "--1" << true << "-" << false;
    }
    void amountTexts() {
        QFETCH(QString, text);
        QFETCH(bool, isAdmin);
        QFETCH(QString, filtered);
        QFETCH(bool, isNumber);
        QCOMPARE(filterAmount(text, isAdmin), filtered);
        QCOMPARE(readAmount(text).has_value(), isNumber);
    }

    // Whole cents the way the amount columns round a typed text: exactly, a
    // tie going away from zero, whatever the nearest double says.
    void amountsInCents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("cents");
        QTest::newRow("tie up") << "1.005" << std::optional<qint64>(101);
        QTest::newRow("tie away from zero") << "-0.125" << std::optional<qint64>(-13);
        QTest::newRow("below the tie") << "2.67499" << std::optional<qint64>(267);
        QTest::newRow("leading point") << ".5" << std::optional<qint64>(50);
        QTest::newRow("trailing point") << "12." << std::optional<qint64>(1200);
        QTest::newRow("leading zeros") << "0009.99" << std::optional<qint64>(999);
        QTest::newRow("largest") << "9999999999.99" << std::optional<qint64>(kMaxCents);
        QTest::newRow("far beyond") << "12345678901234567890" << std::optional<qint64>(kMaxCents + 1);
        QTest::newRow("not an amount") << "1e3" << std::optional<qint64>();
    }
    void amountsInCents() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, cents);
        QCOMPARE(amountCents(text), cents);
    }

    // The one rule of every typed amount: ten digits before the point and two
    // after it at most; leading zeros do not count, every digit written after
    // the point does (what typing over a prefilled "3000.0" gives).
    void amountRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AmountCheck>("check");
        QTest::newRow("largest") << "9999999999.99" << AmountCheck::Fits;
        QTest::newRow("negative largest") << "-9999999999.99" << AmountCheck::Fits;
        QTest::newRow("leading zeros") << "00012.50" << AmountCheck::Fits;
        QTest::newRow("typed after a prefilled frame amount") << "3000.03000" << AmountCheck::BreaksRule;
        QTest::newRow("typed after a prefilled lens amount") << "900.0900" << AmountCheck::BreaksRule;
        QTest::newRow("zeros after the cents") << "12.500" << AmountCheck::BreaksRule;
        QTest::newRow("trailing point") << "12." << AmountCheck::Fits;
        QTest::newRow("eleven digits") << "99999999999" << AmountCheck::BreaksRule;
        QTest::newRow("three decimals") << "12.345" << AmountCheck::BreaksRule;
        QTest::newRow("tiny third decimal") << "0.001" << AmountCheck::BreaksRule;
        QTest::newRow("lone point") << "." << AmountCheck::NotANumber;
        QTest::newRow("empty") << "" << AmountCheck::NotANumber;
        QTest::newRow("two points") << "1.2.3" << AmountCheck::NotANumber;
    }
    void amountRule() {
        QFETCH(QString, text);
        QFETCH(AmountCheck, check);
        QCOMPARE(checkAmount(text), check);
    }

    // Only a sale writes its text; a typed procedure holding one anywhere is one.
    void saleTexts_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("sale");
        QTest::newRow("frame") << "Buy frame: 2 AB 104" << true;
        QTest::newRow("lens inside a text") << "Refit. Buy lens: 1, Grade: x Type: y" << true;
        QTest::newRow("other letter case") << "buy frame: 2 AB" << false;
        QTest::newRow("no colon") << "Buy frame 2 AB" << false;
        QTest::newRow("plain") << "Eye test" << false;
    }
    void saleTexts() {
        QFETCH(QString, procedure);
        QFETCH(bool, sale);
        QCOMPARE(isSaleText(procedure), sale);
    }

    void quantitiesAndTexts() {
        QCOMPARE(parseQuantity("02"), std::optional<int>(2));
        QCOMPARE(parseQuantity("2.5"), std::nullopt);
        QCOMPARE(parseQuantity("1e1"), std::nullopt);
        QCOMPARE(parseQuantity("99999999999"), std::nullopt);
        QCOMPARE(Money::fromCents(15000).text(Money::AtLeastOne), QStringLiteral("150.0"));
        QCOMPARE(Money::fromCents(250).text(Money::AtLeastOne), QStringLiteral("2.5"));
        QCOMPARE(Money::fromCents(10000000).text(Money::AtLeastOne), QStringLiteral("100000.0"));
        QCOMPARE(Money::fromCents(1999).text(Money::AtLeastOne), QStringLiteral("19.99"));
        QCOMPARE(Money::fromCents(-5).text(Money::AtLeastOne), QStringLiteral("-0.05"));
        const auto key = LensKey::make("Progressive", "Blue, Photochromic", "+1.00", "-0.25", "2.00");
        QVERIFY(key);
        QCOMPARE(lensSaleText(1, *key),
                 QStringLiteral(
                     "Buy lens: 1, Grade: +1.00 Dsph = -0.25 Dcyl Add 2.00 Type: Progressive Blue, Photochromic"));
        const auto parsed = parseLensSale(lensSaleText(3, *key));
        QVERIFY(parsed);
        QCOMPARE(parsed->quantity, 3);
        QCOMPARE(parsed->grade, key->grade);
        QCOMPARE(parsed->type, key->type);
        const auto frame = parseFrameSale(frameSaleText(2, " AB  104 "));
        QVERIFY(frame);
        QCOMPARE(frame->quantity, 2);
        QCOMPARE(frame->frameNumber, QStringLiteral(" AB  104 "));
        QVERIFY(!parseFrameSale("Buy frame: two AB"));
        QVERIFY(!parseFrameSale("Buy frame: 2"));
        QVERIFY(!parseLensSale("Buy lens: 2, Grade: x"));
    }

    void lensKeys() {
        QCOMPARE(LensKey::lensTypeOptions().size(), 4);
        QCOMPARE(LensKey::coatingOptions().size(), 6);
        QCOMPARE(LensKey::sphereOptions().size(), 42);
        QCOMPARE(LensKey::cylinderOptions().size(), 10);
        QCOMPARE(LensKey::addOptions().size(), 10);
        QCOMPARE(LensKey::sphereOptions().at(1), QStringLiteral("-0.00"));
        QCOMPARE(LensKey::sphereOptions().at(21), QStringLiteral("-5.00"));
        QCOMPARE(LensKey::sphereOptions().at(22), QStringLiteral("+0.25"));
        QCOMPARE(LensKey::sphereOptions().last(), QStringLiteral("+5.00"));
        QCOMPARE(LensKey::cylinderOptions().last(), QStringLiteral("-2.00"));
        QCOMPARE(LensKey::addOptions().at(1), QStringLiteral("1.00"));
        QCOMPARE(LensKey::addOptions().last(), QStringLiteral("3.00"));
        // Single vision ignores a chosen addition; the others need one.
        const auto single = LensKey::make("Single Vision", "Multicoated", "-1.25", "-0.50", "2.00");
        QVERIFY(single);
        QCOMPARE(single->type, QStringLiteral("Single Vision Multicoated"));
        QCOMPARE(single->grade, QStringLiteral("-1.25 Dsph = -0.50 Dcyl"));
        QVERIFY(!LensKey::make("Double Vision", "Blue", "-1.25", "-0.50", "Select"));
        QVERIFY(!LensKey::make("Select", "Blue", "-1.25", "-0.50", "1.00"));
        QVERIFY(!LensKey::make("Single Vision", "Blue", "-1.30", "-0.50", "1.00"));
    }

    // The statements built from the column description name each parameter
    // once and bind exactly the names they use, in both departments; a
    // column's value is a bound parameter or its literal, never its text.
    void patientStatementsBindWhatTheyName() {
        using namespace patient_columns;
        PatientRecord row;
        for (const PatientColumn &c : kAll) { // every field holds a value of its own
            if (c.text)
                row.*c.text = QStringLiteral("'%1'); DROP TABLE x; --").arg(c.name);
            if (c.number)
                row.*c.number = 4711;
        }
        auto check = [](const QString &sql, const Params &params) {
            const QStringList used = usedParameterNames(sql);
            QCOMPARE(QSet<QString>(used.begin(), used.end()).size(), used.size()); // each named once
            QStringList bound = params.keys();
            QStringList sorted = used;
            sorted.sort();
            bound.sort();
            QCOMPARE(sorted, bound);
            for (const QVariant &v : params)
                QVERIFY2(!sql.contains(v.toString()) || v.toString().isEmpty(), qPrintable(v.toString()));
        };
        for (const Department d : {Department::Dental, Department::Optical}) {
            check(insertStatement(d), insertParams(row, d));
            check(insertStatement(d, u", "), insertParams(row, d));
            check(duplicateCheck(d), duplicateParams(row));
            Params edit{{QStringLiteral("pxID"), 1}};
            for (const PatientColumn *c : edited()) {
                QVERIFY2(c->text, c->name.data()); // the edit writes texts
                edit.insert(QString(c->editParam), QString());
                edit.insert(oldParam(*c), QString());
            }
            check(editStatement(d), edit);
            // The insert names each of its columns once, with a value each.
            const QString sql = insertStatement(d);
            const QString columns = sql.section(u'(', 1, 1).section(u')', 0, 0);
            const QString values = sql.section(QStringLiteral("VALUES("), 1).chopped(1);
            QCOMPARE(columns.split(u',').size(), values.split(u',').size());
            QCOMPARE(columns.contains(QStringLiteral("ortho")), d == Department::Dental);
        }
        // A copy keeps the values the duplicate check compares; an insert
        // binds the record's own values, and the occupation as absent.
        const Params made = insertParams(row, Department::Dental);
        QCOMPARE(made.value(QStringLiteral("address")), QVariant(*row.address));
        QCOMPARE(made.value(QStringLiteral("age")), QVariant(4711));
        QVERIFY(made.contains(QStringLiteral("occupation")) && made.value(QStringLiteral("occupation")).isNull());
        QCOMPARE(duplicateParams(row).value(QStringLiteral("homeaddress")), QVariant(*row.address));
        QVERIFY(!duplicateParams(PatientRecord()).value(QStringLiteral("name")).isValid()); // absent stays NULL
    }

    // A patient row is read by column name whatever the letter case, a column
    // it lacks reads as absent, and reading a whole result finds the columns
    // of each result anew.
    void patientRows() {
        auto row = [](QStringList columns, std::vector<SqlText> values) {
            return QueryRow(std::make_shared<const QStringList>(std::move(columns)), std::move(values));
        };
        const std::vector<QueryRow> rows{
            row({"PATIENTID", "Name", "birthdate", "ortho", "age"}, {"12", "Ana Santos", std::nullopt, "O", "31"}),
            row({"name", "PatientID", "branch", "age"}, {"Ben Cruz", "x", "Branch 1/Branch 2", "n/a"})};
        const QList<PatientRecord> read = PatientRecord::fromRows(rows, Department::Dental);
        QCOMPARE(read.size(), 2);
        for (int i = 0; i < 2; ++i) { // the same as each row read alone
            const PatientRecord one = PatientRecord::fromRow(rows[size_t(i)], Department::Dental);
            QCOMPARE(read[i].patientID, one.patientID);
            QCOMPARE(read[i].name, one.name);
            QCOMPARE(read[i].branchText, one.branchText);
            QCOMPARE(read[i].age, one.age);
        }
        QCOMPARE(read[0].patientID, 12);
        QCOMPARE(read[0].name, SqlText(QStringLiteral("Ana Santos")));
        QCOMPARE(read[0].birthdate, SqlText());
        QCOMPARE(read[0].ortho, SqlText(QStringLiteral("O")));
        QCOMPARE(read[0].branchText, SqlText());
        QCOMPARE(read[0].age, std::optional<int>(31));
        QCOMPARE(read[1].patientID, 0); // not a number
        QCOMPARE(read[1].name, SqlText(QStringLiteral("Ben Cruz")));
        QCOMPARE(read[1].branchText, SqlText(QStringLiteral("Branch 1/Branch 2")));
        QCOMPARE(read[1].age, std::nullopt);
        QCOMPARE(PatientRecord::fromRows(rows, Department::Optical)[0].ortho, SqlText()); // dental only
    }
};

QTEST_MAIN(TestRecordRules)
#include "test_record_rules.moc"
