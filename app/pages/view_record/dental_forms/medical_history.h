#pragma once

#include "engine/pages/view_record/dental_forms/medical_history_state.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class ChoiceMark;
class FreshPressGuard;
class ScreenStack;
class SignaturePad;

// The medical-history questionnaire of one dental patient: the physician line,
// thirteen items, the signature, and the save and send buttons. Built once: the
// body is a stack of the loading, failed and form faces, and a change of the
// state sets the marks, texts, rows and buttons in place, so a field keeps its
// focus and what is typed into it.
class MedicalHistory : public QWidget {
    Q_OBJECT
public:
    // `start` loads the history at once.
    explicit MedicalHistory(MedicalHistoryState::Patient patient, QWidget *parent = nullptr, bool start = true);

    MedicalHistoryState *state() const { return _state; }
    SignaturePad *signaturePad() const { return _pad; }

    // The header's buttons.
    void onSave();
    void onSend();
    void goBack();

private:
    void refresh();
    void refreshHeader();
    void refreshForm();
    QWidget *buildHeader();
    QWidget *buildForm(QWidget *parent);
    QWidget *yesNoRow(QWidget *parent, const medical_history::Entry &entry, int indent);
    QWidget *textRow(QWidget *parent, const medical_history::Entry &entry, int indent);
    QWidget *checkMark(QWidget *parent, const medical_history::Entry &entry);
    QWidget *signatureRow(QWidget *parent);
    QLineEdit *textInput(QWidget *parent, const QString &column, bool isShort);

    MedicalHistoryState *_state = nullptr;
    FreshPressGuard *_pressGuard = nullptr;
    ScreenStack *_stack = nullptr;
    QScrollArea *_scroll = nullptr;

    // The header's two places: a spinner or SAVE/UPDATE, a spinner or send.
    QWidget *_primarySpinner = nullptr;
    QPushButton *_save = nullptr;
    QWidget *_secondarySpinner = nullptr;
    QToolButton *_send = nullptr;

    // The form's inputs by their columns.
    struct YesNo {
        ChoiceMark *yes;
        ChoiceMark *no;
    };
    QHash<QString, YesNo> _questions;
    QHash<QString, ChoiceMark *> _checks;
    QHash<QString, QLineEdit *> _texts;
    struct FollowUp {
        QWidget *row;
        QString parentColumn;
    };
    QList<FollowUp> _followUps; // shown while their question is answered yes

    // The signature cell: the pad and its clear button, or the stored picture
    // and a blank of the button's width.
    SignaturePad *_pad = nullptr;
    QWidget *_clear = nullptr;
    QLabel *_storedPicture = nullptr;
    QWidget *_clearPlace = nullptr;
    std::optional<QByteArray> _shownSignature;
};

} // namespace velmora
