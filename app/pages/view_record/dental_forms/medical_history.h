#pragma once

#include "pages/view_record/dental_forms/medical_history_state.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace velmora {

class FreshPressGuard;
class SignaturePad;

// The medical-history questionnaire of one dental patient: the physician line,
// thirteen items, the signature, and the save and send buttons.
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
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildForm(QWidget *parent);
    QWidget *yesNoRow(QWidget *parent, const medical_history::Entry &entry, int indent);
    QWidget *textRow(QWidget *parent, const medical_history::Entry &entry, int indent);
    QWidget *checkMark(QWidget *parent, const medical_history::Entry &entry);
    QWidget *signatureRow(QWidget *parent);

    MedicalHistoryState *_state = nullptr;
    SignaturePad *_pad = nullptr; // kept across rebuilds, so its strokes stay
    QVBoxLayout *_layout = nullptr;
    FreshPressGuard *_pressGuard = nullptr;
    QPointer<QWidget> _header;
    QPointer<QWidget> _body;
    QPointer<QScrollArea> _scroll;
    int _scrollValue = 0;
};

} // namespace velmora
