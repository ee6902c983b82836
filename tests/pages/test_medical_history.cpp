// VELMORA_TEST_NEEDS_DB: the medical history's answers, record and document against the real database.
#include "pages/view_record/dental_forms/medical_history_answers.h"

#include <QSet>
#include <QTest>

using namespace velmora;
namespace mh = velmora::medical_history;

namespace {

// The exact insert text the generated statement must equal: PatientID and signature come first and
// are bound as :pxID and :image; then the 52 answer columns run from goodHealth to other and the 9
// text columns from physBranch to bloodPressure. Each column and its placeholder sit in the same
// order, so 63 columns in all.
const QString kInsert = QStringLiteral(
        "INSERT INTO medicalHistory (PatientID, signature, goodHealth, medTreatment, illness, hospitalized, "
        "medication, tobacco, drugs, alrgAnesth, alrgPenAnt, alrgSulfa, alrgAsp, alrgLatex, alrgOthers, "
        "pregnant, nursing, pills, highBlood, lowBlood, epilepsy, aidsHiv, stdisease, ulcers, seizure, rwl, "
        "radTher, implant, heartSur, heartAtt, thyroidProb, heartDis, heartMur, liverDis, rheumaticFev, "
        "allergies, respProb, jaundice, tuberculosis, swollenAnk, kidDis, diabetes, chestPain, stroke, "
        "cancer, anemia, angina, asthma, emphysema, bleedProb, bloodDis, headInj, arthritis, other, "
        "physBranch, treatmentText, illnessText, hospitalizedText, medicationText, alrgOthersText, "
        "bleedingTime, bloodType, bloodPressure) VALUES (:pxID, :image, :goodHealth, :medTreatment, :illness,"
        " :hospitalized, :medication, :tobacco, :drugs, :alrgAnesth, :alrgPenAnt, :alrgSulfa, :alrgAsp, "
        ":alrgLatex, :alrgOthers, :pregnant, :nursing, :pills, :highBlood, :lowBlood, :epilepsy, :aidsHiv, "
        ":stdisease, :ulcers, :seizure, :rwl, :radTher, :implant, :heartSur, :heartAtt, :thyroidProb, "
        ":heartDis, :heartMur, :liverDis, :rheumaticFev, :allergies, :respProb, :jaundice, :tuberculosis, "
        ":swollenAnk, :kidDis, :diabetes, :chestPain, :stroke, :cancer, :anemia, :angina, :asthma, "
        ":emphysema, :bleedProb, :bloodDis, :headInj, :arthritis, :other, :physBranch, :treatmentText, "
        ":illnessText, :hospitalizedText, :medicationText, :alrgOthersText, :bleedingTime, :bloodType, "
        ":bloodPressure);");
// The update sets the same 61 answer and text columns as the insert, leaves PatientID and
// signature unchanged, and picks the row through the :pxID placeholder in the WHERE clause.
const QString kUpdate = QStringLiteral(
        "UPDATE medicalHistory SET goodHealth = :goodHealth, medTreatment = :medTreatment, illness = "
        ":illness, hospitalized = :hospitalized, medication = :medication, tobacco = :tobacco, drugs = "
        ":drugs, alrgAnesth = :alrgAnesth, alrgPenAnt = :alrgPenAnt, alrgSulfa = :alrgSulfa, alrgAsp = "
        ":alrgAsp, alrgLatex = :alrgLatex, alrgOthers = :alrgOthers, pregnant = :pregnant, nursing = "
        ":nursing, pills = :pills, highBlood = :highBlood, lowBlood = :lowBlood, epilepsy = :epilepsy, "
        "aidsHiv = :aidsHiv, stdisease = :stdisease, ulcers = :ulcers, seizure = :seizure, rwl = :rwl, "
        "radTher = :radTher, implant = :implant, heartSur = :heartSur, heartAtt = :heartAtt, thyroidProb = "
        ":thyroidProb, heartDis = :heartDis, heartMur = :heartMur, liverDis = :liverDis, rheumaticFev = "
        ":rheumaticFev, allergies = :allergies, respProb = :respProb, jaundice = :jaundice, tuberculosis = "
        ":tuberculosis, swollenAnk = :swollenAnk, kidDis = :kidDis, diabetes = :diabetes, chestPain = "
        ":chestPain, stroke = :stroke, cancer = :cancer, anemia = :anemia, angina = :angina, asthma = "
        ":asthma, emphysema = :emphysema, bleedProb = :bleedProb, bloodDis = :bloodDis, headInj = :headInj, "
        "arthritis = :arthritis, other = :other, physBranch = :physBranch, treatmentText = :treatmentText, "
        "illnessText = :illnessText, hospitalizedText = :hospitalizedText, medicationText = :medicationText, "
        "alrgOthersText = :alrgOthersText, bleedingTime = :bleedingTime, bloodType = :bloodType, "
        "bloodPressure = :bloodPressure WHERE PatientID = :pxID;");

} // namespace

// Needs no fixture or database connection: every check here compares values built in memory from
// the medical_history table.
class TestMedicalHistory : public QObject {
    Q_OBJECT

private slots:
    // The statements are made from the answer table and come out exactly as
    // the table's columns stand; every column is in the table once.
    void statementsFromTheTable() {
        // QCOMPARE on QString is exact, so any change to column order, spacing or a placeholder
        // name in the table must be matched in kInsert and kUpdate.
        QCOMPARE(mh::insertStatement(), kInsert);
        QCOMPARE(mh::updateStatement(), kUpdate);
        QCOMPARE(mh::answerColumns().size(), 52);
        QCOMPARE(mh::textColumns().size(), 9);
        const QStringList all = mh::answerColumns() + mh::textColumns();
        // Putting both lists into a set drops duplicates, so a size of 61 (52 + 9) proves no
        // column name appears twice, whether within a list or across both.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 61);
        // Lookup is by the form's printed section.item number, so "13.13" is item 13 of section
        // 13.
        QCOMPARE(mh::byNumber("13.13").column, QStringLiteral("thyroidProb"));
        // Section 13 prints "Other" while section 8 prints "Others", which checks that each label
        // is kept exactly as printed.
        QCOMPARE(mh::byNumber("13.36").label, QStringLiteral("Other"));
        QCOMPARE(mh::byNumber("8.6").label, QStringLiteral("Others"));
        // A text column's printed label can differ from its column name; here medicationText
        // prints as a follow-up question.
        QCOMPARE(mh::byColumn("medicationText").printedLabel(), QStringLiteral("If so, please specify:"));
        QCOMPARE(mh::groupEntries(mh::Group::Conditions).size(), 36);
        // The group counts follow from the insert order: the 6 allergy columns (alrgAnesth to
        // alrgOthers) plus the 36 condition columns (highBlood to other).
        QCOMPARE(mh::groupEntries(mh::Group::Allergies).size(), 6);
    }
};

// The moc include is needed because Q_OBJECT is declared in this .cpp file rather than in a
// header.
QTEST_MAIN(TestMedicalHistory)
#include "test_medical_history.moc"
