#pragma once

#include "engine/pages/view_record/signed_form/signed_form.h"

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

// A signed form, by the name of its row ("OrthodonticContract").
using RecordForm = QString;

// Where the record offers a form.
enum class FormMenu {
    ActionButton, // an action of the record's action button
    FormsDialog,  // a button of the "Contracts and Forms" dialog (dental records)
};

// One signed form, as the record's menus, the screenshot tool and the tests
// know it. The form itself is its description file ":/forms/<texts>.json"
// (statements, fields, layout and texts) and, where it departs from the common
// behaviour, its departures' code; the row names them and says where the
// record offers it. Every form shows on the common signed-form screen.
struct FormRow {
    RecordForm form;    // its name
    QString name;       // its name in file names (the screenshots)
    QString key;        // its menu entry's object name ("form_" + key in the dialog)
    QString title;      // its menu entry's label
    bool dental = true; // the department whose records offer it (else optical)
    FormMenu menu = FormMenu::FormsDialog;
    int place = 0;                                            // its position among its menu's forms
    QString texts;                                            // its description file's name
    void (*departures)(signed_form::Description &) = nullptr; // adds its hooks

    // Its description, read from its file, with its departures.
    signed_form::Description describe() const;
    // A new state of the form for `patient` (not yet loaded).
    SignedFormState *state(const FormPatient &patient) const;
};

// Every form, in the order they were added (a new form goes last).
const QList<FormRow> &recordForms();
// The row of the form named `which`; throws std::logic_error when none is.
const FormRow &recordForm(const RecordForm &which);
// The forms the department's records offer in `menu`, in their places.
QList<FormRow> formsInMenu(bool dental, FormMenu menu);

} // namespace velmora
