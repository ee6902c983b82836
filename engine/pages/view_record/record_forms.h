#pragma once

#include <QString>

class QWidget;

namespace velmora {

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

// The form screen `which` for `patient`, not yet shown.
QWidget *makeRecordForm(RecordForm which, const FormPatient &patient);

} // namespace velmora
