#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora::password {

// Argon2id through libsodium ("$argon2id$..." text, salt and limits inside).
// Hashing and verifying run off the UI thread.
QCoro::Task<QString> hash(QString plain);

// A stored value that is a hash is only ever verified; anything else is a
// legacy plain value, compared byte for byte (the caller then replaces it).
bool isHash(const QString &stored);
// Whether a hash's own parameters (memory, passes, lanes) stay within what a
// sign-in may cost; verify() refuses any other hash without computing it.
bool hashWithinLimits(const QString &stored);
// False for an empty typed or stored value, whatever the other one holds.
QCoro::Task<bool> verify(QString stored, QString plain);

} // namespace velmora::password
