#pragma once

#include "app/utils/ui/signature_pad.h"
#include "engine/pages/view_record/signed_form/signed_form_state.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace velmora {

class ScreenStack;
class SignaturePad;
class Spinner;

// The screen of a signed form: a header with the back arrow, the title and the
// action slot ("Save", or the send button once signed), a divider, and the
// form's texts, fields and signature row. It is built once: the body is a
// ScreenStack (the spinner while loading or saving, the form's one line when
// it does not apply, the form itself), and each change of the state updates
// the texts, fields and signature cells in place. Only a change of the form's
// wording (the contract's old texts) builds the form's column anew.
class SignedFormPage : public QWidget {
    Q_OBJECT
public:
    // Takes `state` over (as its child) and starts its load.
    explicit SignedFormPage(SignedFormState *state, QWidget *parent = nullptr);

    SignedFormState &formState() const { return *_state; }
    // The pads now shown; null where a stored picture is shown instead.
    SignaturePad *patientPad() const;
    SignaturePad *dentistPad() const;

    // What the action slot's buttons do.
    void pressSave();
    void pressSend();
    // Starts an action of the form that nobody awaits.
    void start(QCoro::Task<void> task);

private:
    // One signature cell: the pad or the stored picture, and the clear button.
    struct SignatureCell {
        QPointer<SignaturePad> pad;
        QPointer<QLabel> picture;
        QPointer<QToolButton> clear;
        bool dentist = false;
    };
    // An input field of the form.
    struct FieldWidgets {
        QString column;
        QPointer<QLineEdit> line;
        QPointer<QPlainTextEdit> box;
        QPointer<QLabel> counter;
        int limit = 0;
    };
    // A text that shows values of the state ("{pxName}", "{field:...}").
    struct LiveText {
        QPointer<QLabel> label;
        QString text;
        bool elided = false;
    };

    // Shows what the state holds: the face, the action slot, then the form's values.
    void update();
    void refresh();
    void refreshText(const LiveText &t);
    void buildContent();
    QWidget *buildSignatureRow(QWidget *parent);
    QWidget *signatureCell(bool dentist, QWidget *parent);
    QWidget *valueCell(const QString &value, const QString &caption, const QString &name, QWidget *parent);
    void showMessage(const QString &text, signed_form::MessageFont font);
    void goBack();
    QWidget *buildField(const signed_form::TextBlock &b, QWidget *content);
    void fieldEdited(const QString &column, const QString &text);
    const SignatureCell *cellOf(bool dentist) const;

    SignedFormState *_state;
    QLabel *_title = nullptr;
    QStackedWidget *_action = nullptr;
    QPushButton *_save = nullptr;
    QToolButton *_send = nullptr;
    Spinner *_actionSpinner = nullptr;
    QWidget *_actionEmpty = nullptr;
    ScreenStack *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    QString _builtTexts; // the texts the form's column shows
    QList<LiveText> _liveTexts;
    QList<FieldWidgets> _fields;
    QList<SignatureCell> _cells;
    QPointer<QLabel> _dateText;
};

} // namespace velmora
