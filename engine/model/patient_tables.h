#pragma once

#include "engine/model/department.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmora {

// The rules every screen of the patient registry shares: which tables a
// department uses, how a patient's branches are written, how a typed text goes
// into a LIKE pattern, and how an age follows from a birth date.
namespace patient_tables {

// The tables of a stored department text: "Dental" gives the dental tables,
// any other text the optical ones.
const DepartmentTables &forDepartment(const QString &department);

// A patient's branches joined by "/" (BranchList). Splitting drops nothing but
// the separators, so joining the split text gives it back.
QStringList splitBranchList(const QString &branchList);
QString joinBranchList(const QStringList &branches);

// The escape character of every LIKE the registry sends ("... LIKE :p ESCAPE '!'").
// It is not a backslash, so the patterns mean the same whatever the server's
// sql_mode says about backslashes.
inline constexpr char16_t kLikeEscape = u'!';
// `text` with the LIKE wildcards "%" and "_" and the escape character itself
// escaped, so it matches only itself.
QString escapeLike(const QString &text);
// Names that contain `text` anywhere, literally.
QString containsPattern(const QString &text);
// A BranchList holding the whole name `branch`, for the condition
// CONCAT('/', branch, '/') LIKE :pattern ESCAPE '!'. A branch whose name is
// part of another's ("North" and "North Hills") does not match the other.
QString branchPattern(const QString &branch);

// The three-character pieces of `text` (counted in characters, as the server
// counts them), each once, left to right; none for a text shorter than three.
QStringList trigrams(const QString &text);

// "Now" for ages and for the registration's starting date; tests fix it.
using Clock = std::function<QDateTime()>;
QDateTime now();
void setClock(Clock clock); // an empty one restores the system clock

// Age in years: whole days from `birthdate` ("yyyy-MM-dd", local midnight) to
// `at`, truncated toward zero, divided by 365 and rounded down (no leap-day
// correction; a birth date more than a day ahead gives a negative age).
// Absent when the text is not such a date.
std::optional<int> ageFromBirthdate(const QString &birthdate, const QDateTime &at);

// The same ages for many birth dates against one moment, without a local-time
// conversion per date: only a date whose age the moment's time of day could
// change (near a whole number of 365 days) takes the exact road above.
class AgeAt {
public:
    explicit AgeAt(const QDateTime &at);
    std::optional<int> operator()(const QString &birthdate) const;

private:
    QDateTime _at;
    qint64 _day = 0;     // the moment's local day (Julian day number)
    qint64 _msOfDay = 0; // and its local time of day
};

} // namespace patient_tables
} // namespace velmora
