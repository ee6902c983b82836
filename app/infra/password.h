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
QCoro::Task<bool> verify(QString stored, QString plain);

} // namespace velmora::password
