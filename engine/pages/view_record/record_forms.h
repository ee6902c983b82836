#pragma once

#include "pages/view_record/signed_form/signed_form.h"

#include <QList>
#include <QString>

namespace velmora {

class SignedFormState;

// What a form screen receives from the record when it is made.
struct FormPatient {
    QString pxName;
    QString pxEmail;
    int pxID = 0;
    int pxAge = 0; // the surgery consent only
};

// The signed forms, by name.
enum class RecordForm {
    InformedConsent,
    OrthodonticContract,
    OldOrthoPxConsent,
    BracesRemovalForm,
    EndodonticsForm,
    SurgeryForm,
    CosmeticForm,
    ProsthesisForm,
    RefusalForm,
    WarrantyForm,
    ReplacementForm,
};

// Where the record offers a form.
enum class FormMenu {
    ActionButton, // an action of the record's action button
    FormsDialog,  // a button of the "Contracts and Forms" dialog (dental records)
};

// One signed form, as the record's menus, the screenshot tool and the tests
// know it. The form itself is its description (statements, fields, layout,
// departures) and its texts resource; the row names it and says where the
// record offers it. Every form shows on the common signed-form screen.
struct FormRow {
    RecordForm form;
    QString name;       // its name in file names (the screenshots)
    QString key;        // its menu entry's object name ("form_" + key in the dialog)
    QString title;      // its menu entry's label
    bool dental = true; // the department whose records offer it (else optical)
    FormMenu menu = FormMenu::FormsDialog;
    int place = 0; // its position among its menu's forms
    signed_form::Description (*describe)() = nullptr;
    // Its state for `patient`, from `describe` (or a state class of its own).
    SignedFormState *(*state)(const FormPatient &patient) = nullptr;
};

// Every form, in the order they were added (a new form goes last).
const QList<FormRow> &recordForms();
const FormRow &recordForm(RecordForm which);
// The forms the department's records offer in `menu`, in their places.
QList<FormRow> formsInMenu(bool dental, FormMenu menu);

} // namespace velmora
