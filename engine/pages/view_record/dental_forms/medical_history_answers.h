#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The medical history's answer table: every question, label and input of the
// questionnaire with its column of `medicalHistory`. The screen, the
// statements and the document all read it from here.
namespace velmora::medical_history {

// The table of the answers, one row a dental patient.
inline const QString kTable = QStringLiteral("medicalHistory");

enum class Answer { Unanswered, Yes, No }; // stored as NULL, TRUE, FALSE

enum class Kind {
    YesNo,   // a question with the choices "Yes" and "No"
    Check,   // an entry of a list (allergies, conditions)
    Text,    // a one-line input
    Heading, // a line of text without an input
};

enum class Group {
    None,
    Allergies,  // item 8: three columns of two
    Women,      // item 10
    Conditions, // item 13: three columns of twelve
};

struct Entry {
    QString number; // "1", "8.1", "13.36"; "" for a line without a number
    QString label;  // as the screen shows it ("" for the allergy's own input)
    QString column; // its column; "" for a heading
    Kind kind;
    Group group = Group::None;
    // Text: a short input (150 wide, centred); otherwise it fills its row.
    bool shortInput = false;
    // Text: the yes/no question (or the check) this input belongs to.
    QString parentColumn{};
    // Text: shown only while the parent question is yes, and emptied by its "No".
    bool followUp = false;
    // The document's own label where it differs from the screen's.
    QString documentLabel{};

    QString printedLabel() const { return documentLabel.isEmpty() ? label : documentLabel; }
};

// Every entry, in the order of the screen from top to bottom. The inputs that
// belong to a question stand right after it.
const QList<Entry> &answerTable();

// The entry of a question number or a column; throws std::out_of_range for one
// that is not in the table.
const Entry &byNumber(const QString &number);
const Entry &byColumn(const QString &column);

// The 52 answer columns and the 9 text columns, in the order of the statements.
const QStringList &answerColumns();
const QStringList &textColumns();

// The entries of a group (allergies 8.1 to 8.6, women 10.1 to 10.3,
// conditions 13.1 to 13.36), in number order.
QList<Entry> groupEntries(Group group);

// The first save: the patient, the signature, then every answer and text.
QString insertStatement();
// An administrator's correction: every answer and text, never the patient or
// the signature.
QString updateStatement();
// The first save over a row that holds answers but no signature yet (written
// by other means): the signature and every answer and text, only while the
// row is still unsigned.
QString signRowStatement();

} // namespace velmora::medical_history
