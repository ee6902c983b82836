#include "tools/tool_commands.h"

#include "engine/infra/update_statement.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

using namespace velmora;

int signUpdate(const QString &keyFile, const QString &version, const QString &file, const QString &platformName,
               bool downgrade) {
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s cannot be read: %s\n", qPrintable(keyFile), qPrintable(key.errorString()));
        return 1;
    }
    QFile input(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!input.open(QIODevice::ReadOnly) || !hash.addData(&input)) {
        std::fprintf(stderr, "%s cannot be read: %s\n", qPrintable(file), qPrintable(input.errorString()));
        return 1;
    }
    QString error;
    const QByteArray statement =
        update::signStatement({platformName, version, hash.result(), downgrade}, key.readAll(), &error);
    if (statement.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QSaveFile out(file + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(statement) != statement.size() || !out.commit()) {
        std::fprintf(stderr, "%s.sig cannot be written: %s\n", qPrintable(file), qPrintable(out.errorString()));
        return 1;
    }
    std::fputs(statement.constData(), stdout);
    return 0;
}
