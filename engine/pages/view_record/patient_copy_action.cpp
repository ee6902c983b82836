#include "pages/view_record/record_actions.h"

#include "infra/log.h"
#include "infra/unit_run.h"
#include "pages/view_record/record_units.h"
#include "texts/messages.h"

#include <memory>

namespace velmora::record_actions {

using namespace units;

namespace {
QCoro::Task<void> copyUnit(Transaction &tx, Department fromDepartment, PatientRecord p, bool *exists) {
    const bool toDental = fromDepartment != Department::Dental;
    const QString target = tablesOf(otherDepartment(fromDepartment)).patients;
    const Params same{{QStringLiteral("name"), param(p.name)},
                      {QStringLiteral("nickname"), param(p.nickname)},
                      {QStringLiteral("sex"), param(p.sex)},
                      {QStringLiteral("birthdate"), param(p.birthdate)},
                      {QStringLiteral("nationality"), param(p.nationality)},
                      {QStringLiteral("homeaddress"), param(p.address)},
                      {QStringLiteral("mobilenumber"), param(p.mobile)},
                      {QStringLiteral("telephonenumber"), param(p.telephone)},
                      {QStringLiteral("emailaddress"), param(p.email)}};
    // A locking read, so that a copy made at the same moment elsewhere waits or fails.
    const QueryResult c = co_await tx.execute(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE name <=> :name AND nickname <=> :nickname AND sex <=> :sex AND "
                       "birthdate <=> :birthdate AND nationality <=> :nationality AND homeaddress <=> :homeaddress AND "
                       "mobilenumber <=> :mobilenumber AND telephonenumber <=> :telephonenumber AND emailaddress <=> "
                       ":emailaddress FOR UPDATE;")
            .arg(target),
        same);
    bool ok = false;
    const qint64 count = c.isEmpty() ? 1 : c.first().at(0).value_or(QString()).toLongLong(&ok);
    if (c.isEmpty() || !ok || count != 0) {
        *exists = true;
        co_return;
    }
    Params values{{QStringLiteral("name"), param(p.name)},
                  {QStringLiteral("nickname"), param(p.nickname)},
                  {QStringLiteral("gender"), param(p.sex)},
                  {QStringLiteral("birthdate"), param(p.birthdate)},
                  {QStringLiteral("age"), p.age ? QVariant(*p.age) : QVariant()},
                  {QStringLiteral("nationality"), param(p.nationality)},
                  {QStringLiteral("occupation"), QVariant()},
                  {QStringLiteral("address"), param(p.address)},
                  {QStringLiteral("mobilenumber"), param(p.mobile)},
                  {QStringLiteral("telephone"), param(p.telephone)},
                  {QStringLiteral("email"), param(p.email)},
                  {QStringLiteral("branch"), param(p.branchText)}};
    if (toDental) {
        values.insert(QStringLiteral("type"), QStringLiteral("N-O"));
        co_await tx.execute(
            QStringLiteral(
                "INSERT INTO patientinfo(name, nickname, sex, birthdate, age, nationality, occupation, "
                "homeaddress, mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, "
                "ortho, branch) VALUES(:name, :nickname, :gender, :birthdate, :age, :nationality, "
                ":occupation, :address, :mobilenumber, :telephone, :email, 'None', 'None', 'None', :type, "
                ":branch);"),
            values);
    } else {
        co_await tx.execute(
            QStringLiteral("INSERT INTO opticalPatientInfo(name, nickname, sex, birthdate, age, nationality, "
                           "occupation, homeaddress, mobilenumber, telephonenumber, emailaddress, chiefcomplaint, "
                           "remarks, package, branch) VALUES(:name, :nickname, :gender, :birthdate, :age, "
                           ":nationality, :occupation, :address, :mobilenumber, :telephone, :email, 'None', 'None', "
                           "'None', :branch);"),
            values);
    }
}
} // namespace

QCoro::Task<Outcome> copyPatient(Department fromDepartment, PatientRecord patient, MySQLService &db) {
    auto exists = std::make_shared<bool>(false);
    const std::optional<QString> failure = co_await runUnit(
        db,
        [fromDepartment, patient, exists](Transaction &tx) {
            return copyUnit(tx, fromDepartment, patient, exists.get());
        },
        {messages::genericError(), {}}, logs::record(), QStringLiteral("a patient was not copied"));
    if (failure)
        co_return Outcome::failure(*failure);
    if (*exists)
        co_return Outcome::failure(msg::patientExists);
    co_return Outcome::success(msg::duplicated);
}

} // namespace velmora::record_actions
