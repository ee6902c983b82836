#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The commands of velmora-tool, one file each; each returns the process's exit code.

// sign-update: the statement of `file` for `version` on `platformName`, signed
// with the key in `keyFile`, as FILE.sig beside it (the address the program asks for).
int signUpdate(const QString &keyFile, const QString &version, const QString &file, const QString &platformName,
               bool downgrade);
// install-update: as root, copies `file` into `folder` (made root's when
// missing), checks the copy against `file`.sig with root's update key and
// installs the copy with apt-get; refuses, saying why, anything else.
int installUpdate(const QString &file, const QString &folder);
// hash-password: reads a password from stdin, prints its hash.
int hashPassword(int argc, char **argv);
// screenshots: saves PNGs of the real screens in `outdir`.
int screenshots(int argc, char **argv, const QString &outdir);

// Runs `task` to its end on a local event loop; what it throws is thrown again.
QString runToEnd(QCoro::Task<QString> task);
