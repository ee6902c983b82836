#include "tools/tool_commands.h"

#include "engine/infra/update_statement.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Writes `bytes` as `path` through a new file beside it that is renamed over
// it: a link at `path` is refused, and nothing is ever written through one
// (the rename replaces a name, it never follows it). Gives the reason of a
// failure, or an empty text.
QString writeWithoutLinks(const QString &path, const QByteArray &bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link; the statement is not written through it (remove the link first)")
            .arg(path);
    // The temporary sits in the target's own directory so the final rename stays on one
    // filesystem; mkostemp rewrites the XXXXXX in place, hence a mutable buffer.
    QByteArray temporary = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.velmora-sig-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    bool renamed = false;
    // Runs on every return: the descriptor is always closed, and the temporary is removed unless
    // the rename already gave it the target's name.
    const auto cleanUp = qScopeGuard([&] {
        ::close(fd);
        if (!renamed)
            ::unlink(temporary.constData());
    });
    // write may store fewer bytes than asked, so the loop resumes from `done`; an interrupted call
    // is retried.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        done += n;
    }
    // mkostemp creates the file as 0600, so it is widened first; fsync flushes the bytes before
    // the name is replaced.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0 || ::rename(temporary.constData(), name.constData()) != 0)
        return QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    renamed = true;
    return QString();
}

} // namespace

int signUpdate(const QString &keyFile, const QString &version, const QString &file, const QString &platformName,
               const QString &replaces) {
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s cannot be read: %s\n", qPrintable(keyFile), qPrintable(key.errorString()));
        return 1;
    }
    QFile input(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole device and fails on a read error.
    if (!input.open(QIODevice::ReadOnly) || !hash.addData(&input)) {
        std::fprintf(stderr, "%s cannot be read: %s\n", qPrintable(file), qPrintable(input.errorString()));
        return 1;
    }
    QString error;
    const QByteArray statement = update::signStatement(
        {platformName, version, hash.result(), !replaces.isEmpty(), replaces}, key.readAll(), &error);
    // An empty result signals failure, with the reason in `error`.
    if (statement.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (const QString problem = writeWithoutLinks(file + QStringLiteral(".sig"), statement); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    // No newline is added after the statement.
    std::fputs(statement.constData(), stdout);
    return 0;
}
