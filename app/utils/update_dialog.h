#pragma once

#include "app/utils/ui/dark_dialog.h"
#include "engine/infra/update_dialog_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class ProgressRing;

// Shown when this build's version differs from the recorded one. It cannot be
// closed: the only way on is "UPDATE NOW", and after the download "CLOSE",
// which hands the file to the install step and ends the program. The install
// step, velmora-install-update, runs as root (pkexec, whose polkit agent asks
// for an administrator's password) and checks the file once more there, since
// the desk user's folder it lies in can be changed by anyone who runs as that
// user. A desk whose desktop has no polkit agent is told the command an
// administrator installs the update with.
class UpdateDialog : public DarkDialog {
    Q_OBJECT
public:
    UpdateDialog(QString downloadUrl, QString version, QWidget *parent = nullptr);

    UpdateDialogState *state() const { return _state; }
    // The "Update Downloaded" dialog once it is open.
    DarkDialog *downloadedDialog() const { return _downloadedDialog; }

    void startDownload();

    // The install step: the command the downloaded file's path is added to,
    // run without a shell; by default "pkexec --disable-internal-agent
    // <folder>/velmora-install-update", the program installed with this one
    // (../lib/velmora beside it) or, when there is none there,
    // /usr/lib/velmora's. An empty list restores the default.
    static void setInstallCommand(const QStringList &command);
    static QStringList installCommand();
    // How the program ends after "CLOSE": QCoreApplication::exit by default.
    static void setExitHandler(std::function<void(int)> handler);

private:
    void showState();
    void showMacUpdateDialog();
    QCoro::Task<void> installAndExit(QString file);

    UpdateDialogState *_state = nullptr;
    ProgressRing *_ring = nullptr;
    QLabel *_percent = nullptr;
    QPushButton *_updateNow = nullptr;
    QPointer<DarkDialog> _downloadedDialog;
    QPointer<QLabel> _downloadedText;
    QPointer<QPushButton> _close;
    bool _installFailed = false; // the next "CLOSE" only ends the program
};

} // namespace velmora
