#pragma once

#include "engine/model/department.h"
#include "engine/model/role.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace velmora {

// The one persistent store of text keys. Reads come from the copy in memory;
// writes change that copy at once and are saved in the background through the
// platform's preferences role. A key never written reads as absent.
class Preferences {
public:
    static Preferences &store(); // loaded at first use

    std::optional<QString> text(const QString &key) const;
    // The common reading of a text: absent becomes "null".
    QString textOrNull(const QString &key) const { return text(key).value_or(QStringLiteral("null")); }
    std::optional<QStringList> list(const QString &key) const;

    void setText(const QString &key, const QString &value);
    void setList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    void clear();

    // Reloads from the platform role (tests, and start-up after a role change).
    void reload();

private:
    Preferences();
    void save();
    QVariantMap _values; // QString or QStringList
};

// Handles on the store, set once at start-up.
struct AccInfo {
    static Preferences *acc;
    static Preferences &init();
    static Preferences &get() { return acc ? *acc : init(); }
    // The signed-in account's role ("role"); Role::None when signed out or unknown.
    static Role role() { return roleFromText(get().textOrNull(QStringLiteral("role"))); }
    // The department the account works in now ("department"), read as the
    // registry reads it: "Dental" is dental, anything else optical.
    static Department department() { return departmentOrOptical(get().textOrNull(QStringLiteral("department"))); }
    // The branches the account may see in `department`, as sign-in stored them
    // ("dentalPermissions", "opticalPermissions"); empty when none are.
    static QStringList permittedBranches(Department department);
};
struct SelectedPatient {
    static Preferences *selected;
    static Preferences &init();
    static Preferences &get() { return selected ? *selected : init(); }
};
struct BranchFilter {
    static Preferences *bFilter;
    static Preferences &init();
    static Preferences &get() { return bFilter ? *bFilter : init(); }
    // The branch handed from a per-branch list to the page it opens ("bFilter").
    static std::optional<QString> branch() { return get().text(QStringLiteral("bFilter")); }
    static void setBranch(const QString &branch) { get().setText(QStringLiteral("bFilter"), branch); }
    // Drops it from the store once the page has read it; the page keeps its own copy.
    static void removeBranch() { get().remove(QStringLiteral("bFilter")); }
};

} // namespace velmora
