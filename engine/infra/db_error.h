#pragma once

#include <QString>
#include <stdexcept>

namespace velmora {

// The server's number for a row whose key is already taken (ER_DUP_ENTRY).
inline constexpr unsigned int kDuplicateKeyError = 1062;
// A cluster node that is not part of the cluster's majority (cut off from the
// other nodes) refuses every statement that reads or writes the tables, and
// any transaction control, with this number ("WSREP has not yet prepared node
// for application use"). It is a definite answer, like a refused port:
// nothing ran, and asking the same node again at once gets the same.
inline constexpr unsigned int kNodeNotReadyError = 1047;

// The failure of a database call, as the calling screen receives it. The text is
// the server's or connector's own message, or one of the service's own texts.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, unsigned int errorNumber = 0)
        : std::runtime_error(message.toStdString()), _message(message), _errorNumber(errorNumber) {}

    const QString &message() const { return _message; }
    // The server's or connector's error number, 0 for the service's own errors.
    unsigned int errorNumber() const { return _errorNumber; }

private:
    QString _message;
    unsigned int _errorNumber;
};

// A COMMIT whose outcome could not be settled: the unit may or may not have
// been saved. The caller must not simply offer to do it again. The number is
// kNodeNotReadyError when settling stopped because the node refused to tell.
class CommitOutcomeUnknown : public DbError {
public:
    explicit CommitOutcomeUnknown(const QString &message, unsigned int errorNumber = 0)
        : DbError(message, errorNumber) {}
};

} // namespace velmora
