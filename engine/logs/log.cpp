/*
 * Defines the logging categories, one per area of the program. Their dotted names are what
 * QT_LOGGING_RULES matches when an area's messages are turned up or down.
 */
#include "engine/logs/log.h"

namespace velmora::logs {

Q_LOGGING_CATEGORY(app, "velmora.app")
Q_LOGGING_CATEGORY(db, "velmora.db")
Q_LOGGING_CATEGORY(settings, "velmora.settings")
Q_LOGGING_CATEGORY(signIn, "velmora.signin")
Q_LOGGING_CATEGORY(patients, "velmora.patients")
Q_LOGGING_CATEGORY(record, "velmora.record")
Q_LOGGING_CATEGORY(forms, "velmora.forms")
Q_LOGGING_CATEGORY(stock, "velmora.stock")
Q_LOGGING_CATEGORY(reports, "velmora.reports")
Q_LOGGING_CATEGORY(admin, "velmora.admin")
Q_LOGGING_CATEGORY(update, "velmora.update")
Q_LOGGING_CATEGORY(drive, "velmora.drive")
Q_LOGGING_CATEGORY(mail, "velmora.mail")

} // namespace velmora::logs
