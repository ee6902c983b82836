#include "pages/view_record/record_actions.h"

#include "infra/log.h"
#include "model/email_address.h"
#include "pages/view_record/record_units.h"
#include "texts/messages.h"

namespace velmora::record_actions {

using namespace units;

QCoro::Task<Outcome> savePatientInfo(Department department, int patientID, PatientContact loaded, PatientContact typed,
                                     MySQLService &db) {
    // A field holds the loaded text, or "" for a NULL value.
    auto unchanged = [](const SqlText &was, const SqlText &now) {
        return now.value_or(QString()) == was.value_or(QString());
    };
    auto filled = [&](const SqlText &was, const SqlText &now) {
        return !now.value_or(QString()).isEmpty() || (unchanged(was, now) && !was);
    };
    if (!filled(loaded.mobile, typed.mobile) || !filled(loaded.complaint, typed.complaint) ||
        !filled(loaded.remarks, typed.remarks) || !filled(loaded.package, typed.package))
        co_return Outcome::failure(msg::fillInBlanks);
    if (unchanged(loaded.mobile, typed.mobile) && unchanged(loaded.email, typed.email) &&
        unchanged(loaded.complaint, typed.complaint) && unchanged(loaded.remarks, typed.remarks) &&
        unchanged(loaded.package, typed.package))
        co_return Outcome::success(msg::noChanges);
    if (const QString email = typed.email.value_or(QString()); !email.isEmpty() && !isValidEmail(email))
        co_return Outcome::failure(msg::invalidEmail);
    auto written = [&](const SqlText &was, const SqlText &now) {
        return unchanged(was, now) ? param(was) : QVariant(now.value_or(QString()));
    };
    const DepartmentTables &t = tablesOf(department);
    // Written only while the row still holds what the dialog was filled with,
    // byte for byte: the columns' collation would take "ok" for "OK " and
    // write a field's old value back over another copy's edit.
    auto r = std::make_shared<QueryResult>();
    const std::optional<QString> failure = co_await runWrite(
        db,
        QStringLiteral(
            "UPDATE %1 SET mobilenumber = :mobnum, emailaddress = :emailAdd, chiefcomplaint = "
            ":chiefcomp, remarks = :remarks, package = :package WHERE PatientID = :pxID AND "
            "mobilenumber <=> BINARY :oldMobnum AND emailaddress <=> BINARY :oldEmailAdd AND chiefcomplaint <=> "
            "BINARY :oldChiefcomp AND remarks <=> BINARY :oldRemarks AND package <=> BINARY :oldPackage;")
            .arg(t.patients),
        {{QStringLiteral("mobnum"), written(loaded.mobile, typed.mobile)},
         {QStringLiteral("emailAdd"), written(loaded.email, typed.email)},
         {QStringLiteral("chiefcomp"), written(loaded.complaint, typed.complaint)},
         {QStringLiteral("remarks"), written(loaded.remarks, typed.remarks)},
         {QStringLiteral("package"), written(loaded.package, typed.package)},
         {QStringLiteral("pxID"), patientID},
         {QStringLiteral("oldMobnum"), param(loaded.mobile)},
         {QStringLiteral("oldEmailAdd"), param(loaded.email)},
         {QStringLiteral("oldChiefcomp"), param(loaded.complaint)},
         {QStringLiteral("oldRemarks"), param(loaded.remarks)},
         {QStringLiteral("oldPackage"), param(loaded.package)}},
        writeTexts(), logs::record(), QStringLiteral("the patient info was not saved"), r);
    if (failure)
        co_return Outcome::failure(*failure);
    const bool stale = r->affectedRows != 1;
    if (stale) {
        // Another copy of the program changed the row since it was loaded:
        // the caller shows the stored values, and a new save starts from them.
        Outcome out = Outcome::failure(messages::changedElsewhere());
        out.stale = true;
        co_return out;
    }
    co_return Outcome::success(msg::infoEdited);
}

QCoro::Task<std::optional<PatientContact>> loadPatientContact(Department department, int patientID, MySQLService &db) {
    const DepartmentTables &t = tablesOf(department);
    const QueryResult r = co_await db.execute(
        QStringLiteral(
            "SELECT mobilenumber, emailaddress, chiefcomplaint, remarks, package FROM %1 WHERE PatientID = :id")
            .arg(t.patients),
        {{QStringLiteral("id"), patientID}});
    if (r.isEmpty())
        co_return std::nullopt;
    co_return PatientContact::of(PatientRecord::fromRow(r.first(), department));
}

QCoro::Task<std::optional<QString>> loadPatientType(int patientID, MySQLService &db) {
    const QueryResult r = co_await db.execute(QStringLiteral("SELECT ortho FROM patientinfo WHERE PatientID = :id"),
                                              {{QStringLiteral("id"), patientID}});
    if (r.isEmpty())
        co_return std::nullopt;
    co_return r.first().at(0) == QStringLiteral("O") ? QStringLiteral("Ortho") : QStringLiteral("Non-Ortho");
}

QCoro::Task<Outcome> changePatientType(int patientID, QString shownType, MySQLService &db) {
    const bool ortho = shownType == QLatin1String("Ortho");
    auto r = std::make_shared<QueryResult>();
    const std::optional<QString> failure = co_await runWrite(
        db,
        ortho ? QStringLiteral("UPDATE patientinfo SET ortho = 'N-O' WHERE PatientID = :pxID AND ortho = 'O'")
              : QStringLiteral("UPDATE patientinfo SET ortho = 'O' WHERE PatientID = :pxID AND NOT (ortho <=> 'O')"),
        {{QStringLiteral("pxID"), patientID}}, writeTexts(), logs::record(),
        QStringLiteral("the patient type was not changed"), r);
    if (failure)
        co_return Outcome::failure(*failure);
    if (r->affectedRows != 1) {
        Outcome out = Outcome::failure(messages::changedElsewhere());
        out.stale = true;
        co_return out;
    }
    co_return Outcome::success(msg::typeChanged);
}

} // namespace velmora::record_actions
