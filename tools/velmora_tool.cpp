// velmora-tool: the database upgrade, and small helpers for scripts/run and
// scripts/screenshots.
//
//   velmora-tool upgrade-database [--user NAME]
//                                     brings the configured database to this build's schema
//                                     version (with NAME: that account, its password from stdin)
//   velmora-tool schema-version       prints the schema version this build was made for
//   velmora-tool hash-password        reads a password from stdin, prints its hash
//   velmora-tool version              prints the version this build reports
//   velmora-tool platform             prints the platform name of app_versions
//   velmora-tool screenshots [DIR]    saves PNGs of the real screens (default build/screenshots)
//   velmora-tool tx-plan-picture JPG [SVG]
//                                     draws the treatment-plan chart (assets/images/tx_plan.jpg)
//   velmora-tool sign-update [--downgrade-from NEWER] KEY.pem VERSION FILE [PLATFORM]
//                                     writes FILE.sig, the update's statement signed with the
//                                     Ed25519 private key KEY.pem (PLATFORM: this build's own);
//                                     with --downgrade-from it may replace the newer version
//                                     NEWER, and that one alone
//
// The install step of an update is not among them: it is a program of its
// own, velmora-install-update (/usr/lib/velmora), the one program the polkit
// action of the update lets pkexec run as root. No command of this tool runs
// under pkexec (PKEXEC_UID set): an administrator's password typed at the
// update's prompt must never run anything else as root.
//
// The screenshots run against a demo database of their own (vtest_screens),
// made from db/schema.sql by root over the local server's socket and dropped at
// the end; the program's own database is never read or written. The local
// server's env file is $VELMORA_SCREENSHOTS_ENV (scripts/screenshots sets it),
// else <repo>/.localdb/env; the schema $VELMORA_SCREENSHOTS_SCHEMA, else
// <repo>/db/schema.sql, <repo> being two folders above the tool.

#include "engine/infra/schema.h"
#include "engine/platform/platform.h"
#include "engine/utils/ui/fonts.h"
#include "tools/tool_commands.h"
#include "tools/tx_plan_picture.h"
#include "tools/upgrade_database.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace velmora;

namespace {

int usage() {
    std::fputs(
        "usage: velmora-tool {upgrade-database [--user NAME] | schema-version | hash-password | version | platform |\n"
        "                    screenshots [DIR] | tx-plan-picture JPG [SVG] |\n"
        "                    sign-update [--downgrade-from NEWER] KEY.pem VERSION FILE [PLATFORM]}\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (std::getenv("PKEXEC_UID")) {
        std::fputs("velmora-tool does not run through pkexec: the administrator's password that Velmora asks for "
                   "is for installing a downloaded update alone (/usr/lib/velmora/velmora-install-update), and "
                   "no other command may run as root with it. Run the command as the account it is meant for, "
                   "or as root with sudo.\n",
                   stderr);
        return 1;
    }
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "upgrade-database")
        return upgradeDatabase(argc, argv);
    if (command == "schema-version" && argc == 2) {
        std::printf("%d\n", schema::builtVersion());
        return 0;
    }
    if (command == "hash-password" && argc == 2)
        return hashPassword(argc, argv);
    if ((command == "version" || command == "platform") && argc == 2) {
        QCoreApplication app(argc, argv);
        const auto &info = platform::Registry::packageInfo();
        std::printf("%s\n", qPrintable(command == "version" ? info.version() : info.platformName()));
        return 0;
    }
    if (command == "tx-plan-picture" && (argc == 3 || argc == 4)) {
        QGuiApplication app(argc, argv);
        fonts::load();
        return writeTxPlanPicture(QString::fromLocal8Bit(argv[2]),
                                  argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    if (command == "sign-update") {
        const bool downgrade = argc > 3 && std::strcmp(argv[2], "--downgrade-from") == 0;
        const int first = downgrade ? 4 : 2; // KEY.pem
        if ((argc != first + 3 && argc != first + 4) || (downgrade && argv[3][0] == '\0'))
            return usage();
        QCoreApplication app(argc, argv);
        const QString platformName = argc == first + 4 ? QString::fromLocal8Bit(argv[first + 3])
                                                       : platform::Registry::packageInfo().platformName();
        return signUpdate(QString::fromLocal8Bit(argv[first]), QString::fromLocal8Bit(argv[first + 1]),
                          QString::fromLocal8Bit(argv[first + 2]), platformName,
                          downgrade ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    if (command == "install-update") {
        std::fputs("The install step of an update is the program velmora-install-update: "
                   "sudo /usr/lib/velmora/velmora-install-update FILE\n",
                   stderr);
        return 2;
    }
    if (command == "screenshots" && argc <= 3) {
        const QString outdir = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("build/screenshots");
        return screenshots(argc, argv, outdir);
    }
    return usage();
}
