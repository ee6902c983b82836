/*
 * Lays out the medical history questionnaire as one ordered table of entries and derives from it
 * what the form and its SQL need. makeTable runs once, on the first call to answerTable, and every
 * lookup, column list and group filter reads that same table, so its order decides question order,
 * column order and parameter order. Yes/no and check entries give the answer columns and text
 * entries the text columns; headings have no column. The three statements bind each column under a
 * parameter of the same name, next to :pxID and :image.
 */
#include "engine/pages/view_record/dental_forms/medical_history_answers.h"

#include <stdexcept>

namespace velmora::medical_history {

namespace {

// A numbered question answered yes or no; in the table only the women's questions pass a group,
// the rest take None.
Entry yesNo(const QString &number, const QString &label, const QString &column, Group group = Group::None) {
    return Entry{number, label, column, Kind::YesNo, group};
}
// An unnumbered text answer tied to the yes/no question in parent; documentLabel stays empty
// unless given, as only the medication follow-up does.
Entry followUp(const QString &label, const QString &column, const QString &parent,
               const QString &documentLabel = QString()) {
    Entry e{QString(), label, column, Kind::Text};
    e.parentColumn = parent;
    e.followUp = true;
    e.documentLabel = documentLabel;
    return e;
}
// A numbered checkbox; every caller passes Allergies or Conditions.
Entry check(const QString &number, const QString &label, const QString &column, Group group) {
    return Entry{number, label, column, Kind::Check, group};
}
// A numbered caption with no column, so it enters neither column list nor any statement.
Entry heading(const QString &number, const QString &label) { return Entry{number, label, QString(), Kind::Heading}; }
// A numbered free-text answer; for example bleeding time is short, with the document label "9.
// Bleeding Time: ".
Entry text(const QString &number, const QString &label, const QString &column, bool shortInput,
           const QString &documentLabel) {
    Entry e{number, label, column, Kind::Text};
    e.shortInput = shortInput;
    e.documentLabel = documentLabel;
    return e;
}

QList<Entry> makeTable() {
    QList<Entry> t;
    // The physician line has no number, so byNumber never finds it; byColumn finds it as
    // physBranch.
    t << text(QString(), QStringLiteral("Name of Physician & Branch: Dr. "), QStringLiteral("physBranch"), false,
              QString());
    t << yesNo("1", QStringLiteral("1. Are you in good health?"), QStringLiteral("goodHealth"));
    t << yesNo("2", QStringLiteral("2. Are you under medical treatment now?"), QStringLiteral("medTreatment"));
    t << followUp(QStringLiteral("If so, what is the condition being treated?"), QStringLiteral("treatmentText"),
                  QStringLiteral("medTreatment"));
    t << yesNo("3", QStringLiteral("3. Have you ever had serious illness or surgical operation?"),
               QStringLiteral("illness"));
    t << followUp(QStringLiteral("If so, what illness or operation?"), QStringLiteral("illnessText"),
                  QStringLiteral("illness"));
    t << yesNo("4", QStringLiteral("4. Have you ever been hospitalized?"), QStringLiteral("hospitalized"));
    t << followUp(QStringLiteral("If so, when and why?"), QStringLiteral("hospitalizedText"),
                  QStringLiteral("hospitalized"));
    t << yesNo("5", QStringLiteral("5. Are you taking any prescription/non-prescription medication?"),
               QStringLiteral("medication"));
    t << followUp(QStringLiteral("If so, please specify"), QStringLiteral("medicationText"),
                  QStringLiteral("medication"), QStringLiteral("If so, please specify:"));
    t << yesNo("6", QStringLiteral("6. Do you use tobacco products?"), QStringLiteral("tobacco"));
    t << yesNo("7", QStringLiteral("7. Do you use alcohol, cocaine, or other dangerous drugs?"),
               QStringLiteral("drugs"));
    t << heading("8", QStringLiteral("8. Are you allergic to any of the following:"));
    t << check("8.1", QStringLiteral("Local Anesthetic (ex. Lidocaine)"), QStringLiteral("alrgAnesth"),
               Group::Allergies);
    t << check("8.2", QStringLiteral("Penicillin, Antibiotics"), QStringLiteral("alrgPenAnt"), Group::Allergies);
    t << check("8.3", QStringLiteral("Sulfa Drugs"), QStringLiteral("alrgSulfa"), Group::Allergies);
    t << check("8.4", QStringLiteral("Aspirin"), QStringLiteral("alrgAsp"), Group::Allergies);
    t << check("8.5", QStringLiteral("Latex"), QStringLiteral("alrgLatex"), Group::Allergies);
    t << check("8.6", QStringLiteral("Others"), QStringLiteral("alrgOthers"), Group::Allergies);
    {
        // Built by hand: a short text with no number and no label, tied to the Others checkbox and
        // placed in the Allergies group; groupEntries leaves it out because it is text.
        Entry other{QString(), QString(), QStringLiteral("alrgOthersText"), Kind::Text, Group::Allergies};
        other.shortInput = true;
        other.parentColumn = QStringLiteral("alrgOthers");
        t << other;
    }
    t << text("9", QStringLiteral("9. Bleeding Time"), QStringLiteral("bleedingTime"), true,
              QStringLiteral("9. Bleeding Time: "));
    t << heading("10", QStringLiteral("10. For women only:"));
    t << yesNo("10.1", QStringLiteral("Are you pregnant?"), QStringLiteral("pregnant"), Group::Women);
    t << yesNo("10.2", QStringLiteral("Are you nursing?"), QStringLiteral("nursing"), Group::Women);
    t << yesNo("10.3", QStringLiteral("Are you taking birth control pills?"), QStringLiteral("pills"), Group::Women);
    t << text("11", QStringLiteral("11. Blood Type"), QStringLiteral("bloodType"), true,
              QStringLiteral("11. Blood Type: "));
    t << text("12", QStringLiteral("12. Blood Pressure"), QStringLiteral("bloodPressure"), true,
              QStringLiteral("12. Blood Pressure: "));
    t << heading("13", QStringLiteral("13. Do you have or have you had any of the following? Check which apply"));
    // Numbered down the first screen column, then the second, then the third.
    const QList<QPair<QString, QString>> conditions{
        {"High Blood Pressure", "highBlood"},
        {"Low Blood Pressure", "lowBlood"},
        {"Epilepsy / Convulsions", "epilepsy"},
        {"AIDS or HIV Infection", "aidsHiv"},
        {"Sexually Transmitted Disease", "stdisease"},
        {"Stomach Troubles / Ulcers", "ulcers"},
        {"Fainting Seizure", "seizure"},
        {"Rapid Weight Loss", "rwl"},
        {"Radiation Therapy", "radTher"},
        {"Joint Replacement / Implant", "implant"},
        {"Heart Surgery", "heartSur"},
        {"Heart Attack", "heartAtt"},
        {"Thyroid Problem", "thyroidProb"},
        {"Heart Disease", "heartDis"},
        {"Heart Murmur", "heartMur"},
        {"Hepatitis / Liver Disease", "liverDis"},
        {"Rheumatic Fever", "rheumaticFev"},
        {"Hay Fever / Allergies", "allergies"},
        {"Respiratory Problems", "respProb"},
        {"Hepatitis / Jaundice", "jaundice"},
        {"Tuberculosis", "tuberculosis"},
        {"Swollen Ankles", "swollenAnk"},
        {"Kidney Disease", "kidDis"},
        {"Diabetes", "diabetes"},
        {"Chest Pain", "chestPain"},
        {"Stroke", "stroke"},
        {"Cancer / Tumors", "cancer"},
        {"Anemia", "anemia"},
        {"Angina", "angina"},
        {"Asthma", "asthma"},
        {"Emphysema", "emphysema"},
        {"Bleeding Problems", "bleedProb"},
        {"Blood Diseases", "bloodDis"},
        {"Head Injuries", "headInj"},
        {"Arthritis / Rheumatism", "arthritis"},
        {"Other", "other"},
    };
    // Numbers follow the list order: i = 0 gives 13.1 for High Blood Pressure and the last, Other,
    // gets 13.36.
    for (int i = 0; i < conditions.size(); ++i)
        t << check(QStringLiteral("13.%1").arg(i + 1), conditions[i].first, conditions[i].second, Group::Conditions);
    return t;
}

QString joined(const QStringList &parts) { return parts.join(QStringLiteral(", ")); }

// Pairs each column with a parameter of the same name: {goodHealth, drugs} gives "goodHealth =
// :goodHealth, drugs = :drugs".
QString setList(const QStringList &columns) {
    QStringList sets;
    for (const QString &c : columns)
        sets << c + QStringLiteral(" = :") + c;
    return joined(sets);
}

} // namespace

// Built on the first call; every later call returns the same list.
const QList<Entry> &answerTable() {
    static const QList<Entry> table = makeTable();
    return table;
}

// Returns the first entry whose number matches. An empty number matches nothing, so unnumbered
// entries (follow-ups, the physician line, the others text) are found only by column. An unknown
// number throws std::out_of_range.
const Entry &byNumber(const QString &number) {
    for (const Entry &e : answerTable())
        if (!number.isEmpty() && e.number == number)
            return e;
    throw std::out_of_range("no question " + number.toStdString());
}

// Works like byNumber but by column; headings have no column, so they are found only by number.
const Entry &byColumn(const QString &column) {
    for (const Entry &e : answerTable())
        if (!column.isEmpty() && e.column == column)
            return e;
    throw std::out_of_range("no column " + column.toStdString());
}

// The yes/no and check columns in table order, computed once; the statements list them before the
// text columns.
const QStringList &answerColumns() {
    static const QStringList columns = [] {
        QStringList out;
        for (const Entry &e : answerTable())
            if (e.kind == Kind::YesNo || e.kind == Kind::Check)
                out << e.column;
        return out;
    }();
    return columns;
}

// The text columns in table order, follow-ups and alrgOthersText included, computed once.
const QStringList &textColumns() {
    static const QStringList columns = [] {
        QStringList out;
        for (const Entry &e : answerTable())
            if (e.kind == Kind::Text)
                out << e.column;
        return out;
    }();
    return columns;
}

// Returns a new list of the group's yes/no, check and heading entries in table order, with text
// entries left out; for example, Allergies yields its six checkboxes without alrgOthersText.
QList<Entry> groupEntries(Group group) {
    QList<Entry> out;
    for (const Entry &e : answerTable())
        if (e.group == group && e.kind != Kind::Text)
            out << e;
    return out;
}

// Columns and values come from the same answerColumns() + textColumns() sequence, so after
// PatientID/:pxID and signature/:image the nth column lines up with the nth parameter.
QString insertStatement() {
    const QStringList columns =
        QStringList{QStringLiteral("PatientID"), QStringLiteral("signature")} + answerColumns() + textColumns();
    QStringList values{QStringLiteral(":pxID"), QStringLiteral(":image")};
    for (const QString &c : answerColumns() + textColumns())
        values << QStringLiteral(":") + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(kTable, joined(columns), joined(values));
}

// Rewrites every answer and text column of the patient's rows and leaves the signature as it is.
QString updateStatement() {
    return QStringLiteral("UPDATE %1 SET %2 WHERE PatientID = :pxID;")
        .arg(kTable, setList(answerColumns() + textColumns()));
}

// Writes the answers together with the signature only where the row has no signature yet; a row
// that is already signed matches nothing and is left unchanged.
QString signRowStatement() {
    return QStringLiteral("UPDATE %1 SET signature = :image, %2 WHERE PatientID = :pxID"
                          " AND signature IS NULL;")
        .arg(kTable, setList(answerColumns() + textColumns()));
}

} // namespace velmora::medical_history
