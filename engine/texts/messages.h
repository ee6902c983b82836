#pragma once

#include <QString>

namespace velmora::messages {

// The texts several screens show alike, kept in one place so that a wording
// changes everywhere at once. A screen's own texts stay with the screen.

// Any failure the user cannot act on (a lost connection, a refused statement).
inline QString genericError() { return QStringLiteral("An error has occurred."); }
// The same words without the full stop, where the screens show them so (the
// forms' load and send failures).
inline QString genericErrorShort() { return QStringLiteral("An error has occurred"); }
// A save whose commit the database never confirmed either way.
inline QString saveUnconfirmed() {
    return QStringLiteral("The database did not confirm the save. Check the record before entering it again.");
}
// A change to a list (stock, expenses, users, branches) that the database never
// confirmed either way.
inline QString changeUnconfirmed() {
    return QStringLiteral("The database did not confirm the change. Check the list before entering it again.");
}
// The patient changed at another desk while a dialog showed the older values.
inline QString changedElsewhere() {
    return QStringLiteral("This patient was changed elsewhere. The latest values are shown now.");
}
// Another desk held the patient's rows through every run of a save.
inline QString patientHeldElsewhere() {
    return QStringLiteral("This patient is being changed at another desk. Please try again.");
}
// The database refused to serve this desk for now (its server, a node of a
// cluster, is cut off from the others): a save that got this answer stored
// nothing, and one more attempt at once would get the same.
inline QString saveUnavailable() {
    return QStringLiteral("The database is not available for saving right now. Nothing was saved.");
}
// The same answer to a read.
inline QString readUnavailable() {
    return QStringLiteral("The database is not available right now. Please try again later.");
}
// A save whose commit was under way when the database stopped serving: the
// other servers of a cluster may have stored it, and only they can tell.
inline QString saveUnconfirmedUnavailable() {
    return QStringLiteral("The save could not be confirmed because the database is not available. Check the record "
                          "once it is back.");
}
// The same for a change to a list.
inline QString changeUnconfirmedUnavailable() {
    return QStringLiteral("The change could not be confirmed because the database is not available. Check the list "
                          "once it is back.");
}
// A text the server refused as too long for its column; `label` names the
// field as the screen shows it.
inline QString textTooLong(const QString &label) {
    return QStringLiteral("The text of \"%1\" is too long.").arg(label);
}
inline QString rolledBack() { return QStringLiteral("Database error. Transaction rolled back."); }

} // namespace velmora::messages
