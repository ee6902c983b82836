#pragma once

// What the patient record's tests share: their preferences file, their
// database, the signed-in user and the dialogs shown.

#include "infra/mysql_service.h"
#include "support/db_fixture.h"
#include "utils/shared_pref/preferences.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace velmora::test {

// Keeps the preferences in `prefsDir` and makes a fresh database (named after
// `tag`) that the program's service then uses.
inline std::unique_ptr<TestDatabase> openRecordDatabase(const QTemporaryDir &prefsDir, const QString &tag) {
    qputenv("VELMORA_PREFERENCES_FILE", prefsDir.filePath(QStringLiteral("preferences.json")).toUtf8());
    Preferences::store().reload();
    auto db = std::make_unique<TestDatabase>(tag);
    MySQLService::instance().setSettings(db->settings());
    return db;
}

// Signs "Ana Cruz" in with `role` in `department`, the patient `pxID` chosen (none when absent).
inline void signIn(const QString &role, const QString &department, const std::optional<QString> &pxID) {
    Preferences &store = Preferences::store();
    store.clear();
    store.setText(QStringLiteral("role"), role);
    store.setText(QStringLiteral("department"), department);
    store.setText(QStringLiteral("name"), QStringLiteral("Ana Cruz"));
    if (pxID)
        store.setText(QStringLiteral("pxID"), *pxID);
}

// The visible top-level dialog named `name`, if any.
inline QDialog *shownDialog(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

} // namespace velmora::test
