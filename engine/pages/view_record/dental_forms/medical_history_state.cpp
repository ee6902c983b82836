/*
 * Holds one patient's medical history form while it is edited: answers and texts keyed by column,
 * whether a stored row was found and signed, and the loading and saving flags the screen reads
 * after changed(). A load reads the row and applies it only if its ticket still holds. save()
 * validates, then either inserts (with the pad's picture) or, once signed, updates, each inside a
 * transaction. When no row changed, it reads the row back to tell a repeated write from another
 * desk's signature or a deleted row. send() builds the document from the current values and hands
 * it to the mail program, and the coroutines re-check a QPointer to this object after awaiting.
 */
#include "engine/pages/view_record/dental_forms/medical_history_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mail_handoff.h"
#include "engine/infra/mysql_service.h"
#include "engine/logs/log.h"
#include "engine/model/email_address.h"
#include "engine/model/signature_text.h"
#include "engine/pages/view_record/dental_forms/medical_history_pdf.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"

#include <QPointer>

namespace velmora {

namespace {

using medical_history::Answer;
using medical_history::Kind;

const QString kFilledUp = QStringLiteral("Make sure all fields are filled up");
const QString kSignedElsewhere =
    QStringLiteral("This medical history was signed at another desk meanwhile; yours was not saved.");
const QString kGone = QStringLiteral("This medical history no longer exists; nothing was updated.");

QVariant answerParam(Answer a) {
    switch (a) {
    // Unanswered falls out of the switch to an invalid QVariant, so that column is bound as NULL.
    case Answer::Yes: return true;
    case Answer::No: return false;
    case Answer::Unanswered: break;
    }
    return QVariant();
}

// One write of the history as a unit of its own, so that a lost connection
// leaves no doubt. `unchanged` tells whether it changed no row (a first save:
// the row was there already).
QCoro::Task<void> historyWriteUnit(Transaction &tx, QString sql, Params params, bool insert,
                                   std::shared_ptr<bool> unchanged) {
    try {
        // Zero affected rows marks the write as unchanged. The flag is a shared pointer so the
        // caller can still read it once the transaction has finished.
        const QueryResult r = co_await tx.execute(sql, params);
        *unchanged = r.affectedRows == 0;
    } catch (const DbError &e) {
        // Only an insert tolerates a duplicate key, counted as "the row was already there". Every
        // other error, and any error during an update, is rethrown so the transaction fails.
        if (!insert || e.errorNumber() != kDuplicateKeyError)
            throw;
        *unchanged = true;
    }
}

} // namespace

MedicalHistoryState::MedicalHistoryState(Patient patient, QObject *parent, bool start)
    : QObject(parent), _patient(std::move(patient)) {
    // Every text column starts out empty, so text() and parameters() have a value for each before
    // any load. A false `start` builds the state without loading.
    for (const QString &c : medical_history::textColumns())
        _texts[c] = QString();
    if (start)
        startLoad();
}

void MedicalHistoryState::launch(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::forms(), this, [this](const QString &text) { emit message(text); });
}

QString MedicalHistoryState::loadStatement() {
    return QStringLiteral("SELECT * FROM %1 WHERE PatientID = :pxID;").arg(medical_history::kTable);
}

// --- the answer handlers -----------------------------------------------------------

void MedicalHistoryState::chooseYes(const QString &column) {
    // Each edit handler ignores input while the form is locked or busy, so a save in progress
    // sends exactly the values it validated.
    if (isLocked() || busy())
        return;
    _answers[column] = Answer::Yes;
    emit changed();
}

void MedicalHistoryState::chooseNo(const QString &column) {
    if (isLocked() || busy())
        return;
    _answers[column] = Answer::No;
    // A "No" empties every follow-up of that question, so a hidden input never keeps an old
    // answer. chooseYes leaves the texts alone.
    for (const medical_history::Entry &e : medical_history::answerTable())
        if (e.followUp && e.parentColumn == column)
            _texts[e.column] = QString();
    emit changed();
}

void MedicalHistoryState::tapCheck(const QString &column) {
    if (isLocked() || busy())
        return;
    // Unanswered counts as not Yes, so taps go Unanswered → Yes → No → Yes.
    _answers[column] = answer(column) == Answer::Yes ? Answer::No : Answer::Yes;
    emit changed();
}

void MedicalHistoryState::setText(const QString &column, const QString &text) {
    if (isLocked() || busy())
        return;
    // Typing emits no changed(); the value is only stored.
    _texts[column] = text;
}

// --- validation ----------------------------------------------------------------------

QString MedicalHistoryState::validationMessage(bool isUpdate) const {
    const auto empty = [this](const char *column) { return text(QLatin1String(column)).isEmpty(); };
    const auto unanswered = [this](const char *column) { return answer(QLatin1String(column)) == Answer::Unanswered; };
    // The rules are checked in order and the first one that fails gives the message, so a missing
    // physician and branch is reported before any unanswered question.
    if (empty("physBranch"))
        return QStringLiteral("No doctor name and/or branch");
    for (const char *c : {"goodHealth", "medTreatment", "illness", "hospitalized", "medication", "tobacco", "drugs"})
        if (unanswered(c))
            return kFilledUp;
    if (empty("bloodType") || empty("bloodPressure"))
        return kFilledUp;
    // The women's questions are required only when pxSex is exactly "Female".
    if (_patient.pxSex == QLatin1String("Female"))
        for (const char *c : {"pregnant", "nursing", "pills"})
            if (unanswered(c))
                return kFilledUp;
    // A follow-up is required only while its parent is Yes. isEmpty does not trim, so text made
    // only of spaces passes here.
    for (const medical_history::Entry &e : medical_history::answerTable())
        if (e.followUp && answer(e.parentColumn) == Answer::Yes && text(e.column).isEmpty())
            return kFilledUp;
    if (answer(QStringLiteral("alrgOthers")) == Answer::Yes && empty("alrgOthersText"))
        return QStringLiteral("'Other' allergy not specified");
    // An update of a signed history needs no signature, so validation ends here for it.
    if (isUpdate)
        return QString();
    if (!pad.isEmpty || pad.isEmpty())
        return QStringLiteral("Form is not signed");
    return QString();
}

bool MedicalHistoryState::validateForm(bool isUpdate) {
    const QString failed = validationMessage(isUpdate);
    if (!failed.isEmpty())
        emit message(failed);
    return failed.isEmpty();
}

QVariantMap MedicalHistoryState::parameters() const {
    QVariantMap p;
    // Holds pxID plus every answer and text column. The insert adds "image" on top of these.
    p.insert(QStringLiteral("pxID"), _patient.pxID);
    for (const QString &c : medical_history::answerColumns())
        p.insert(c, answerParam(answer(c)));
    for (const QString &c : medical_history::textColumns())
        p.insert(c, text(c));
    return p;
}

// --- load --------------------------------------------------------------------------

const QString MedicalHistoryState::kUnreadable =
    QStringLiteral("This patient's stored medical history cannot be read. Nothing was changed. Please contact "
                   "your administrator.");

namespace {
// The stored row is there but cannot be read (its signature is not a
// signature text): no retry helps; staff must be told it is not the network.
class UnreadableRow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace

QCoro::Task<MedicalHistoryState::Loaded> MedicalHistoryState::readRow() {
    const QueryResult result =
        co_await MySQLService::instance().execute(loadStatement(), {{QStringLiteral("pxID"), _patient.pxID}});
    Loaded out;
    // No row means `found` stays false and everything else keeps its default.
    if (result.isEmpty())
        co_return out;
    const QueryRow &row = result.first();
    out.found = true;
    // A NULL signature leaves the signature unset. One that is present but does not decode becomes
    // UnreadableRow, so the load reports it apart from network errors.
    if (const SqlText &signature = row.value(QStringLiteral("signature"))) {
        try {
            out.signature = decodeSignatureText(*signature);
        } catch (const std::exception &e) {
            throw UnreadableRow(std::string("the stored signature is not a signature text: ") + e.what());
        }
    }
    for (const QString &c : medical_history::textColumns())
        out.texts[c] = row.value(c).value_or(QString());
    for (const QString &c : medical_history::answerColumns()) {
        const SqlText &v = row.value(c);
        // "1" reads as Yes and "0" as No; NULL or any other text reads as Unanswered.
        out.answers[c] = !v                         ? Answer::Unanswered
                         : *v == QLatin1String("1") ? Answer::Yes
                         : *v == QLatin1String("0") ? Answer::No
                                                    : Answer::Unanswered;
    }
    co_return out;
}

void MedicalHistoryState::apply(const Loaded &row) {
    _rowFound = row.found;
    // With no row, the current values stay as they are and the form starts fresh.
    if (!row.found)
        return;
    // A signature is only ever set here, never cleared, and it marks the form as signed so the
    // next save becomes an update.
    if (row.signature) {
        storedSignature = row.signature;
        isSigned = true;
    }
    _texts = row.texts;
    _answers = row.answers;
}

QCoro::Task<void> MedicalHistoryState::getMedicalHistory() {
    const LoadGuard::Ticket ticket = _loads.begin();
    isLoading = true;
    emit changed();
    QString failure;
    bool unreadable = false;
    Loaded row;
    try {
        row = co_await readRow();
    } catch (const UnreadableRow &e) {
        failure = QString::fromUtf8(e.what());
        unreadable = true;
    } catch (const std::exception &e) { // a DbError's what() is its message
        failure = QString::fromUtf8(e.what());
    }
    // After the await, a ticket that no longer holds means this result is dropped and the flags
    // are left to whichever load is current.
    if (!ticket)
        co_return;
    isLoading = false;
    if (!failure.isEmpty()) {
        qCWarning(logs::forms, "the history of patient %d could not be loaded: %s", _patient.pxID, qPrintable(failure));
        loadFailed = true;
        // An unreadable row gets its own message, telling staff that no retry will help, while any
        // other failure gets the generic one.
        loadError = unreadable ? kUnreadable : messages::genericErrorShort();
        emit changed();
        emit message(loadError);
        co_return;
    }
    loadFailed = false;
    loadError.clear();
    apply(row);
    emit changed();
}

// --- save --------------------------------------------------------------------------

void MedicalHistoryState::save() {
    // Busy, failed-load and locked forms do not save. isSigned both relaxes validation (no pad
    // check) and chooses the update over the insert.
    if (busy() || loadFailed || isLocked())
        return;
    if (!validateForm(isSigned))
        return;
    launch(isSigned ? updateMedicalHistory() : insertMedicalHistory());
}

bool MedicalHistoryState::beginSave() {
    // Returns false while another save is running, so two launched saves cannot both write.
    if (_saving)
        return false;
    _saving = true;
    isLoading = true;
    emit changed();
    return true;
}

void MedicalHistoryState::finishSave(const QString &text, bool reload) {
    _saving = false;
    if (reload) {
        // After a reload is launched, isLoading stays true until that load clears it, so the
        // screen keeps showing it is busy.
        launch(getMedicalHistory()); // not awaited: the message shows while it runs
    } else {
        isLoading = false;
        emit changed();
    }
    emit message(text);
}

QCoro::Task<void> MedicalHistoryState::insertMedicalHistory() {
    if (!beginSave())
        co_return;
    // The state may be destroyed while a query is awaited; `self` turns null then, and the task
    // returns without touching members.
    QPointer<MedicalHistoryState> self(this);
    const int id = _patient.pxID;
    // A row found at load but unsigned is signed in place with signRowStatement; otherwise a new
    // row is inserted. Only the insert tolerates a duplicate key.
    const bool overUnsignedRow = _rowFound;
    enum class Outcome { Saved, SignedElsewhere, Failed, Unconfirmed } outcome = Outcome::Failed;
    QString failure;
    try {
        if (!pad.toPng)
            throw std::runtime_error("the signature pad is not available");
        const QByteArray png = pad.toPng();
        QVariantMap params = parameters();
        params.insert(QStringLiteral("image"), png);
        auto unchanged = std::make_shared<bool>(false);
        const QString sql = overUnsignedRow ? medical_history::signRowStatement() : medical_history::insertStatement();
        co_await MySQLService::instance().transaction(
            [sql, params, insert = !overUnsignedRow, unchanged](Transaction &tx) {
                return historyWriteUnit(tx, sql, params, insert, unchanged);
            });
        // The flag is copied out before `self` is checked.
        const bool check = *unchanged;
        if (!self)
            co_return;
        outcome = Outcome::Saved;
        if (check) {
            // The row was there already: either an earlier run of this very
            // statement reached the server, or another desk signed first.
            const Loaded now = co_await readRow();
            if (!now.found)
                throw DbError(QStringLiteral("the history row went away"));
            // A stored signature equal to the picture just sent means our own earlier write
            // landed; any other one means another desk signed first.
            if (now.signature != std::optional<QByteArray>(png))
                outcome = Outcome::SignedElsewhere;
        }
    } catch (const CommitOutcomeUnknown &e) {
        failure = QString::fromUtf8(e.what());
        outcome = Outcome::Unconfirmed;
    } catch (const std::exception &e) { // a DbError's what() is its message
        failure = QString::fromUtf8(e.what());
        outcome = Outcome::Failed;
    }
    if (!self)
        co_return;
    switch (outcome) {
    // Saved and SignedElsewhere both reload, so the screen shows what the server now holds.
    case Outcome::Saved: finishSave(QStringLiteral("Save successful!"), true); break;
    case Outcome::SignedElsewhere:
        qCWarning(logs::forms, "the history of patient %d was signed elsewhere first", id);
        finishSave(kSignedElsewhere, true);
        break;
    case Outcome::Failed:
        qCWarning(logs::forms, "the history of patient %d could not be saved: %s", id, qPrintable(failure));
        // A failed save does not reload, so the typed values stay for another try.
        finishSave(messages::genericErrorShort(), false);
        break;
    case Outcome::Unconfirmed:
        qCWarning(logs::forms, "the history of patient %d: the save was not confirmed: %s", id, qPrintable(failure));
        finishSave(messages::saveUnconfirmed(), true); // what the server holds is shown
        break;
    }
}

QCoro::Task<void> MedicalHistoryState::updateMedicalHistory() {
    if (!beginSave())
        co_return;
    QPointer<MedicalHistoryState> self(this);
    const int id = _patient.pxID;
    QString failure;
    bool gone = false;
    bool unconfirmed = false;
    try {
        auto unchanged = std::make_shared<bool>(false);
        co_await MySQLService::instance().transaction(
            [sql = medical_history::updateStatement(), params = parameters(), unchanged](Transaction &tx) {
                return historyWriteUnit(tx, sql, params, false, unchanged);
            });
        // `self` is checked before readRow, since readRow reads `_patient` from this object.
        if (*unchanged && self) {
            // Nothing changed: the values were the stored ones, or the row is gone.
            const Loaded now = co_await readRow();
            gone = !now.found;
        }
    } catch (const CommitOutcomeUnknown &e) {
        failure = QString::fromUtf8(e.what());
        unconfirmed = true;
    } catch (const std::exception &e) { // a DbError's what() is its message
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // A deleted row is reported first, then an unconfirmed commit, then any other failure; only
    // the deleted and failed cases skip the reload.
    if (gone) {
        qCWarning(logs::forms, "the history of patient %d is gone; nothing updated", id);
        finishSave(kGone, false);
    } else if (unconfirmed) {
        qCWarning(logs::forms, "the history of patient %d: the update was not confirmed: %s", id, qPrintable(failure));
        finishSave(messages::saveUnconfirmed(), true);
    } else if (!failure.isEmpty()) {
        qCWarning(logs::forms, "the history of patient %d could not be updated: %s", id, qPrintable(failure));
        finishSave(messages::genericErrorShort(), false);
    } else {
        finishSave(QStringLiteral("Update successful!"), true);
    }
}

// --- the document ----------------------------------------------------------------

void MedicalHistoryState::send() {
    // The address is checked before anything is built, so an invalid one costs no document.
    if (!isValidEmail(_patient.pxEmail)) {
        emit message(QStringLiteral("Patient's e-mail is invalid."));
        return;
    }
    launch(_generateAndSendPdf());
}

// Built from the values as they are now (an administrator's corrections not yet
// saved included), then handed to the mail program addressed to the patient.
QCoro::Task<void> MedicalHistoryState::_generateAndSendPdf() {
    QPointer<MedicalHistoryState> self(this);
    QString failure;
    try {
        // The document is built synchronously from this object before the first await. An unsigned
        // form fails here and lands in the std::exception branch.
        const QByteArray document = medical_history::buildDocument(*this);
        co_await mail::sendDocument(document, QStringLiteral("Medical History"), _patient.pxName, _patient.pxEmail);
    } catch (const mail::MailError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty())
        co_return;
    // The failure is logged even when the state is already gone; the message is emitted only while
    // it still exists.
    qCWarning(logs::forms, "Error: %s", qPrintable(failure));
    if (self)
        emit message(failure.contains(mail::kNoEmailClients)
                         ? QStringLiteral("Error. Please make sure email app is set up and logged in.")
                         : messages::genericError());
}

} // namespace velmora
