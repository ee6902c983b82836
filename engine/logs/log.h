#pragma once

#include <QLoggingCategory>

namespace velmora::logs {

// One logging category per area, so that an administrator can turn an area's
// messages up or down with QT_LOGGING_RULES ("velmora.db.debug=true").
Q_DECLARE_LOGGING_CATEGORY(app)      // velmora.app: start-up, windows, lifecycle
Q_DECLARE_LOGGING_CATEGORY(db)       // velmora.db: connections, statements, transactions
Q_DECLARE_LOGGING_CATEGORY(settings) // velmora.settings: the settings file and environment
Q_DECLARE_LOGGING_CATEGORY(signIn)   // velmora.signin: sign-in and passwords
Q_DECLARE_LOGGING_CATEGORY(patients) // velmora.patients: the registry, new patients, the lists
Q_DECLARE_LOGGING_CATEGORY(record)   // velmora.record: a patient's record, entries, sales
Q_DECLARE_LOGGING_CATEGORY(forms)    // velmora.forms: signed forms, chart, history, drawing
Q_DECLARE_LOGGING_CATEGORY(stock)    // velmora.stock: inventory pages
Q_DECLARE_LOGGING_CATEGORY(reports)  // velmora.reports: day lists, expenses, financials
Q_DECLARE_LOGGING_CATEGORY(admin)    // velmora.admin: users, permissions, branches
Q_DECLARE_LOGGING_CATEGORY(update)   // velmora.update: the update check and download
Q_DECLARE_LOGGING_CATEGORY(drive)    // velmora.drive: the cloud drive
Q_DECLARE_LOGGING_CATEGORY(mail)     // velmora.mail: the hand-off to the mail program

} // namespace velmora::logs
