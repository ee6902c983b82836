#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The commands of velmora-tool, one file each; each returns the process's exit code.

// sign-update: the statement of `file` for `version` on `platformName`, signed
// with the key in `keyFile`, as FILE.sig beside it (the address the program
// asks for); with `replaces`, a downgrade that may replace that version alone.
// A link at FILE.sig is refused, never written through.
int signUpdate(const QString &keyFile, const QString &version, const QString &file, const QString &platformName,
               const QString &replaces);
// hash-password: reads a password from stdin, prints its hash.
int hashPassword(int argc, char **argv);
// screenshots: saves PNGs of the real screens in `outdir`.
int screenshots(int argc, char **argv, const QString &outdir);

// Runs `task` to its end on a local event loop; what it throws is thrown again.
QString runToEnd(QCoro::Task<QString> task);
