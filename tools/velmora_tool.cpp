// velmora-tool: small helpers for scripts/run and scripts/screenshots.
//
//   velmora-tool hash-password        reads a password from stdin, prints its hash
//   velmora-tool version              prints the version this build reports
//   velmora-tool platform             prints the platform name of app_versions
//   velmora-tool screenshots [DIR]    saves PNGs of the real screens (default build/screenshots)
#include "app.h"
#include "infra/password.h"
#include "pages/main_screen.h"
#include "platform/platform.h"
#include "utils/navigator.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/fonts.h"
#include "utils/update_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

using namespace velmora;

namespace {

int usage() {
    std::fputs("usage: velmora-tool {hash-password | version | platform | screenshots [DIR]}\n", stderr);
    return 2;
}

struct Outcome {
    bool done = false;
    std::optional<QString> value;
    std::exception_ptr failure;
    QEventLoop *loop = nullptr;
};

QCoro::Task<void> runInto(QCoro::Task<QString> task, Outcome &out) {
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        out.failure = std::current_exception();
    }
    out.done = true;
    if (out.loop)
        out.loop->quit();
}

// Runs `task` to its end on a local event loop.
QString runToEnd(QCoro::Task<QString> task) {
    Outcome out;
    QEventLoop loop;
    auto runner = runInto(std::move(task), out);
    if (!out.done) {
        out.loop = &loop;
        loop.exec();
    }
    if (out.failure)
        std::rethrow_exception(out.failure);
    return *out.value;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int hashPassword(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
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

bool save(const QPixmap &picture, const QDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "velmora-tool: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The window as it looks with `dialog` open over it: dimmed, the dialog centred.
QPixmap withDialog(QWidget &root, QWidget *dialog) {
    dialog->adjustSize();
    QPixmap picture = root.grab();
    QPainter p(&picture);
    p.fillRect(QRect(QPoint(0, 0), root.size()), QColor(0, 0, 0, 138)); // the barrier behind a dialog
    const QPixmap d = dialog->grab();
    const QSize size = d.deviceIndependentSize().toSize();
    p.drawPixmap(QPoint((root.width() - size.width()) / 2, (root.height() - size.height()) / 2), d);
    return picture;
}

void storeAccount(const QString &username, const QString &name, const QString &role, const QString &department,
                  const QStringList &dental, const QStringList &optical) {
    Preferences &store = Preferences::store();
    store.clear();
    if (role != QLatin1String("Admin")) {
        store.setList(QStringLiteral("dentalPermissions"), dental);
        store.setList(QStringLiteral("opticalPermissions"), optical);
    }
    store.setText(QStringLiteral("role"), role);
    store.setText(QStringLiteral("department"), department);
    store.setText(QStringLiteral("name"), name);
    store.setText(QStringLiteral("username"), username);
}

int screenshots(int argc, char **argv, const QString &outdir) {
    // The pictures use a store of their own; the user's is never touched.
    QTemporaryDir prefs;
    if (!prefs.isValid())
        return 1;
    qputenv("VELMORA_PREFERENCES_FILE", prefs.filePath(QStringLiteral("preferences.json")).toUtf8());

    QApplication app(argc, argv);
    fonts::load();
    QDir dir;
    if (!dir.mkpath(outdir)) {
        std::fprintf(stderr, "velmora-tool: cannot create %s\n", qPrintable(outdir));
        return 1;
    }
    dir.setPath(outdir);

    App root;
    root.setWindowTitle(QString());
    root.resize(825, 750);
    root.show();
    wait(1500); // the sign-in page reads the version, then shows its form
    bool ok = save(root.grab(), dir, QStringLiteral("01_sign_in.png"));

    {
        auto *dialog = new UpdateDialog(QStringLiteral("https://updates.example.invalid/velmora/velmora-update.tar.gz"),
                                        &root);
        dialog->show();
        wait(500);
        ok = save(withDialog(root, dialog), dir, QStringLiteral("02_update_dialog.png")) && ok;
        delete dialog; // it refuses to be closed
    }

    storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                 QStringLiteral("Dental"), {}, {});
    root.navigator()->replaceAll(new MainScreen);
    wait(500);
    ok = save(root.grab(), dir, QStringLiteral("03_main_admin.png")) && ok;
    if (auto *logout = root.findChild<QPushButton *>(QStringLiteral("menu_logout"))) {
        logout->click();
        wait(300);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("logoutDialog") && w->isVisible()) {
                ok = save(withDialog(root, w), dir, QStringLiteral("05_logout_dialog.png")) && ok;
                w->close();
            }
        }
        wait(100);
    }

    storeAccount(QStringLiteral("rhea"), QStringLiteral("Rhea Santos"), QStringLiteral("Receptionist"),
                 QStringLiteral("Optical"), {}, {QStringLiteral("Main Branch")});
    root.navigator()->replaceAll(new MainScreen);
    wait(500);
    ok = save(root.grab(), dir, QStringLiteral("04_main_receptionist.png")) && ok;
    if (auto *group = root.findChild<QPushButton *>(QStringLiteral("menu_inventory"))) {
        group->click(); // the optical inventory group, open
        wait(300);
        ok = save(root.grab(), dir, QStringLiteral("06_main_receptionist_inventory.png")) && ok;
    }

    Preferences::store().clear();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "hash-password" && argc == 2)
        return hashPassword(argc, argv);
    if ((command == "version" || command == "platform") && argc == 2) {
        QCoreApplication app(argc, argv);
        const auto &info = platform::Registry::packageInfo();
        std::printf("%s\n", qPrintable(command == "version" ? info.version() : info.platformName()));
        return 0;
    }
    if (command == "screenshots" && argc <= 3) {
        const QString outdir = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("build/screenshots");
        return screenshots(argc, argv, outdir);
    }
    return usage();
}
