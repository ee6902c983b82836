/*
 * Reads a password from standard input, hashes it with the password module and prints the hash on
 * one line. It exits with 1 and a message on standard error for an empty password, a result that
 * isHash rejects, or any thrown failure.
 */
#include "tools/tool_commands.h"

#include "engine/infra/password.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

using namespace velmora;

int hashPassword(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    // Only one trailing newline and then one carriage return are dropped, so "pw\n" and "pw\r\n"
    // both give "pw".
    if (!in.empty() && in.back() == '\n')
        in.pop_back();
    if (!in.empty() && in.back() == '\r')
        in.pop_back();
    if (in.empty()) {
        std::fputs("velmora-tool: empty password\n", stderr);
        return 1;
    }
    try {
        const QString hash = runToEnd(password::hash(QString::fromStdString(in)));
        if (!password::isHash(hash)) {
            std::fputs("velmora-tool: the password module gave no hash\n", stderr);
            return 1;
        }
        std::printf("%s\n", hash.toUtf8().constData());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-tool: hashing failed: %s\n", e.what());
    } catch (...) {
        std::fputs("velmora-tool: hashing failed\n", stderr);
    }
    return 1;
}
