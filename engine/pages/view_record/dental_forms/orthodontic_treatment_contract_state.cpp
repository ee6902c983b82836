/*
 * Describes the orthodontic treatment contract to the signed-form machinery: four optional inputs,
 * a fixed five-page document and an afterLoad hook that applies the contract version rule. The
 * names of both wordings are defined here; the new one is the description's key, and the hook
 * swaps in the old texts and a three-page document when a loaded contract counts as old. The
 * isOldContract flag makes that swap happen at most once per state object.
 */
#include "pages/view_record/dental_forms/orthodontic_treatment_contract_state.h"

#include "model/ortho_contract_version.h"

namespace velmora {

using namespace signed_form;

const QString OrthodonticContractState::kNewTexts = QStringLiteral("ortho_contract_new");
const QString OrthodonticContractState::kOldTexts = QStringLiteral("ortho_contract_old");

Description OrthodonticContractState::description() {
    Description d;
    d.key = kNewTexts;
    d.table = QStringLiteral("orthoContract");
    // Four inputs, none required; the three amounts keep only a leading amount.
    for (const auto &[column, param, label, money] :
         {std::tuple{"totalPackage", "totPackage", "Total package", true},
          std::tuple{"downpayment", "dp", "Down payment", true}, std::tuple{"monthly", "monthly", "Monthly", true},
          std::tuple{"treatmentTime", "time", "Estimated duration", false}}) {
        // Every input gets the same width of 200 and no empty message.
        Field field{.column = QString::fromLatin1(column),
                    .param = QString::fromLatin1(param),
                    .label = QString::fromLatin1(label),
                    .money = money,
                    .width = 200};
        d.fields.append(field);
    }
    d.messages.saveSuccess = QStringLiteral("Contract saved successfully!");
    d.signatureRow.cells = {Cell::PatientName, Cell::PatientSignature, Cell::Date};
    d.nameInHeader = true;
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 5;
    d.pdfHeadingBold = true;
    d.pdfTitle = PdfTitleStyle::Title16Bold;
    // The version rule, after every load: an old contract shows and prints the old wording.
    d.afterLoad = [](SignedFormState &state, const QueryRow &) {
        // The hook is a plain function on the description, so it casts back and returns when
        // handed any other SignedFormState.
        auto *contract = qobject_cast<OrthodonticContractState *>(&state);
        // The qualified name reaches the free version rule, which the member flag of the same name
        // would otherwise hide; a contract already marked old returns early, so a reload does not
        // load the texts again.
        if (!contract || contract->isOldContract || !velmora::isOldContract(state.isSigned, state.signDate))
            return;
        contract->isOldContract = true;
        state.setTexts(Texts::load(kOldTexts));
        // Changes this state's own description, so only this contract's document shrinks to three
        // pages.
        state.description().pdfPages = 3;
    };
    return d;
}

OrthodonticContractState::OrthodonticContractState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
