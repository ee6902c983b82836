/*
 * Describes the surgery consent: signatures of both patient and dentist, a required dentist name,
 * its own insert statement that also stores the patient's name and age, and a flowing document.
 * extraParams adds the name and age to the statement's parameters, and afterLoad replaces the age
 * with the stored one whenever the row has one.
 */
#include "pages/view_record/dental_forms/surgery_form_state.h"

#include "infra/query_result.h"

#include <stdexcept>

namespace velmora {

using namespace signed_form;

Description SurgeryFormState::description() {
    Description d;
    d.key = QStringLiteral("surgery");
    d.table = QStringLiteral("surgeryForm");
    d.twoSignatures = true;
    // Must match the :dentImage placeholder in insertSql below, which carries the dentist's
    // signature.
    d.dentistParam = QStringLiteral("dentImage");
    Field dentist{.column = QStringLiteral("dentistName"),
                  .param = QStringLiteral("dentName"),
                  .label = QStringLiteral("Dentist name"),
                  .emptyMessage = QStringLiteral("Please enter dentist name"),
                  .width = 300};
    d.fields = {dentist};
    // Each placeholder needs a parameter of the same name: dentName comes from the field's param,
    // dentImage from dentistParam, pxName and age from extraParams.
    d.insertSql = QStringLiteral(
        "INSERT INTO surgeryForm (PatientID, pxSignature, dentistSignature, signDate, patientName, dentistName, age) "
        "VALUES (:pxID, :pxImage, :dentImage, :signDate, :pxName, :dentName, :age);");
    // The name as the record handed it over, and the age the form shows.
    d.extraParams = [](const SignedFormState &state, QVariantMap &params) {
        params.insert(QStringLiteral("pxName"), state.patient().pxName);
        params.insert(QStringLiteral("age"), state.pxAge);
    };
    // A stored age wins over the handed one; one that is not a number fails the load.
    d.afterLoad = [](SignedFormState &state, const QueryRow &row) {
        if (const SqlText &age = row.value(QStringLiteral("age"))) {
            bool ok = false;
            // Trimmed first, so " 34 " reads as 34 while "34y" fails; a NULL age skips this block
            // and the handed age stays.
            const int years = age->trimmed().toInt(&ok);
            if (!ok)
                throw std::runtime_error("the stored age is not a whole number: " + age->left(20).toStdString());
            state.pxAge = years;
        }
    };
    d.signatureRow.cells = {Cell::PatientSignature, Cell::DentistSignature, Cell::Date};
    d.signatureRow.alignTop = true;
    d.pdfKind = PdfKind::Flowing;
    d.pdfHeadingBold = false;
    return d;
}

SurgeryFormState::SurgeryFormState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
