#pragma once

#include "engine/pages/view_record/record_forms.h"
#include "engine/pages/view_record/signed_form/signed_form.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

class QueryRow;

// The state of a signed form: the patient's row of the form's table, the
// signed lock, the stored pictures and the fields; loading, saving and sending.
// It knows no widget: the screen hands it the pads' pictures.
class SignedFormState : public QObject {
    Q_OBJECT
public:
    SignedFormState(signed_form::Description form, FormPatient patient, QObject *parent = nullptr);

    const signed_form::Description &form() const { return _form; }
    const signed_form::Texts &texts() const { return _texts; }
    // For forms whose text depends on the loaded row (a hook may switch them
    // before the screen is shown again): other texts, another PDF page count.
    void setTexts(signed_form::Texts texts) { _texts = std::move(texts); }
    signed_form::Description &description() { return _form; }
    const FormPatient &patient() const { return _patient; }

    // A load or a save is running: the body and the action slot show spinners.
    bool isLoading = true;
    // The loaded row holds a patient signature: the form is locked.
    bool isSigned = false;
    // The last load failed: the form shows what it has but offers no "Save".
    bool loadFailed = false;
    // The form applies to the patient (forms with a test of their own; else always).
    bool applies = true;
    // The age the form shows and stores: the handed one, unless a load set another.
    int pxAge = 0;
    // The stored date, or the moment of loading when there is none.
    QDateTime signDate;
    std::optional<QByteArray> patientSignature; // PNG bytes
    std::optional<QByteArray> dentistSignature;

    // The fields' texts by column.
    QString fieldValue(const QString &column) const { return _fields.value(column); }
    void setFieldValue(const QString &column, const QString &text) { _fields.insert(column, text); }

    // "Save" is offered (and pressing it does something).
    bool canSave() const { return !isLoading && !isSigned && !loadFailed && applies && !_saving; }
    bool canSend() const { return !isLoading && isSigned && applies; }

    // Loads the first row of the form's table for the patient (a signed row first).
    QCoro::Task<void> load();
    // The first failing check of "Save", in order: the pads, then the fields.
    std::optional<QString> validate(bool patientPadEmpty, bool dentistPadEmpty) const;
    // Stores the form with the pads' pictures, then reloads. Ignored unless
    // canSave(). Call it only after validate() passed.
    QCoro::Task<void> save(QByteArray patientPicture, std::optional<QByteArray> dentistPicture);
    // The send button: checks the e-mail address, builds the PDF and hands it to
    // the mail program.
    QCoro::Task<void> send();

    // The PDF document of the signed form. Throws pdf::PdfError (or another
    // std::exception) when it cannot be built.
    QByteArray buildPdf() const;

    // A text of the form with "{pxName}", "{pxAge}", "{signDate}" and
    // "{field:<column>}" filled in; "{bullet}" is "●" on the screen, "•" in the PDF.
    QString filled(const QString &text, bool forPdf = false) const;

    // For tests: where the document font is read from.
    static void setDocumentFontPath(const QString &path);

signals:
    void changed();
    void message(const QString &text, signed_form::MessageFont font);
    void sendingChanged(bool sending);

private:
    // The end of a load: the flags, the screen told, the failure shown.
    void finishLoad(bool failed);
    // Starts a load nobody awaits (after a save).
    void reload();
    QString saveFailureText(const class DbError &error) const;
    void fail(const QString &text, signed_form::MessageFont font) { emit message(text, font); }

    signed_form::Description _form;
    signed_form::Texts _texts;
    FormPatient _patient;
    QHash<QString, QString> _fields;
    bool _saving = false;
    bool _sending = false;
};

} // namespace velmora
