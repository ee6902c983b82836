/*
 * Saves and reloads the patient info dialog's editable contact columns and the dental patient
 * type. savePatientInfo copies loaded and typed values into PatientRecords, applies the blanks,
 * no-change and e-mail rules in that order, then runs one update whose parameters carry both the
 * new and the loaded values. A row changed elsewhere comes back as stale. changePatientType flips
 * `ortho` with the same kind of guard, and loadPatientContact and loadPatientType give the fresh
 * values a stale caller reloads.
 */
#include "engine/pages/view_record/record_actions.h"

#include "engine/logs/log.h"
#include "engine/model/email_address.h"
#include "engine/pages/view_record/record_units.h"
#include "engine/texts/messages.h"

#include <algorithm>

namespace velmora::record_actions {

using namespace units;

namespace {

// The patient info dialog's label of an edited column.
QString editedLabel(const QString &column) {
    // Matched case-insensitively; a column not in the list is returned as its own label.
    static const QList<std::pair<QLatin1StringView, QLatin1StringView>> labels{
        {QLatin1StringView("mobilenumber"), QLatin1StringView("Mobile #")},
        {QLatin1StringView("emailaddress"), QLatin1StringView("E-mail")},
        {QLatin1StringView("chiefcomplaint"), QLatin1StringView("Complaint")},
        {QLatin1StringView("remarks"), QLatin1StringView("Remarks")},
        {QLatin1StringView("package"), QLatin1StringView("Package")},
    };
    for (const auto &[name, label] : labels)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return label;
    return column;
}

} // namespace

QCoro::Task<Outcome> savePatientInfo(Department department, int patientID, PatientContact loaded, PatientContact typed,
                                     MySQLService &db) {
    PatientRecord was, now;
    loaded.writeTo(was);
    typed.writeTo(now);
    const QList<const PatientColumn *> columns = patient_columns::edited();
    // A field holds the loaded text, or "" for a NULL value.
    auto unchanged = [&](const PatientColumn *c) {
        // NULL reads as empty, so a NULL loaded value and an empty typed field count as unchanged.
        return (now.*c->text).value_or(QString()) == (was.*c->text).value_or(QString());
    };
    auto filled = [&](const PatientColumn *c) {
        // Filled means the field holds text, or it was NULL and is left empty; e.g. NULL remarks
        // left blank pass, while a loaded "abc" emptied fails.
        return !(now.*c->text).value_or(QString()).isEmpty() || (unchanged(c) && !(was.*c->text));
    };
    for (const PatientColumn *c : columns)
        if (c->edit == PatientColumn::Edit::Filled && !filled(c))
            co_return Outcome::failure(msg::fillInBlanks);
    // Nothing is written when every column is unchanged, and this is reported as success.
    if (std::all_of(columns.begin(), columns.end(), unchanged))
        co_return Outcome::success(msg::noChanges);
    // Only a non-empty e-mail text is validated; an empty one passes this check.
    for (const PatientColumn *c : columns)
        if (const QString text = (now.*c->text).value_or(QString());
            c->edit == PatientColumn::Edit::EmailAddress && !text.isEmpty() && !isValidEmail(text))
            co_return Outcome::failure(msg::invalidEmail);
    // Written only while the row still holds what the dialog was filled with,
    // byte for byte: the columns' collation would take "ok" for "OK " and
    // write a field's old value back over another copy's edit. A field left
    // as loaded is written back as loaded (NULL stays NULL).
    Params values{{QStringLiteral("pxID"), patientID}};
    for (const PatientColumn *c : columns) {
        // An unchanged column sends its loaded value, so NULL stays NULL; a changed one sends the
        // typed text. Every column also gets its old-value parameter from the loaded record.
        values.insert(QString(c->editParam),
                      unchanged(c) ? param(was.*c->text) : QVariant((now.*c->text).value_or(QString())));
        values.insert(patient_columns::oldParam(*c), param(was.*c->text));
    }
    auto r = std::make_shared<QueryResult>();
    auto tooLong = std::make_shared<QString>();
    UnitTexts texts = writeTexts();
    // The callback records the refused column for the outcome and shows the dialog's label, e.g.
    // "mobilenumber" gives the text for "Mobile #".
    texts.tooLong = [tooLong](const QString &column) {
        *tooLong = column;
        return messages::textTooLong(editedLabel(column));
    };
    const std::optional<QString> failure =
        co_await runWrite(db, patient_columns::editStatement(department), values, texts, logs::record(),
                          QStringLiteral("the patient info was not saved"), r);
    if (failure) {
        Outcome out = Outcome::failure(*failure);
        // Empty unless the tooLong callback ran, so other failures name no column.
        out.tooLongColumn = *tooLong;
        co_return out;
    }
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
    const QueryResult r =
        co_await db.execute(patient_columns::editedSelect(department), {{QStringLiteral("id"), patientID}});
    if (r.isEmpty())
        co_return std::nullopt;
    // An empty result means the patient row is gone and is returned as absent.
    co_return PatientContact::of(PatientRecord::fromRow(r.first(), department));
}

QCoro::Task<std::optional<QString>> loadPatientType(int patientID, MySQLService &db) {
    const QueryResult r = co_await db.execute(QStringLiteral("SELECT ortho FROM patientinfo WHERE PatientID = :id"),
                                              {{QStringLiteral("id"), patientID}});
    if (r.isEmpty())
        co_return std::nullopt;
    // Only the stored text "O" reads as Ortho; NULL or any other value reads as Non-Ortho.
    co_return r.first().at(0) == QStringLiteral("O") ? QStringLiteral("Ortho") : QStringLiteral("Non-Ortho");
}

QCoro::Task<Outcome> changePatientType(int patientID, QString shownType, MySQLService &db) {
    // The shown type picks the direction: shown Ortho is switched to 'N-O', anything else to 'O'.
    const bool ortho = shownType == QLatin1String("Ortho");
    auto r = std::make_shared<QueryResult>();
    // Each WHERE holds only while the stored type still matches the shown one; `<=>` lets a NULL
    // type count as not 'O'. A mismatch leaves affectedRows at 0, which is reported as stale.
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
