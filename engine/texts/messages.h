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
// A text the server refused as too long for its column; `label` names the
// field as the screen shows it.
inline QString textTooLong(const QString &label) {
    return QStringLiteral("The text of \"%1\" is too long.").arg(label);
}
inline QString rolledBack() { return QStringLiteral("Database error. Transaction rolled back."); }

} // namespace velmora::messages
