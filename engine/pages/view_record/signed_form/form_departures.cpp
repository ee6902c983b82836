/*
 * Supplies the hooks that a form's registry row adds to its Description: the surgery consent's
 * name and age parameters plus a reader for the stored age, the orthodontic contract's switch to
 * the old texts, and the informed consent's applies check. The applies check reads the patient's
 * contract itself. Each function assigns one or two hook members of the description it is given,
 * so two of them that both set afterLoad on one form leave only the later assignment.
 */
#include "engine/pages/view_record/signed_form/form_departures.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/query_result.h"
#include "engine/model/ortho_contract_version.h"
#include "engine/pages/view_record/signed_form/signed_form_state.h"

#include <QDate>
#include <stdexcept>

namespace velmora::signed_form {

namespace {

// The contract's own version rule on its stored signature and date.
QCoro::Task<bool> hasOldContract(SignedFormState &state) {
    const int pxID = state.patient().pxID;
    // Chooses the same row the form's default load would: a signed row first, then the lowest id.
    // The SELECT returns the signed test as a number, read back here as the text "1" or "0".
    const QueryResult result = co_await MySQLService::instance().execute(
        QStringLiteral("SELECT pxSignature IS NOT NULL AS isSigned, signDate FROM orthoContract "
                       "WHERE PatientID = :pxID ORDER BY (pxSignature IS NULL), id LIMIT 1;"),
        {{QStringLiteral("pxID"), pxID}});
    if (result.isEmpty())
        co_return false; // no contract
    const QueryRow &row = result.first();
    // An absent value counts as the empty text, so it reads as unsigned.
    const bool isSigned = row.value(QStringLiteral("isSigned")).value_or(QString()) == QLatin1String("1");
    QDateTime date; // none: judged by the moment of loading
    if (const SqlText &text = row.value(QStringLiteral("signDate"))) {
        // Only the first ten characters are read, the date part of a date-and-time text, so any
        // time is dropped and midnight is used.
        const QDate day = QDate::fromString(text->left(10), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            throw std::runtime_error("the contract's date cannot be read: " + text->left(40).toStdString());
        date = QDateTime(day, QTime(0, 0));
    }
    co_return isOldContract(isSigned, date);
}

} // namespace

void storeNameAndAge(Description &form) {
    // The name as the record handed it over, and the age the form shows.
    form.extraParams = [](const SignedFormState &state, QVariantMap &params) {
        params.insert(QStringLiteral("pxName"), state.patient().pxName);
        params.insert(QStringLiteral("age"), state.pxAge);
    };
    form.afterLoad = [](SignedFormState &state, const QueryRow &row) {
        // A NULL age leaves the age that was handed over untouched.
        if (const SqlText &age = row.value(QStringLiteral("age"))) {
            bool ok = false;
            // Surrounding spaces are allowed, but a fraction or any other text makes ok false.
            const int years = age->trimmed().toInt(&ok);
            if (!ok)
                throw std::runtime_error("the stored age is not a whole number: " + age->left(20).toStdString());
            state.pxAge = years;
        }
    };
}

void wordingByDate(Description &form) {
    // Once switched, the old wording stays: a reload never switches back.
    form.afterLoad = [](SignedFormState &state, const QueryRow &) {
        // The key check makes a repeated load a no-op once the old texts are in place.
        if (state.texts().key == kOldContractTexts || !isOldContract(state.isSigned, state.signDate))
            return;
        state.setTexts(Texts::load(kOldContractTexts));
        // Written to the state's own description. It takes effect only when the form's pdfKind is
        // Fixed.
        state.description().pdfPages = 3;
    };
}

void onlyWithOldContract(Description &form) { form.applies = &hasOldContract; }

} // namespace velmora::signed_form
