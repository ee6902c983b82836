/*
 * Holds the new-patient registration form: its typed values, the branch choices it offers, its
 * checks, and the single insert that stores a patient. The constructor reads the department and
 * role from the stored preferences and can start `getBranches`. A submission runs in order:
 * `internetSubmit` checks that the host resolves, then `submitNewPx` validates with
 * `faultyFields`, builds the row with `newRow`, and runs one insert. Each path ends in `finish`,
 * which sets `_outcome`, clears `_isLoading` and emits the signals. `_registered` and
 * `_repeatAllowed` together keep an unchanged form from being stored twice by a second press
 * unless `submitAgain` allows it.
 */
#include "engine/pages/new_patient_state.h"

#include "engine/infra/mysql_service.h"
#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/pages/branch_names.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"

#include <QPointer>
#include <memory>
#include <utility>

namespace velmora {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The database never answered whether the registration was stored.
QString unconfirmedText() {
    return QStringLiteral("The database did not confirm the registration. Check the patient list before "
                          "registering this patient again.");
}

// A function-local static, so every instance shares one resolver; `setResolver` replaces it for
// all later submissions.
NewPatientState::Resolver &resolverSlot() {
    static NewPatientState::Resolver resolver;
    return resolver;
}

} // namespace

void NewPatientState::setResolver(Resolver resolver) { resolverSlot() = std::move(resolver); }

NewPatientState::NewPatientState(QObject *parent, bool start) : QObject(parent) {
    // `_today` is read once, and `birthdate` starts equal to its date, so `faultyFields` reports
    // "birthdate" until the user picks another day.
    _today = patient_tables::now();
    birthdate = _today.date();
    const Preferences &store = Preferences::store();
    // A stored text that names neither department leaves `_department` absent, and `entriesValid`
    // then stays false whatever is typed.
    _department = departmentFromText(store.textOrNull(QStringLiteral("department")));
    _role = roleFromText(store.textOrNull(QStringLiteral("role")));
    if (start)
        runDetached(getBranches(), logs::patients(), this, [this](const QString &text) { emit message(text); });
}

QCoro::Task<void> NewPatientState::getBranches() {
    QPointer<NewPatientState> self(this);
    QStringList options;
    bool failed = false;
    // Administrators read their branches from the database. Other roles take them from the
    // preference list for their department. With no department the options stay empty, and that
    // does not count as a failure.
    if (_role == Role::Admin) {
        if (_branchesFailed) { // read again: the spinner while it runs
            _branchesFailed = false;
            _branchesRead = false;
            emit changed();
        }
        const BranchNames read = co_await readBranchNames();
        // The object may be destroyed while the read is awaited; the QPointer is then null and
        // nothing may be touched.
        if (!self)
            co_return;
        failed = !read.names;
        if (read.names)
            options = *read.names;
        else
            emit message(read.failure);
    } else {
        const Preferences &store = Preferences::store();
        if (_department == Department::Dental)
            options = store.list(QStringLiteral("dentalPermissions")).value_or(QStringList());
        else if (_department == Department::Optical)
            options = store.list(QStringLiteral("opticalPermissions")).value_or(QStringList());
    }
    // On a failed read the options become an empty list, and `_branchesFailed` lets the page offer
    // a retry in place of the picker.
    _branchOptions = options;
    _branchesRead = true;
    _branchesFailed = failed;
    emit changed();
}

QStringList NewPatientState::faultyFields() const {
    QStringList faulty;
    // A field of blanks counts as filled; only Age must be a whole number.
    const QList<std::pair<const QString *, QString>> texts{{&name, QStringLiteral("name")},
                                                           {&nickname, QStringLiteral("nickname")},
                                                           {&nationality, QStringLiteral("nationality")},
                                                           {&address, QStringLiteral("address")},
                                                           {&mobile, QStringLiteral("mobile")},
                                                           {&telephone, QStringLiteral("telephone")},
                                                           {&email, QStringLiteral("email")}};
    for (const auto &[field, key] : texts)
        if (field->isEmpty())
            faulty << key;
    bool ageOk = false;
    // The age is trimmed before parsing, so "  42 " passes, while "", "4.2" and "42a" fail and
    // report "age".
    age.trimmed().toInt(&ageOk);
    if (!ageOk)
        faulty << QStringLiteral("age");
    // Compared as formatted days, so the time of day in `_today` plays no part.
    if (birthdate.toString(kDateFormat) == _today.date().toString(kDateFormat))
        faulty << QStringLiteral("birthdate"); // not picked: still the day the screen was opened
    if (gender.isEmpty())
        faulty << QStringLiteral("gender");
    if (dental() && patientType.isEmpty())
        faulty << QStringLiteral("type");
    if (!selectedBranch)
        faulty << QStringLiteral("branch");
    return faulty;
}

// Requires a known department as well as no faulty field, since `newRow` and the insert statement
// depend on it.
bool NewPatientState::entriesValid() const { return _department.has_value() && faultyFields().isEmpty(); }

namespace {

// The form's field and its label for each column it fills with a typed text.
struct TypedColumn {
    QLatin1StringView column, field, label;
};
// Maps each schema column that holds a typed text to the form field named as in `faultyFields` and
// to the label used in the message.
constexpr TypedColumn kTypedColumns[] = {
    {QLatin1StringView("name"), QLatin1StringView("name"), QLatin1StringView("Name")},
    {QLatin1StringView("nickname"), QLatin1StringView("nickname"), QLatin1StringView("Nickname")},
    {QLatin1StringView("nationality"), QLatin1StringView("nationality"), QLatin1StringView("Nationality")},
    {QLatin1StringView("homeaddress"), QLatin1StringView("address"), QLatin1StringView("Home Address")},
    {QLatin1StringView("mobilenumber"), QLatin1StringView("mobile"), QLatin1StringView("Mobile Number")},
    {QLatin1StringView("telephonenumber"), QLatin1StringView("telephone"), QLatin1StringView("Telephone Number")},
    {QLatin1StringView("emailaddress"), QLatin1StringView("email"), QLatin1StringView("E-mail Address")},
};

// What registration says of a text too long for `column`; `field` is set to
// the form's field that holds it.
QString tooLongText(const QString &column, QString &field) {
    for (const TypedColumn &c : kTypedColumns)
        if (column.compare(c.column, Qt::CaseInsensitive) == 0) {
            field = c.field;
            return messages::textTooLong(c.label);
        }
    // A column not in the table yields no field to highlight and the generic error.
    field.clear();
    return messages::genericError();
}

} // namespace

QString NewPatientState::insertStatement(bool dental) {
    return patient_columns::insertStatement(dental ? Department::Dental : Department::Optical);
}

PatientRecord NewPatientState::newRow() const {
    PatientRecord p;
    // The Optical fallback is never reached from `submitNewPx`, which calls this only after
    // `entriesValid` has confirmed a department.
    p.department = _department.value_or(Department::Optical);
    p.name = name;
    p.nickname = nickname;
    p.sex = gender;
    p.birthdate = birthdate.toString(kDateFormat);
    // Parsed as in `faultyFields`; an age that does not parse would become 0.
    p.age = age.trimmed().toInt();
    p.nationality = nationality;
    p.address = address;
    p.mobile = mobile;
    p.telephone = telephone;
    p.email = email;
    if (dental())
        p.ortho = patientType;
    // With no branch chosen, the column gets an empty text rather than an absent one.
    p.branchText = selectedBranch.value_or(QString()); // one branch: a list of one
    return p;
}

// `changed` is emitted first, so listeners of `message`, `created` or `repeatAsked` already see
// the settled outcome and `isLoading` false.
void NewPatientState::finish(Outcome outcome, const QString &text) {
    _outcome = outcome;
    _isLoading = false;
    emit changed();
    if (!text.isEmpty())
        emit message(text);
    if (outcome == Outcome::Created)
        emit created();
    if (outcome == Outcome::RepeatAsked)
        emit repeatAsked();
}

QCoro::Task<void> NewPatientState::submitAgain() {
    // Checked before setting the flag. If a submission were already running, `internetSubmit`
    // would return at once and the flag would carry over to the next, unconfirmed press.
    if (_isLoading)
        co_return;
    _repeatAllowed = true;
    co_await internetSubmit();
}

QCoro::Task<void> NewPatientState::internetSubmit() {
    if (_isLoading)
        co_return; // one submission at a time
    // The permission is taken out of the member while the connectivity check runs. It is restored
    // only when online, so a failed check means the user must answer YES again.
    const bool repeatAllowed = std::exchange(_repeatAllowed, false);
    _isLoading = true;
    _outcome = Outcome::None;
    _tooLongField.clear();
    emit changed();

    QPointer<NewPatientState> self(this);
    // The check waits at most `kResolveLimitMs` (15000 ms) and needs the host's first address to
    // be usable.
    const bool online = co_await connectivity::hostResolves(resolverSlot(), this, kResolveLimitMs,
                                                            connectivity::Needs::UsableFirstAddress);
    if (!self)
        co_return;
    _hasInternet = online;
    if (!online) {
        finish(Outcome::NoInternet, QStringLiteral("No internet connection."));
        co_return;
    }
    _repeatAllowed = repeatAllowed;
    co_await submitNewPx();
}

QCoro::Task<void> NewPatientState::submitNewPx() {
    QPointer<NewPatientState> self(this);
    if (!entriesValid()) {
        finish(Outcome::Invalid, QStringLiteral("Error, please review your entries!"));
        co_return;
    }
    const bool isDental = dental();
    const Params p = patient_columns::insertParams(newRow(), isDental ? Department::Dental : Department::Optical);

    // The form just registered, unchanged: asked first, never stored twice
    // by a second press alone.
    QStringList sent{_department ? departmentText(*_department) : QString()};
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        sent << it.key() + u'=' + it.value().toString();
    const QString values = sent.join(QChar(0x1f));
    // `std::exchange` runs only when the fingerprint matches, and it spends the permission on that
    // one submission. Otherwise the flag is cleared just below, so it never reaches a later press.
    if (values == _registered && !std::exchange(_repeatAllowed, false)) {
        finish(Outcome::RepeatAsked);
        co_return;
    }
    _repeatAllowed = false;

    // A unit of its own: a connection lost on the way is settled by the
    // unit's token, so the staff are told "created" only when the row was
    // stored, and never told it failed when it was.
    auto result = std::make_shared<QueryResult>();
    // Shared, because the too-long callback holds it and may run inside the write while this
    // coroutine is suspended.
    auto tooLong = std::make_shared<QString>();
    const std::optional<QString> failure = co_await runWrite(
        MySQLService::instance(), insertStatement(isDental), p,
        UnitTexts{.failed = messages::genericError(),
                  .unconfirmed = unconfirmedText(),
                  .tooLong = [tooLong](const QString &column) { return tooLongText(column, *tooLong); }},
        logs::patients(), QStringLiteral("a new patient could not be stored"), result);
    if (!self)
        co_return;
    // Set on every result. It stays empty unless the callback ran, which clears the previous
    // submission's field.
    _tooLongField = *tooLong;
    if (failure) {
        // The unit reports an unconfirmed write by returning the very `unconfirmed` text passed in
        // above, so equality with it tells that case apart from an ordinary failure.
        const bool unconfirmed = *failure == unconfirmedText();
        if (unconfirmed)
            _registered = values; // it may well be stored: a second press asks first
        finish(unconfirmed ? Outcome::Unconfirmed : Outcome::Failed, *failure);
        co_return;
    }
    // The generated PatientID of the stored row; remembering `values` makes a second press of the
    // same form ask before storing again.
    const quint64 id = result->insertId;
    _lastPatientId = id;
    _registered = values;
    finish(Outcome::Created);
}

} // namespace velmora
