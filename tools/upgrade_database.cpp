/*
 * Parses the optional --user, loads the settings, and with --user swaps in that account and a
 * password read from standard input. It then opens an admin connection and runs the schema
 * upgrade, printing each progress line as it arrives. Bad arguments exit with 2, other failures
 * with 1 after a message on stderr, and a successful upgrade with 0.
 */
#include "tools/upgrade_database.h"

#include "engine/infra/schema.h"
#include "engine/infra/settings.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace velmora;

namespace {

// One line from standard input; on a terminal asked for and not echoed.
std::string readPassword(const QString &prompt) {
    // Only a terminal gets the prompt and echo turned off; piped input is read as it comes.
    const bool terminal = isatty(STDIN_FILENO);
    termios before{};
    if (terminal) {
        std::fprintf(stderr, "%s", qPrintable(prompt));
        std::fflush(stderr);
        // The saved settings are restored after reading; TCSAFLUSH drops any input typed before
        // the switch.
        tcgetattr(STDIN_FILENO, &before);
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        // Prints the newline that the hidden Enter did not.
        std::fputc('\n', stderr);
    }
    // Drops a trailing carriage return so that CRLF input does not end up in the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

int fail(const QString &text) {
    std::fprintf(stderr, "velmora-tool: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int upgradeDatabase(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString user;
    // Arguments start at 2, after the program and the command. Any other argument, or --user with
    // no value, prints the usage and exits with 2; a repeated --user keeps the last one.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--user" && i + 1 < argc) {
            user = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fputs("usage: velmora-tool upgrade-database [--user NAME]\n", stderr);
            return 2;
        }
    }

    const Settings settings = Settings::load();
    if (!settings.fileProblem.isEmpty())
        return fail(settings.fileProblem);
    DbSettings db = settings.db;
    if (!user.isEmpty()) {
        db.user = user;
        // With --user the configured password is always replaced by the one read here, even if
        // that is empty.
        db.password = QString::fromStdString(readPassword(QStringLiteral("Password of %1 on %2: ").arg(user, db.host)));
    }
    // Checked after the override, so --user can supply an account that the settings lack.
    if (db.user.isEmpty())
        return fail(
            QStringLiteral("no database account: set db_user in %1 or give --user NAME").arg(Settings::defaultPath()));

    std::printf("Database %s on %s:%d, account %s.\n", qPrintable(db.database), qPrintable(db.host), db.port,
                qPrintable(db.user));
    QString error;
    const auto connection = schema::AdminConnection::open(db, &error);
    if (!connection)
        return fail(QStringLiteral("cannot connect: %1").arg(error));
    // Each line is flushed so progress shows at once even when stdout is a pipe.
    const schema::UpgradeResult result = schema::upgrade(connection->handle(), [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    if (!result.ok)
        return fail(result.error);
    std::printf("The database has schema version %d.\n", result.to);
    return 0;
}
