#pragma once

#include "pages/view_record/signed_form/signed_form_state.h"
#include "utils/ui/signature_pad.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace velmora {

class SignaturePad;
class Spinner;

// The screen of a signed form: a header with the back arrow, the title and the
// action slot ("Save", or the send button once signed), a divider, and the
// form's texts, fields and signature row. It lays out what its state holds
// and forwards the user's presses.
class SignedFormPage : public QWidget {
    Q_OBJECT
public:
    // Takes `state` over (as its child) and starts its load.
    explicit SignedFormPage(SignedFormState *state, QWidget *parent = nullptr);

    SignedFormState &formState() const { return *_state; }
    // The pads now shown; null where a stored picture is shown instead.
    SignaturePad *patientPad() const { return _patientPad; }
    SignaturePad *dentistPad() const { return _dentistPad; }

    // What the action slot's buttons do.
    void pressSave();
    void pressSend();
    // Starts an action of the form that nobody awaits.
    void start(QCoro::Task<void> task);

private:
    void rebuild();
    QWidget *buildContent();
    QWidget *buildSignatureRow();
    QWidget *signatureCell(bool dentist);
    QWidget *valueCell(const QString &value, const QString &caption, const QString &name);
    void showMessage(const QString &text, signed_form::MessageFont font);
    void goBack();
    QWidget *buildField(const signed_form::TextBlock &b, QWidget *content);
    void fieldEdited(const QString &column, const QString &text);
    // Texts that show a field's value follow it while it is typed.
    struct LiveText {
        QPointer<QLabel> label;
        QString text;
    };
    QList<LiveText> _liveTexts;

    SignedFormState *_state;
    QStackedWidget *_action = nullptr;
    QPushButton *_save = nullptr;
    QToolButton *_send = nullptr;
    Spinner *_actionSpinner = nullptr;
    QWidget *_actionEmpty = nullptr;
    QStackedWidget *_body = nullptr;
    Spinner *_bodySpinner = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<SignaturePad> _patientPad;
    QPointer<SignaturePad> _dentistPad;
};

} // namespace velmora
