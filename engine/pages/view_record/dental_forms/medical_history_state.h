#pragma once

#include "engine/pages/view_record/dental_forms/medical_history_answers.h"
#include "engine/utils/load_guard.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace velmora {

// What the medical history needs of its signature pad: whether it holds a
// stroke, and its picture as PNG bytes at a pixel ratio of 1.
struct SignaturePadHandle {
    std::function<bool()> isEmpty;
    std::function<QByteArray()> toPng;
};

// One dental patient's medical history: the answers, texts and signature, their
// load, the lock once signed, the validation, the first save with the
// signature and an administrator's corrections.
class MedicalHistoryState : public QObject {
    Q_OBJECT
public:
    using Answer = medical_history::Answer;

    struct Patient {
        int pxID = 0;
        QString pxName;
        QString pxSex;
        QString pxEmail; // "null" when the column is NULL
        bool isAdmin = false;
    };

    // `start` runs the load at once (not awaited).
    explicit MedicalHistoryState(Patient patient, QObject *parent = nullptr, bool start = true);

    const Patient &patient() const { return _patient; }

    bool isLoading = true;
    bool isSigned = false; // never cleared while the screen is open
    // The history could not be loaded: nothing is shown and nothing can be saved.
    bool loadFailed = false;
    // What the screen says of a failed load: the stored row itself cannot be
    // read (kUnreadable), or the generic text (a statement failed).
    QString loadError;
    static const QString kUnreadable;
    std::optional<QByteArray> storedSignature;
    SignaturePadHandle pad;

    Answer answer(const QString &column) const { return _answers.value(column, Answer::Unanswered); }
    QString text(const QString &column) const { return _texts.value(column); }
    // A signed history is read-only for everyone but administrators.
    bool isLocked() const { return isSigned && !_patient.isAdmin; }

    // The answer handlers; each does nothing while the history is locked or
    // being loaded or saved. "No" on a question with a follow-up empties it.
    void chooseYes(const QString &column);
    void chooseNo(const QString &column);
    // Unanswered -> yes -> no -> yes ...
    void tapCheck(const QString &column);
    void setText(const QString &column, const QString &text);
    // Sets values without the lock, for loading and for tests.
    void setAnswer(const QString &column, Answer answer) { _answers[column] = answer; }
    void setTextValue(const QString &column, const QString &text) { _texts[column] = text; }

    // The message of the first failed check, or "" when the history may be saved.
    QString validationMessage(bool isUpdate) const;
    // Shows the message of the first failed check; true when valid.
    bool validateForm(bool isUpdate);

    // The save button: validates, then starts the first save or the
    // correction (not awaited). A press while a load or a save runs does nothing.
    void save();

    // The send button: checks the patient's address, then builds the document
    // and hands it to the mail program (not awaited).
    void send();
    QCoro::Task<void> _generateAndSendPdf();

    QCoro::Task<void> getMedicalHistory();
    // Starts the load (not awaited).
    void startLoad() { launch(getMedicalHistory()); }
    QCoro::Task<void> insertMedicalHistory();
    QCoro::Task<void> updateMedicalHistory();

    // The parameters of the statements: every answer (absent for unanswered)
    // and every text under its column's name, and the patient.
    QVariantMap parameters() const;

    static QString loadStatement();

signals:
    void changed();                    // rebuild
    void message(const QString &text); // for the message bar

private:
    struct Loaded {
        bool found = false;
        std::optional<QByteArray> signature;
        QHash<QString, Answer> answers;
        QHash<QString, QString> texts;
    };
    // The patient's row, read and decoded; throws on a failed statement or a
    // signature that is not a signature text.
    QCoro::Task<Loaded> readRow();
    void apply(const Loaded &row);
    // Marks a save as running; false while one runs already.
    bool beginSave();
    void finishSave(const QString &text, bool reload);
    // Starts a coroutine nobody awaits; a failure it lets out shows the generic message.
    void launch(QCoro::Task<void> task);
    bool busy() const { return isLoading || _saving; }

    Patient _patient;
    QHash<QString, Answer> _answers;
    QHash<QString, QString> _texts;
    bool _rowFound = false; // a row exists (signed or not)
    bool _saving = false;
    LoadGuard _loads{this};
};

} // namespace velmora
