#pragma once

#include "engine/infra/connectivity.h"
#include "engine/model/department.h"
#include "engine/model/role.h"
#include "engine/pages/patient_record.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// Registration's values, its checks and its insert.
class NewPatientState : public QObject {
    Q_OBJECT
public:
    using Resolver = connectivity::Resolver;
    static void setResolver(Resolver resolver); // empty: host lookup
    static constexpr int kResolveLimitMs = 15000;

    // RepeatAsked: the form is the one just registered, unchanged; nothing
    // was stored and the screen asks before registering it once more.
    // Unconfirmed: the database never said whether the patient was stored;
    // the same form pressed again is asked about as a repeat.
    enum class Outcome { None, NoInternet, Invalid, Failed, Unconfirmed, Created, RepeatAsked };
    Q_ENUM(Outcome)

    // `start` reads the branch choices at once (not awaited), as the screen does.
    explicit NewPatientState(QObject *parent = nullptr, bool start = true);

    // The eight text fields, exactly as typed.
    QString name, nickname, age, nationality, address, mobile, telephone, email;
    QString gender;      // "", "Male" or "Female"
    QString patientType; // "", "O" or "N-O"
    QDate birthdate;     // starts at `today`
    std::optional<QString> selectedBranch;

    const QDateTime &today() const { return _today; }
    // The stored department; absent when it names neither ("None" for an
    // account without branches).
    std::optional<Department> department() const { return _department; }
    Role role() const { return _role; }
    bool dental() const { return _department == Department::Dental; }
    const QStringList &branchOptions() const { return _branchOptions; }
    bool branchesRead() const { return _branchesRead; }
    // An administrator's branches could not be read: the page offers TRY
    // AGAIN (getBranches) in place of an empty picker.
    bool branchesFailed() const { return _branchesFailed; }
    bool hasInternet() const { return _hasInternet; }
    bool isLoading() const { return _isLoading; }
    Outcome lastOutcome() const { return _outcome; }
    // The key of the last patient this state registered, 0 before.
    quint64 lastPatientId() const { return _lastPatientId; }

    QCoro::Task<void> getBranches();
    // Whether the entries may be stored (the department's rules included).
    bool entriesValid() const;
    // "SUBMIT": connectivity check, then submitNewPx. Never throws.
    QCoro::Task<void> internetSubmit();
    QCoro::Task<void> submitNewPx();
    // "YES" to registering the unchanged form once more: internetSubmit for
    // that one submission.
    QCoro::Task<void> submitAgain();

    // The fields that keep the entries from being valid, by name: "name",
    // "nickname", "age", "nationality", "address", "mobile", "telephone",
    // "email", "birthdate", "gender", "type", "branch".
    QStringList faultyFields() const;
    // The field whose text the database refused as too long for its column at
    // the last submission (by name as above), empty when none.
    const QString &tooLongField() const { return _tooLongField; }

    static QString insertStatement(bool dental);
    // The row the entries make: the typed texts as they are, the age parsed,
    // the birth date as "yyyy-MM-dd", and the one chosen branch.
    PatientRecord newRow() const;

signals:
    void changed();
    void message(const QString &text); // for the message bar
    void created();                    // the success dialog
    void repeatAsked();                // the same patient again? (see Outcome)

private:
    void finish(Outcome outcome, const QString &text = {});

    QDateTime _today;
    std::optional<Department> _department;
    Role _role = Role::None;
    QStringList _branchOptions;
    bool _branchesRead = false;
    bool _branchesFailed = false;
    bool _hasInternet = false;
    bool _isLoading = false;
    Outcome _outcome = Outcome::None;
    quint64 _lastPatientId = 0;
    QString _registered;         // the values of the last registration, as sent
    bool _repeatAllowed = false; // for the submission running now
    QString _tooLongField;
};

} // namespace velmora
