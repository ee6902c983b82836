#pragma once

#include "pages/view_record/record_forms.h"
#include "pages/view_record/signed_form/signed_form.h"

#include <QList>
#include <QString>

class QWidget;

namespace velmora {

// Where the record offers a form.
enum class FormMenu {
    ActionButton, // an action of the record's action button
    FormsDialog,  // a button of the "Contracts and Forms" dialog (dental records)
};

// One signed form, as the record's menus, the screenshot tool and the tests
// know it. The form itself is its description (statements, fields, layout,
// hooks) and its texts resource; the row says where it is offered.
struct FormRow {
    RecordForm form;
    QString name;  // its name in file names (the screenshots)
    QString key;   // its menu entry's object name ("form_" + key in the dialog)
    QString title; // its menu entry's label
    bool dental = true; // the department whose records offer it (else optical)
    FormMenu menu = FormMenu::FormsDialog;
    int place = 0; // its position among its menu's forms
    signed_form::Description (*describe)() = nullptr;
    // Its own screen class, for forms that have one; null: the common screen
    // over a state made from `describe`.
    QWidget *(*screen)(const FormPatient &) = nullptr;
};

// Every form, in the order they were added (new forms go last).
const QList<FormRow> &recordForms();
const FormRow &recordForm(RecordForm which);
// The forms the department's records offer in `menu`, in their places.
QList<FormRow> formsInMenu(bool dental, FormMenu menu);

} // namespace velmora
