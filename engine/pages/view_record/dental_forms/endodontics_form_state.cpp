/*
 * Describes the root canal consent to SignedFormState: two signature pads, one fee field marked as
 * money that must be filled in, a header name with action, and a flowing PDF. The constructor
 * passes this description and the patient to the base class.
 */
#include "pages/view_record/dental_forms/endodontics_form_state.h"

namespace velmora {

using namespace signed_form;

Description EndodonticsFormState::description() {
    Description d;
    d.key = QStringLiteral("endodontics");
    d.table = QStringLiteral("endodonticsForm");
    d.twoSignatures = true;
    d.dentistParam = QStringLiteral("dentImage");
    // Unlike the cosmetic form's shared text, the fee has its own empty-field message.
    Field fee{.column = QStringLiteral("fee"),
              .param = QStringLiteral("fee"),
              .label = QStringLiteral("Fee"),
              .emptyMessage = QStringLiteral("Please input the fee amount"),
              .money = true,
              .width = 300};
    fee.keepOnNull = true; // a NULL fee leaves the field as it was
    d.fields = {fee};
    d.signatureRow.cells = {Cell::PatientSignature, Cell::DentistSignature, Cell::Date};
    d.signatureRow.alignTop = true;
    d.headerName = HeaderName::WithAction;
    d.pdfKind = PdfKind::Flowing;
    d.pdfHeadingBold = false;
    return d;
}

EndodonticsFormState::EndodonticsFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
