#pragma once

#include "app/utils/ui/dark_dialog.h"
#include "engine/infra/update_dialog_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class ProgressRing;

// Shown when this build's version differs from the recorded one. It cannot be
// closed: the only way on is "UPDATE NOW", and after the download "CLOSE",
// which hands the file to the desktop's opener and ends the program.
class UpdateDialog : public DarkDialog {
    Q_OBJECT
public:
    UpdateDialog(QString downloadUrl, QString version, QWidget *parent = nullptr);

    UpdateDialogState *state() const { return _state; }
    // The "Update Downloaded" dialog once it is open.
    DarkDialog *downloadedDialog() const { return _downloadedDialog; }

    void startDownload();

    // The program that is given the downloaded file as its one argument
    // ("xdg-open"), run without a shell.
    static void setOpenerProgram(const QString &program);
    static QString openerProgram();
    // How the program ends after "CLOSE": QCoreApplication::exit by default.
    static void setExitHandler(std::function<void(int)> handler);

private:
    void showState();
    void showMacUpdateDialog();
    QCoro::Task<void> closeAndExit(QString file);

    UpdateDialogState *_state = nullptr;
    ProgressRing *_ring = nullptr;
    QLabel *_percent = nullptr;
    QPushButton *_updateNow = nullptr;
    QPointer<DarkDialog> _downloadedDialog;
};

} // namespace velmora
