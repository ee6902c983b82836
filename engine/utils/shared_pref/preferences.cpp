/*
 * Keeps one process-wide Preferences, built on first use from the platform registry's saved map.
 * Reads come from that map; each setter changes it and then saves the whole map. The three handle
 * structs point at the same instance once initialised, so they all share one store.
 */
#include "engine/utils/shared_pref/preferences.h"

#include "engine/platform/platform.h"

namespace velmora {

// These start null, and each `get()` calls `init()` on first use, so no start-up order is needed.
Preferences *AccInfo::acc = nullptr;
Preferences *SelectedPatient::selected = nullptr;
Preferences *BranchFilter::bFilter = nullptr;

Preferences &Preferences::store() {
    // A function-local static is built once on its first call; its constructor loads the saved
    // values.
    static Preferences instance;
    return instance;
}

Preferences::Preferences() { reload(); }

// Replaces the in-memory map whole with what the role loads.
void Preferences::reload() { _values = platform::Registry::preferences().load(); }

std::optional<QString> Preferences::text(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    // Values of any other type are converted by `toString()`.
    if (it->typeId() == QMetaType::QStringList)
        return std::nullopt; // a list is not a text
    return it->toString();
}

std::optional<QStringList> Preferences::list(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    if (it->typeId() != QMetaType::QStringList)
        return std::nullopt; // a text is not a list
    return it->toStringList();
}

void Preferences::setText(const QString &key, const QString &value) {
    _values.insert(key, value);
    // Every change saves the whole map, so n setters mean n saves.
    save();
}

void Preferences::setList(const QString &key, const QStringList &value) {
    _values.insert(key, QStringList(value)); // the store keeps its own copy
    save();
}

void Preferences::remove(const QString &key) {
    _values.remove(key);
    save();
}

void Preferences::clear() {
    _values.clear();
    save();
}

// The whole copy goes to the platform; it saves in the background.
void Preferences::save() { platform::Registry::preferences().save(_values); }

Preferences &AccInfo::init() {
    acc = &Preferences::store();
    return *acc;
}

QStringList AccInfo::permittedBranches(Department department) {
    const QString key =
        department == Department::Dental ? QStringLiteral("dentalPermissions") : QStringLiteral("opticalPermissions");
    // Any department other than Dental reads the optical key. A missing key or a text value gives
    // an empty list.
    return get().list(key).value_or(QStringList{});
}

Preferences &SelectedPatient::init() {
    selected = &Preferences::store();
    return *selected;
}

Preferences &BranchFilter::init() {
    bFilter = &Preferences::store();
    return *bFilter;
}

} // namespace velmora
