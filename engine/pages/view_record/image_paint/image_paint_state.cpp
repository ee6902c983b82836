/*
 * Lets the user save a painted treatment plan picture to Google Drive or leave the screen. save
 * starts prepareImage without awaiting it; prepareImage checks that a picture and the drive
 * settings exist, sets isUploading, renders the picture as PNG and calls
 * authenticateAndUploadFile, which loads the service account and creates the file in the
 * configured folder. isUploading blocks save and back while an upload runs; stopUploading clears
 * it and shows a message, and a finished upload emits closed(true). Failures are logged and turned
 * into messages: one each for the two kinds of credentials-file error, the generic one for
 * everything else.
 */
#include "engine/pages/view_record/image_paint/image_paint_state.h"

#include "engine/infra/drive_client.h"
#include "engine/infra/settings.h"
#include "engine/logs/log.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"

#include <QPointer>

namespace velmora {

using drive::DriveClient;
using drive::DriveError;

ImagePaintState::ImagePaintState(QString name, int patientId, QObject *parent)
    : QObject(parent), pxName(std::move(name)), pxID(patientId), paintController(new PaintController(this)),
      driveScopes{drive::kDriveFileScope} {}

// Only plain spaces are removed, so "A B C" becomes "ABC"; tabs and other characters stay.
QString ImagePaintState::fileNameFor(const QString &pxName) {
    QString name = pxName;
    name.remove(u' ');
    return name;
}

void ImagePaintState::save() {
    if (isUploading)
        return;
    // The lambda hands any text it receives to stopUploading, which also clears the busy flag.
    runDetached(prepareImage(), logs::drive(), this, [this](const QString &text) { stopUploading(text); });
}

bool ImagePaintState::back() {
    // Refused during an upload, so the screen does not close under it; false tells the caller
    // nothing happened.
    if (isUploading)
        return false;
    emit closed(false);
    return true;
}

void ImagePaintState::stopUploading(const QString &text) {
    isUploading = false;
    emit changed();
    emit message(text);
}

QCoro::Task<void> ImagePaintState::prepareImage() {
    // Shows after each co_await whether the object was destroyed meanwhile; touching members then
    // would use freed memory.
    QPointer<ImagePaintState> self(this);
    // The same check as in save, for a call that does not come through save.
    if (isUploading)
        co_return;
    // Nothing starts that could not end in an upload.
    if (!paintController->hasImage()) {
        emit message(paintController->isLoading() ? QStringLiteral("The picture is still loading")
                                                  : QStringLiteral("The picture could not be loaded"));
        co_return;
    }
    const Settings &settings = Settings::current();
    if (settings.driveFolder.trimmed().isEmpty() || settings.credentialsFile.trimmed().isEmpty()) {
        qCWarning(logs::drive) << "no drive folder or credentials file is set (drive_folder, drive_credentials)";
        emit message(QStringLiteral("Google Drive is not set up"));
        co_return;
    }

    // Set before the first suspension, so a save or back pressed while the picture renders is
    // refused.
    isUploading = true;
    emit changed();
    try {
        const QByteArray png = co_await paintController->renderPng();
        if (!self)
            co_return;
        // An empty render ends here without an upload, clearing the flag through stopUploading.
        if (png.isEmpty()) {
            qCWarning(logs::drive) << "the treatment plan rendered no bytes";
            stopUploading(QStringLiteral("The picture could not be saved"));
            co_return;
        }
        co_await authenticateAndUploadFile(png, fileNameFor(pxName));
        if (!self)
            co_return;
        emit closed(true);
    } catch (const DriveError &e) {
        qCWarning(logs::drive).noquote() << "treatment plan upload:" << e.text();
        // The two credentials-file kinds get their own messages; any other drive error gets the
        // generic one.
        if (self)
            stopUploading(e.kind() == DriveError::Kind::Exposed
                              ? QStringLiteral("The drive credentials file can be read by other users")
                          : e.kind() == DriveError::Kind::Untrusted
                              ? QStringLiteral("The drive credentials file is not private to this user")
                              : messages::genericErrorShort());
    } catch (const std::exception &e) {
        qCWarning(logs::drive) << "treatment plan upload:" << e.what();
        if (self)
            stopUploading(messages::genericErrorShort());
    } catch (...) {
        qCWarning(logs::drive) << "treatment plan upload failed";
        if (self)
            stopUploading(messages::genericErrorShort());
    }
}

QCoro::Task<void> ImagePaintState::authenticateAndUploadFile(QByteArray png, QString fileName) {
    const Settings &settings = Settings::current();
    // Settings are read again here, and the folder is trimmed as in the check in prepareImage.
    const drive::ServiceAccount account = drive::ServiceAccount::load(settings.credentialsFile);
    drive::NewFile file;
    file.name = fileName;
    file.mimeType = kFileType;
    file.parents = {settings.driveFolder.trimmed()};
    file.content = png;
    // The returned id of the new file serves only the log line below.
    const QString id = co_await DriveClient::shared().createFile(account, driveScopes, file);
    // The patient by number, not by name: the log is no place for who was treated.
    qCInfo(logs::drive).noquote()
        << QStringLiteral("treatment plan of patient %1 uploaded as file %2").arg(pxID).arg(id);
}

} // namespace velmora
