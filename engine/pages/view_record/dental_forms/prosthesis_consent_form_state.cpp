#include "pages/view_record/dental_forms/prosthesis_consent_form_state.h"

namespace velmora {

using namespace signed_form;

Description ProsthesisFormState::description() {
    Description d;
    d.key = QStringLiteral("prosthesis");
    d.table = QStringLiteral("prosthesisForm");
    Field cost{.column = QStringLiteral("packageCost"),
               .param = QStringLiteral("packageCost"),
               .label = QStringLiteral("Package cost"),
               .emptyMessage = QStringLiteral("Please enter package cost"),
               .money = true,
               .width = 300};
    d.fields = {cost};
    d.signatureRow.cells = {Cell::PatientSignature, Cell::Date};
    d.signatureRow.alignTop = true;
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 2; // the closing row ends page 1 and stands alone on page 2
    d.pdfTitle = PdfTitleStyle::Title16Bold;
    d.pdfHeadingBold = false;
    d.pdfBody = {12, false}; // every text but the title and the signature caption
    return d;
}

ProsthesisFormState::ProsthesisFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
