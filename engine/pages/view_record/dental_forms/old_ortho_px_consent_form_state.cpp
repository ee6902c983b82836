/*
 * Describes the old-wording orthodontic informed consent to the shared signed-form machinery: its
 * table, texts key, message fonts, signature row and a fixed two-page document. Its applicability
 * check reads the patient's orthodontic contract and hands the contract's signed flag and date to
 * the contract version rule, so the form is tied to whether that contract counts as old. The
 * constructor passes the description to SignedFormState, which does the loading and saving.
 */
#include "pages/view_record/dental_forms/old_ortho_px_consent_form_state.h"

#include "infra/mysql_service.h"
#include "model/ortho_contract_version.h"

#include <QDate>
#include <stdexcept>

namespace velmora {

using namespace signed_form;

namespace {

// The form applies exactly to a patient whose contract has the old wording:
// the contract's own version rule on its stored signature and date.
QCoro::Task<bool> hasOldContract(SignedFormState &state) {
    const int pxID = state.patient().pxID;
    // Signed contracts sort first, since (pxSignature IS NULL) is 0 for them and 1 otherwise, then
    // the lowest id; with an unsigned row id 3 and a signed row id 7, row 7 is read.
    const QueryResult result = co_await MySQLService::instance().execute(
        QStringLiteral("SELECT pxSignature IS NOT NULL AS isSigned, signDate FROM orthoContract "
                       "WHERE PatientID = :pxID ORDER BY (pxSignature IS NULL), id LIMIT 1;"),
        {{QStringLiteral("pxID"), pxID}});
    if (result.isEmpty())
        co_return false; // no contract
    const QueryRow &row = result.first();
    // The row's values arrive as text, so the flag is compared with "1"; a NULL or any other value
    // counts as unsigned.
    const bool isSigned = row.value(QStringLiteral("isSigned")).value_or(QString()) == QLatin1String("1");
    QDateTime date; // none: judged by the moment of loading
    if (const SqlText &text = row.value(QStringLiteral("signDate"))) {
        // Only the first ten characters are parsed, so "2021-03-04 10:22:00" gives the day
        // 2021-03-04 and the time becomes midnight.
        const QDate day = QDate::fromString(text->left(10), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            throw std::runtime_error("the contract's date cannot be read: " + text->left(40).toStdString());
        date = QDateTime(day, QTime(0, 0));
    }
    co_return isOldContract(isSigned, date);
}

} // namespace

Description OldOrthoPxConsentState::description() {
    Description d;
    d.key = QStringLiteral("ortho_informed_consent");
    d.table = QStringLiteral("oldOrthoPxConsent");
    d.applies = &hasOldContract;
    d.notApplicable = QStringLiteral("This form is not applicable for this patient.");
    d.messages.checkFont = MessageFont::MontserratBlack;
    d.messages.invalidEmailFont = MessageFont::MontserratBlack;
    d.signatureRow.cells = {Cell::PatientName, Cell::PatientSignature, Cell::Date};
    d.headerName = HeaderName::BelowTitle;
    d.pdfKind = PdfKind::Fixed;
    d.pdfPages = 2;
    d.pdfHeadingBold = true;
    return d;
}

OldOrthoPxConsentState::OldOrthoPxConsentState(FormPatient patient, QObject *parent)
    : SignedFormState(description(), std::move(patient), parent) {}

} // namespace velmora
