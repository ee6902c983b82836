// install-update: the root side of an update. The desk's program downloaded
// and checked the package in the desk user's own folder, where anyone who runs
// as that user can change it afterwards; so the check that counts is made
// here, as root, on a copy in a folder only root can write, and the copy, not
// the user's file, is what apt installs.
#include "tools/tool_commands.h"

#include "engine/infra/update_dialog_state.h"
#include "engine/infra/update_statement.h"
#include "engine/platform/platform.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

const char *const kRefused = "The update was not installed: ";

int refuse(const QString &reason) {
    std::fprintf(stderr, "%s%s\n", kRefused, qPrintable(reason));
    return 1;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The whole of a small file, opened without following a link; nothing when it
// cannot be read or is larger than `limit`.
std::optional<QByteArray> readSmallFile(const QString &path, qsizetype limit, QString *error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, errnoText());
        return std::nullopt;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        *error = QStringLiteral("%1 is not a signed update statement").arg(path);
        return std::nullopt;
    }
    QByteArray out(limit + 1, '\0');
    qsizetype have = 0;
    while (have <= limit) {
        const ssize_t n = ::read(fd, out.data() + have, size_t(limit + 1 - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, errnoText());
            return std::nullopt;
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > limit) {
        *error = QStringLiteral("%1 is not a signed update statement").arg(path);
        return std::nullopt;
    }
    out.truncate(have);
    return out;
}

// The folder the checked copies lie in: made root's, mode 0755, when missing;
// refused when it is anything else than a folder that only root can write.
QString checkedFolder(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
        return QStringLiteral("the folder %1 cannot be made: %2").arg(folder, errnoText());
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
        (st.st_mode & (S_IWGRP | S_IWOTH)))
        return QStringLiteral("the folder %1 is not a folder that only root can write").arg(folder);
    return QString();
}

} // namespace

int installUpdate(const QString &file, const QString &folder) {
    if (::geteuid() != 0)
        return refuse(QStringLiteral("installing an update needs root; the program asks for an administrator's "
                                     "password with pkexec (or run: sudo velmora-tool install-update FILE)"));
    QString error;
    const std::optional<QByteArray> statementFile =
        readSmallFile(file + QStringLiteral(".sig"), update::kMaxStatementBytes, &error);
    if (!statementFile)
        return refuse(error);
    // Root's key: the built-in one or root's own key file, never the user's.
    const update::Key key = update::resolveKey(update::builtInKey(), update::kSystemKeyFile);
    if (!key.problem.isEmpty())
        return refuse(key.problem);
    const std::optional<update::Statement> statement = update::readStatement(*statementFile, key.bytes, &error);
    if (!statement)
        return refuse(error);
    const auto &package = platform::Registry::packageInfo();
    if (statement->platform != package.platformName())
        return refuse(QStringLiteral("the signed update is for the platform \"%1\", not \"%2\"")
                          .arg(statement->platform.left(40), package.platformName()));
    if (update::compareVersions(statement->version, package.version()) < 0 && !statement->downgrade)
        return refuse(QStringLiteral("the signed update is version \"%1\", older than the installed version \"%2\", "
                                     "and is not signed as one that may replace newer versions")
                          .arg(statement->version.left(40), package.version()));

    if (const QString problem = checkedFolder(folder); !problem.isEmpty())
        return refuse(problem);
    const int in = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0)
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(file, errnoText()));
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("%1 is not a file").arg(file));
    if (st.st_size > UpdateDialogState::kMaxDownloadBytes)
        return refuse(QStringLiteral("%1 is larger than an update may be").arg(file));

    // The copy under a name of its own, readable by apt's download user.
    QByteArray copyPath = QFile::encodeName(folder) + "/velmora-update-XXXXXX.deb";
    const int out = ::mkostemps(copyPath.data(), 4, O_CLOEXEC);
    if (out < 0)
        return refuse(QStringLiteral("no copy can be made in %1: %2").arg(folder, errnoText()));
    const auto removeCopy = qScopeGuard([&] {
        ::close(out);
        ::unlink(copyPath.constData());
    });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, '\0');
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(QStringLiteral("%1 cannot be read: %2").arg(file, errnoText()));
        if (n == 0)
            break;
        copied += n;
        if (copied > UpdateDialogState::kMaxDownloadBytes)
            return refuse(QStringLiteral("%1 is larger than an update may be").arg(file));
        hash.addData(QByteArrayView(buffer.constData(), n));
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return refuse(QStringLiteral("the copy in %1 cannot be written: %2").arg(folder, errnoText()));
            done += w;
        }
    }
    if (hash.result() != statement->sha256)
        return refuse(QStringLiteral("%1 is not the package the update key signed (its SHA-256 differs from the "
                                     "signed one): it was changed after its download. Nothing was installed; "
                                     "download the update again.")
                          .arg(file));
    if (::fchmod(out, 0644) != 0 || ::fsync(out) != 0)
        return refuse(QStringLiteral("the copy in %1 cannot be written: %2").arg(folder, errnoText()));

    std::printf("The package is the signed update %s; installing it.\n", qPrintable(statement->version));
    std::fflush(stdout);
    QProcess apt;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    apt.setProcessEnvironment(env);
    apt.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args{QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("--no-install-recommends"),
                     QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=300")};
    if (statement->downgrade)
        args << QStringLiteral("--allow-downgrades");
    args << QFile::decodeName(copyPath);
    apt.start(QStringLiteral("/usr/bin/apt-get"), args);
    if (!apt.waitForStarted(-1))
        return refuse(QStringLiteral("apt-get could not be started: %1").arg(apt.errorString()));
    apt.waitForFinished(-1);
    if (apt.exitStatus() != QProcess::NormalExit || apt.exitCode() != 0)
        return refuse(QStringLiteral("apt-get could not install the package (exit %1); its messages are above")
                          .arg(apt.exitCode()));
    std::printf("The update %s is installed.\n", qPrintable(statement->version));
    return 0;
}
