#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace velmora {

class ViewRecord;

// What a form screen receives from the record when it is made.
struct FormPatient {
    QString pxName;
    QString pxEmail;
    int pxID = 0;
    int pxAge = 0; // the surgery consent only
};

enum class RecordForm {
    InformedConsent,
    Orthodontics,
    OrthoInformedConsent,
    BracesRemoval,
    Endodontics,
    Surgery,
    Cosmetic,
    Prosthesis,
    Refusal,
    Warranty,
    Replacement,
};

// The screens and dialogs that the patient record opens but that live in their
// own files. Each is registered here by the code that provides it; until it is,
// the record shows its button disabled.
struct RecordHooks {
    using FormFactory = std::function<QWidget *(const FormPatient &)>;
    using Dialog = std::function<void(ViewRecord &)>;

    // Screens pushed over the record (the record does not reload when they close).
    FormFactory &form(RecordForm which);
    std::function<QWidget *(const QString &pxName, int pxID)> dentalChart;
    std::function<QWidget *(int pxID, const QString &pxName, const QString &pxSex, const QString &pxEmail,
                            bool isAdmin)>
        medicalHistory;
    // The treatment-plan pad: shown over `record`, finished with true after an upload.
    std::function<QCoro::Task<bool>(QWidget *record, QString pxName)> treatmentPlan;

    // Dialogs over the record; they use its state (record.state()).
    Dialog addRecord;            // dental "Add Record"
    Dialog opticalAddRecord;     // optical add entry
    Dialog addFrame;             // frame sale
    Dialog addLens;              // lens sale
    Dialog deleteRecord;         // entry deletion (the entry is in the state's sel* fields)
    Dialog confirmPatientDelete; // patient deletion
    Dialog patientInfo;          // patient info

    static RecordHooks &instance();

private:
    FormFactory _forms[int(RecordForm::Replacement) + 1];
};

} // namespace velmora
