// velmora-install-update FILE: the root side of an update, a program of its
// own so that the administrator's password that pkexec asks for (the polkit
// action org.velmora.install-update names this program alone) runs nothing
// else. The desk's program downloaded and checked the package in the desk
// user's own folder, where anyone who runs as that user can change it
// afterwards; so the check that counts is made here, as root, on a copy in a
// folder only root can write, and the copy, not the user's file, is what apt
// installs.
#include "engine/infra/update_dialog_state.h"
#include "engine/infra/update_statement.h"
#include "engine/platform/platform.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

const char *const kRefused = "The update was not installed: ";
const char *const kInstalledPath = "/usr/lib/velmora/velmora-install-update";
const QByteArray kCopyPrefix = QByteArrayLiteral("velmora-update-");
const QByteArray kCopySuffix = QByteArrayLiteral(".deb");
constexpr qsizetype kAptTail = qsizetype{64} * 1024; // of apt's messages, kept for the reason of a failure

// The signal that asks the step to end (a hang-up, Ctrl-C, a kill); 0 while none came.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) { stopSignal = signal; }

// SIGHUP, SIGINT and SIGTERM end the step where it stands, its copy removed,
// instead of killing it with a partial copy left in root's folder. Blocking
// calls are interrupted (no SA_RESTART) so that the flag is seen at once; apt,
// once started, is left to end on its own (it gets the terminal's signals
// itself, and a package half unpacked is worse than one more minute).
// A reader of the step's messages that goes away (the desk's program ended)
// does not end it either: SIGPIPE is ignored, and writes to it fail quietly.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int refuse(const QString &reason) {
    std::fprintf(stderr, "%s%s\n", kRefused, qPrintable(reason));
    return 1;
}

std::optional<int> stopped() {
    if (!stopSignal)
        return std::nullopt;
    return refuse(QStringLiteral("the install step was stopped (%1) before the package was installed; nothing "
                                 "was installed and its copy was removed")
                      .arg(QString::fromLocal8Bit(strsignal(stopSignal))));
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Opens `path` for reading without following a link in its place; says what
// lies there when it cannot, a link being named so (not by the errno text).
int openNoFollow(const QString &path, const QString &what, QString *error) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0)
        return fd;
    const int openErrno = errno;
    struct stat st {};
    if (openErrno == ELOOP && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        *error = QStringLiteral("%1 is a link, not %2; nothing was installed").arg(path, what);
    else
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(openErrno)));
    return -1;
}

// The whole of a small file, opened without following a link; nothing when it
// cannot be read or is larger than `limit`.
std::optional<QByteArray> readSmallFile(const QString &path, qsizetype limit, QString *error) {
    const int fd = openNoFollow(path, QStringLiteral("the update's signed statement"), error);
    if (fd < 0)
        return std::nullopt;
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
        if (n < 0 && errno == EINTR && !stopSignal)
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
// Opened (its descriptor in `fd`) and locked, so that one install step at a
// time uses it; every copy found in it then is one a step before left
// (stopped by a power cut, say) and is removed.
QString checkedFolder(const QString &folder, int *fd) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
        return QStringLiteral("the folder %1 cannot be made: %2").arg(folder, errnoText());
    *fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (*fd < 0 || ::fstat(*fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
        (st.st_mode & (S_IWGRP | S_IWOTH)))
        return QStringLiteral("the folder %1 is not a folder that only root can write").arg(folder);
    if (::flock(*fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? QStringLiteral("another update is being installed on this desk; wait until it "
                                                     "has ended")
                                    : QStringLiteral("the folder %1 cannot be locked: %2").arg(folder, errnoText());
    const int listFd = ::dup(*fd);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return QStringLiteral("the folder %1 cannot be read: %2").arg(folder, errnoText());
    }
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // unlinkat removes a link itself, never what it points to.
        if (name.startsWith(kCopyPrefix) && name.endsWith(kCopySuffix) && ::unlinkat(*fd, entry->d_name, 0) != 0)
            return QStringLiteral("the stale copy %1/%2 cannot be removed: %3")
                .arg(folder, QFile::decodeName(name), errnoText());
    }
    return QString();
}

// What apt said of its failure: the packages it could not bring in (the lines
// under "The following packages have unmet dependencies:") and its error lines
// ("E: ..."), else its last line.
QString aptReason(const QByteArray &output) {
    QStringList reasons;
    QString last;
    bool unmet = false;
    for (const QByteArray &raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw).simplified();
        if (line.isEmpty()) {
            unmet = false;
            continue;
        }
        last = line;
        if (line.startsWith(QLatin1String("E: "))) {
            unmet = false;
            reasons << line.mid(3);
        } else if (line == QLatin1String("The following packages have unmet dependencies:")) {
            unmet = true;
        } else if (unmet) {
            reasons << line;
        }
    }
    const QString reason = reasons.isEmpty() ? last : reasons.join(QStringLiteral("; "));
    return reason.size() > 600 ? reason.left(600) + QStringLiteral("...") : reason;
}

int installUpdate(const QString &file, const QString &folder) {
    if (::geteuid() != 0)
        return refuse(QStringLiteral("installing an update needs root; the program asks for an administrator's "
                                     "password with pkexec (or run: sudo %1 FILE)")
                          .arg(QString::fromLatin1(kInstalledPath)));
    catchStopSignals();
    int folderFd = -1;
    const auto closeFolder = qScopeGuard([&folderFd] {
        if (folderFd >= 0)
            ::close(folderFd); // and its lock with it
    });
    if (const QString problem = checkedFolder(folder, &folderFd); !problem.isEmpty())
        return refuse(problem);

    QString error;
    const std::optional<QByteArray> statementFile =
        readSmallFile(file + QStringLiteral(".sig"), update::kMaxStatementBytes, &error);
    if (!statementFile) {
        if (const auto code = stopped())
            return *code;
        return refuse(error);
    }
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
    if (const QString older =
            update::olderRefusal(*statement, package.version(), QStringLiteral("the installed version"));
        !older.isEmpty())
        return refuse(older);

    const int in = openNoFollow(file, QStringLiteral("the downloaded file"), &error);
    if (in < 0)
        return refuse(error);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("%1 is not a file").arg(file));
    if (st.st_size > UpdateDialogState::kMaxDownloadBytes)
        return refuse(QStringLiteral("%1 is larger than an update may be").arg(file));
    if (const auto code = stopped())
        return *code;

    // The copy under a name of its own, readable by apt's download user.
    QByteArray copyPath = QFile::encodeName(folder) + '/' + kCopyPrefix + "XXXXXX" + kCopySuffix;
    const int out = ::mkostemps(copyPath.data(), int(kCopySuffix.size()), O_CLOEXEC);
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
        if (const auto code = stopped())
            return *code;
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
    if (const auto code = stopped())
        return *code;

    std::printf("The package is the signed update %s; installing it.\n", qPrintable(statement->version));
    std::fflush(stdout);
    QProcess apt;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    apt.setProcessEnvironment(env);
    apt.setProcessChannelMode(QProcess::MergedChannels);
    // apt and dpkg's scripts start with the dispositions they would have had.
    apt.setChildProcessModifier([] { std::signal(SIGPIPE, SIG_DFL); });
    QStringList args{QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("--no-install-recommends"),
                     QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=300")};
    if (statement->downgrade)
        args << QStringLiteral("--allow-downgrades");
    args << QFile::decodeName(copyPath);
    apt.start(QStringLiteral("/usr/bin/apt-get"), args);
    if (!apt.waitForStarted(-1))
        return refuse(QStringLiteral("apt-get could not be started: %1").arg(apt.errorString()));
    // apt's messages are passed on as they come, and the last of them kept
    // for the reason of a failure.
    QByteArray tail;
    const auto passOn = [&] {
        const QByteArray part = apt.readAll();
        std::fwrite(part.constData(), 1, size_t(part.size()), stdout);
        std::fflush(stdout);
        tail = (tail + part).right(kAptTail);
    };
    while (apt.state() != QProcess::NotRunning) {
        apt.waitForReadyRead(200);
        passOn();
    }
    passOn();
    if (apt.exitStatus() != QProcess::NormalExit || apt.exitCode() != 0) {
        const QString reason = aptReason(tail);
        return refuse(reason.isEmpty() ? QStringLiteral("apt-get could not install the package (exit %1) and gave "
                                                        "no reason; dpkg's log is /var/log/dpkg.log")
                                             .arg(apt.exitCode())
                                       : QStringLiteral("apt-get could not install the package (exit %1): %2")
                                             .arg(apt.exitCode())
                                             .arg(reason));
    }
    std::printf("The update %s is installed.\n", qPrintable(statement->version));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr,
                     "usage: %s FILE\n"
                     "  as root: copies the downloaded update FILE into /var/cache/velmora, checks the copy\n"
                     "  against FILE.sig with root's update key and installs the copy with apt-get\n",
                     kInstalledPath);
        return 2;
    }
    QCoreApplication app(argc, argv);
    return installUpdate(QString::fromLocal8Bit(argv[1]), QStringLiteral("/var/cache/velmora"));
}
