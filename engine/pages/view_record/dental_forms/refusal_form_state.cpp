/*
 * Describes the treatment refusal form: a required dentist-name input and four required treatment
 * texts of at most 500 characters in four-line boxes with counters, signed by the patient with
 * name and date and printed as a flowing document. SignedFormState does the loading, validation
 * and saving from this description.
 */
#include "pages/view_record/dental_forms/refusal_form_state.h"

namespace velmora {

using namespace signed_form;

Description RefusalFormState::description() {
    Description d;
    d.key = QStringLiteral("refusal");
    d.table = QStringLiteral("refusalForm");
    // One message for all four boxes: whichever of them is empty, the user reads the same text.
    const QString details = QStringLiteral("Please input treatment details");
    Field dentist{.column = QStringLiteral("dentistName"),
                  .param = QStringLiteral("dentName"),
                  .label = QStringLiteral("Dentist name"),
                  .emptyMessage = QStringLiteral("Please input dentist name"),
                  .width = 300};
    // Assigned before the loop, so the dentist name stays first in the list and the four boxes
    // follow in the order given below.
    d.fields = {dentist};
    // The four treatment texts: boxes of four lines, 500 characters each.
    for (const auto &[column, param, label] :
         {std::tuple{"recommTreatment", "rTreatment", "Recommended treatment"},
          std::tuple{"treatmentPurpose", "tp", "Purpose of the treatment"},
          std::tuple{"treatmentBenefits", "tb", "Possible benefits"},
          std::tuple{"treatmentRefuseRisks", "trr", "Possible risks of refusing"}}) {
        Field box{.column = QString::fromLatin1(column),
                  .param = QString::fromLatin1(param),
                  .label = QString::fromLatin1(label),
                  .emptyMessage = details,
                  .maxLength = 500,
                  .lines = 4,
                  .counter = true};
        d.fields.append(box);
    }
    d.signatureRow.cells = {Cell::PatientName, Cell::PatientSignature, Cell::Date};
    d.pdfKind = PdfKind::Flowing;
    d.pdfHeadingBold = false;
    return d;
}

RefusalFormState::RefusalFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
