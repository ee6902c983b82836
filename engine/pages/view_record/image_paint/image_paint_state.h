#pragma once

#include "engine/utils/drawing/paint_controller.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

namespace velmora {

// The treatment-plan pad's state: the drawing over the chart picture, the
// upload flag, and the upload of the rendered picture to the drive folder.
class ImagePaintState : public QObject {
    Q_OBJECT
public:
    // The picture the plan is drawn on.
    static inline const QString kBackground = QStringLiteral(":/images/tx_plan.jpg");
    // The uploaded file's type: the bytes are a PNG picture.
    static inline const QString kFileType = QStringLiteral("image/png");

    // `pxID` names the patient in the log; the name never goes there.
    ImagePaintState(QString pxName, int pxID, QObject *parent = nullptr);

    // The file name of the upload: the patient's name without any blank; no extension.
    static QString fileNameFor(const QString &pxName);

    // SAVE: ignored while uploading; otherwise renders and uploads (not awaited).
    void save();
    // The back arrow: ignored (false) while uploading; otherwise the pad closes with false.
    bool back();

    // Renders the drawing and uploads it. Never throws: a failure clears the
    // upload flag and reports through `message`.
    QCoro::Task<void> prepareImage();
    // Signs in as the service account and creates the file; throws on failure.
    QCoro::Task<void> authenticateAndUploadFile(QByteArray png, QString fileName);

    QString pxName;
    int pxID = 0;
    PaintController *paintController = nullptr;
    bool isUploading = false;
    QStringList driveScopes;

signals:
    void changed();                    // rebuild
    void message(const QString &text); // for the message bar
    void closed(bool uploaded);        // the pad is done

private:
    void stopUploading(const QString &text);
};

} // namespace velmora
