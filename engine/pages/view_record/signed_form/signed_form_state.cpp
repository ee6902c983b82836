/*
 * Loads, validates, stores and sends one signed form for one patient. load() first asks the form's
 * optional applies hook, then reads the patient's row. It decodes the pictures, field texts and
 * date into locals before assigning any of them, and ends in finishLoad, which clears the busy
 * flags and emits changed. save() inserts the row in a transaction of its own and then starts
 * reload() without awaiting it, so a stored patient signature sets isSigned and locks the form.
 * send() builds the PDF from the loaded state and hands it to the mail program. Each coroutine
 * holds a QPointer to the state and stops after an await if the state was destroyed meanwhile;
 * failures reach the screen only through the message signal.
 */
#include "engine/pages/view_record/signed_form/signed_form_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mail_handoff.h"
#include "engine/infra/mysql_service.h"
#include "engine/logs/log.h"
#include "engine/model/email_address.h"
#include "engine/model/signature_text.h"
#include "engine/pages/view_record/signed_form/signed_form_pdf.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"

#include <QDate>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <cstdio>

namespace velmora {

using signed_form::MessageFont;

namespace {

// Shown by send() before any document is built; kNoMailApp is shown when the mail error names no
// e-mail clients.
const QString kInvalidEmail = QStringLiteral("Patient's e-mail is invalid.");
const QString kNoMailApp = QStringLiteral("Error. Please make sure email app is set up and logged in.");

// A stored signature as PNG bytes; anything that is not a picture fails the load.
QByteArray storedPicture(const QString &text, const char *which) {
    QByteArray bytes = decodeSignatureText(text);
    // The picture is decoded only as a check; the bytes returned are the ones decoded from the
    // text, not a re-encoded image.
    QImage picture;
    if (!picture.loadFromData(bytes) || picture.isNull())
        throw std::runtime_error(std::string("the stored ") + which + " signature is not a picture");
    return bytes;
}

// "yyyy-MM-dd" is that day at local midnight; a text with a time of day is taken too.
QDateTime storedDate(const QString &text) {
    const QString t = text.trimmed();
    QDateTime at;
    // Ten characters is exactly the length of "yyyy-MM-dd"; any other length is tried as a
    // space-separated date and time, then as ISO 8601.
    if (t.size() == 10) {
        const QDate day = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            at = QDateTime(day, QTime(0, 0));
    } else {
        at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid())
            at = QDateTime::fromString(t, Qt::ISODate);
    }
    if (!at.isValid())
        throw std::runtime_error("the stored date cannot be read: " + t.left(40).toStdString());
    return at;
}

// Sql and params are taken by value, so they live in the coroutine frame for as long as the
// transaction runs it.
QCoro::Task<void> insertUnit(Transaction &tx, QString sql, Params params) { co_await tx.execute(sql, params); }

} // namespace

// _texts reads _form.key, which works because _form is declared, and so initialised, before
// _texts.
SignedFormState::SignedFormState(signed_form::Description form, FormPatient patient, QObject *parent)
    : QObject(parent), _form(std::move(form)), _texts(signed_form::Texts::load(_form.key)),
      _patient(std::move(patient)) {
    // The handed age until a load; load() resets it the same way before afterLoad may replace it.
    pxAge = _patient.pxAge;
}

// Static: the path is set for the document builder as a whole, not for this state alone.
void SignedFormState::setDocumentFontPath(const QString &path) { signed_form::setDocumentFontPath(path); }

QString SignedFormState::filled(const QString &text, bool forPdf) const {
    QString out;
    out.reserve(text.size() + 32);
    // Only these five forms are placeholders; a field name is letters, digits and underscores, and
    // any other braced text is copied unchanged.
    static const QRegularExpression place(QStringLiteral("\\{(pxName|pxAge|signDate|bullet|field:([A-Za-z0-9_]+))\\}"));
    qsizetype at = 0;
    // One pass: a value that itself holds "{pxName}" is not filled in again.
    for (auto it = place.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies the text between the previous match and this one; for "A{pxAge}B" with pxAge 7
        // the parts are "A", "7" and then the tail "B", giving "A7B".
        out += text.mid(at, m.capturedStart() - at);
        const QString what = m.captured(1);
        if (what == QLatin1String("pxName"))
            out += _patient.pxName;
        else if (what == QLatin1String("pxAge"))
            out += QString::number(pxAge);
        else if (what == QLatin1String("signDate"))
            out += signed_form::formatSignDate(signDate);
        else if (what == QLatin1String("bullet"))
            out += forPdf ? QStringLiteral("•") : QStringLiteral("●");
        else
            out += fieldValue(m.captured(2));
        at = m.capturedEnd();
    }
    // The rest after the last placeholder, or the whole text when nothing matched.
    out += text.mid(at);
    return out;
}

QCoro::Task<void> SignedFormState::load() {
    QPointer<SignedFormState> self(this);
    // The first load starts with isLoading already true, so changed is emitted here only for later
    // reloads.
    if (!isLoading) {
        isLoading = true;
        emit changed();
    }
    bool failed = false;
    QueryResult result;
    if (_form.applies) {
        bool applying = false;
        try {
            applying = co_await _form.applies(*this);
        } catch (const std::exception &e) {
            qCWarning(logs::forms, "%s: whether the form applies could not be read: %s", qPrintable(_form.table),
                      e.what());
            failed = true;
        }
        if (!self)
            co_return;
        // A failing hook is treated as "does not apply" as well, but finishLoad(true) also shows
        // the generic error.
        if (failed || !applying) {
            // Nothing of the form is shown or offered: not even its date.
            applies = false;
            finishLoad(failed);
            co_return;
        }
        // Set again because an earlier load may have set it to false.
        applies = true;
    }
    try {
        result = co_await MySQLService::instance().execute(signed_form::selectStatement(_form),
                                                           {{QStringLiteral("pxID"), _patient.pxID}});
    } catch (const std::exception &e) {
        qCWarning(logs::forms, "%s: the form could not be loaded: %s", qPrintable(_form.table), e.what());
        failed = true;
    }
    if (!self)
        co_return; // closed meanwhile: the result is dropped
    if (!failed) {
        // Everything is read first and taken over only when all of it could be read.
        try {
            std::optional<QByteArray> patientPicture, dentistPicture;
            // Starts from the current texts, so a keepOnNull field whose stored value is NULL
            // keeps what was typed.
            QHash<QString, QString> fields = _fields;
            // Used when there is no row or the row holds no date.
            QDateTime date = QDateTime::currentDateTime();
            // No stored row means an unsigned form; both pictures then become empty.
            if (!result.isEmpty()) {
                const QueryRow &row = result.first();
                if (const SqlText &s = row.value(QStringLiteral("pxSignature")))
                    patientPicture = storedPicture(*s, "patient");
                if (_form.twoSignatures) {
                    if (const SqlText &s = row.value(QStringLiteral("dentistSignature")))
                        dentistPicture = storedPicture(*s, "dentist");
                }
                for (const signed_form::Field &field : _form.fields) {
                    const SqlText &value = row.value(field.column);
                    // A NULL value overwrites the text with an empty string unless the field has
                    // keepOnNull, in which case it is skipped.
                    if (value || !field.keepOnNull)
                        fields.insert(field.column, value.value_or(QString()));
                }
                if (const SqlText &d = row.value(QStringLiteral("signDate")))
                    date = storedDate(*d);
            }
            // Reset on each load so that an age set by an earlier hook run does not linger when
            // this row supplies none.
            pxAge = _patient.pxAge; // a form's hook may take a stored one
            patientSignature = patientPicture;
            dentistSignature = dentistPicture;
            _fields = fields;
            signDate = date;
            // A load only ever sets isSigned, never clears it, so once a patient signature has
            // been seen the form stays locked.
            if (patientPicture)
                isSigned = true;
            // The hook runs after the values are assigned and inside the try, so if it throws the
            // load is marked failed while those values stay.
            if (_form.afterLoad && !result.isEmpty())
                _form.afterLoad(*this, result.first());
        } catch (const std::exception &e) {
            qCWarning(logs::forms, "%s: the form could not be read: %s", qPrintable(_form.table), e.what());
            failed = true;
        }
    }
    // Still invalid only when the first load failed before any date was taken over.
    if (!signDate.isValid())
        signDate = QDateTime::currentDateTime(); // the date cell always has a date
    finishLoad(failed);
}

void SignedFormState::finishLoad(bool failed) {
    loadFailed = failed;
    isLoading = false;
    // Clearing _saving here ends a save once its reload finishes.
    _saving = false;
    emit changed();
    if (failed)
        fail(messages::genericErrorShort(), MessageFont::Montserrat);
}

void SignedFormState::reload() {
    // The load runs without being awaited; anything it reports through the callback is shown as a
    // message.
    runDetached(load(), logs::forms(), this, [this](const QString &text) { fail(text, MessageFont::Montserrat); });
}

std::optional<QString> SignedFormState::validate(bool patientPadEmpty, bool dentistPadEmpty) const {
    // Deferred in a lambda so fieldsFirst can decide whether the pads are checked before or after
    // the fields.
    auto pads = [&]() -> std::optional<QString> {
        if (_form.twoSignatures) {
            // A stored dentist signature (a row signed by the dentist alone) is given.
            if (patientPadEmpty || (dentistPadEmpty && !dentistSignature))
                return _form.messages.padsEmpty;
        } else if (patientPadEmpty) {
            return _form.messages.patientPadEmpty;
        }
        return std::nullopt;
    };
    if (!_form.fieldsFirst) {
        if (auto problem = pads())
            return problem;
    }
    for (const signed_form::Field &field : _form.fields) {
        const QString value = fieldValue(field.column);
        if (!field.emptyMessage.isEmpty() && value.isEmpty()) // blanks are not empty
            return field.emptyMessage;
        // A field's own check returns its message, or nothing when the value passes.
        if (field.check) {
            if (auto problem = field.check(value))
                return problem;
        }
    }
    if (_form.fieldsFirst)
        return pads();
    return std::nullopt;
}

QString SignedFormState::saveFailureText(const DbError &error) const {
    const QString &text = error.message();
    // For "Data too long for column 'remarks'", column becomes "remarks"; a signature column gets
    // its own text and any other column is named by its field's label.
    static const QRegularExpression tooLong(QStringLiteral("Data too long for column '([^']*)'"));
    const auto m = tooLong.match(text);
    if (m.hasMatch()) {
        const QString column = m.captured(1);
        if (column.compare(QLatin1String("pxSignature"), Qt::CaseInsensitive) == 0 ||
            column.compare(QLatin1String("dentistSignature"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Signature is too large. Please sign in a smaller scale.");
        QString label = column;
        // There is no break, so the last field with a matching column supplies the label; an
        // unknown column is named as it stands.
        for (const signed_form::Field &field : _form.fields)
            if (field.column.compare(column, Qt::CaseInsensitive) == 0)
                label = field.label;
        return QStringLiteral("The text of \"%1\" is too long.").arg(label);
    }
    if (error.errorNumber() == kDuplicateKeyError)
        return QStringLiteral("This form has already been signed for this patient.");
    // The connector's and server's own words go to the log only.
    return messages::genericErrorShort();
}

QCoro::Task<void> SignedFormState::save(QByteArray patientPicture, std::optional<QByteArray> dentistPicture) {
    if (!canSave())
        co_return;
    QPointer<SignedFormState> self(this);
    // _saving keeps canSave() false until the reload's finishLoad clears it, even after isLoading
    // changes.
    _saving = true;
    isLoading = true;
    emit changed();

    // The stored date is today's, not the signDate shown while loading.
    Params params{{QStringLiteral("pxID"), _patient.pxID},
                  {_form.patientParam, patientPicture}, // rendered as its signature text
                  {QStringLiteral("signDate"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))}};
    if (_form.twoSignatures)
        params.insert(_form.dentistParam, dentistPicture.value_or(QByteArray()));
    for (const signed_form::Field &field : _form.fields)
        params.insert(field.param, fieldValue(field.column));
    // The hook may add or replace parameters after the fields are in.
    if (_form.extraParams)
        _form.extraParams(*this, params);

    std::optional<QString> failure;
    bool reloadAfter = false; // the row may be stored after all, or was signed elsewhere
    try {
        // A unit of its own, so that a lost connection leaves no doubt.
        co_await MySQLService::instance().transaction([sql = signed_form::insertStatement(_form), params](
                                                          Transaction &tx) { return insertUnit(tx, sql, params); });
    } catch (const CommitOutcomeUnknown &e) {
        qCWarning(logs::forms, "%s: the save was not confirmed: %s", qPrintable(_form.table), e.what());
        // The commit may have landed, so a reload shows whichever state the database holds.
        reloadAfter = true;
        failure = messages::saveUnconfirmed();
    } catch (const DbError &e) {
        qCWarning(logs::forms, "%s: the form could not be saved: %s", qPrintable(_form.table), qPrintable(e.message()));
        // A duplicate key means a row already exists; reloading shows it and locks the form.
        reloadAfter = e.errorNumber() == kDuplicateKeyError;
        failure = saveFailureText(e);
    } catch (const std::exception &e) {
        qCWarning(logs::forms, "%s: the form could not be saved: %s", qPrintable(_form.table), e.what());
        failure = messages::genericErrorShort();
    }
    if (!self)
        co_return; // closed meanwhile: a stored row stays stored, nothing is shown
    if (failure) {
        _saving = false;
        isLoading = false;
        emit changed();
        // A form's own failure text replaces the computed one, which then reaches only the log.
        if (_form.messages.saveFailure)
            fail(*_form.messages.saveFailure, _form.messages.saveFailureFont);
        else
            fail(*failure, MessageFont::Default);
        if (reloadAfter)
            reload(); // a stored row is shown and locks the form
        co_return;
    }
    reload(); // not awaited: the message shows while the reload runs
    // Emitted right after the reload starts, before it finishes.
    emit message(_form.messages.saveSuccess, _form.messages.saveSuccessFont);
}

QByteArray SignedFormState::buildPdf() const { return signed_form::buildDocument(*this); }

QCoro::Task<void> SignedFormState::send() {
    // Checked before the _sending guard, so an invalid address is reported even while a send runs.
    if (!isValidEmail(_patient.pxEmail)) {
        fail(kInvalidEmail, _form.messages.invalidEmailFont);
        co_return;
    }
    if (_sending || !canSend())
        co_return;
    QPointer<SignedFormState> self(this);
    _sending = true;
    emit sendingChanged(true);
    QString error;
    try {
        // Built before the await, so a PdfError is thrown before the mail program is involved.
        const QByteArray document = buildPdf();
        co_await mail::sendDocument(document, _texts.fileTitle, _patient.pxName, _patient.pxEmail);
    } catch (const pdf::PdfError &e) {
        error = e.message();
    } catch (const mail::MailError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        // The error also goes to standard output, flushed at once, whether or not the state still
        // exists.
        std::printf("Error: %s\n", qPrintable(error));
        std::fflush(stdout);
    }
    if (!self)
        co_return;
    _sending = false;
    emit sendingChanged(false);
    // Only an error naming no e-mail clients gets its own text; every other failure shows the
    // generic error.
    if (!error.isEmpty())
        fail(error.contains(mail::kNoEmailClients) ? kNoMailApp : messages::genericError(), MessageFont::Montserrat);
}

} // namespace velmora
