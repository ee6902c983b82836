#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmora {

class ImagePainter;
class ImagePaintState;
class ScreenStack;

// The treatment-plan pad: a title bar (back arrow, the patient's name, "SAVE")
// over the drawing layer on the chart picture; a spinner while uploading. The
// drawing and the spinner are faces of one stack, so the drawing is kept
// whole through an upload that fails.
class ImagePaint : public QWidget {
    Q_OBJECT
public:
    ImagePaint(QString pxName, int pxID, QWidget *parent = nullptr);

    ImagePaintState *state() const { return _state; }
    ImagePainter *painter() const { return _painter; }

signals:
    // The pad has left the screen: true after an upload, false by the back arrow.
    void finished(bool uploaded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void elideTitle();
    void leave(bool uploaded);

    ImagePaintState *_state = nullptr;
    ScreenStack *_body = nullptr;
    ImagePainter *_painter = nullptr;
    QLabel *_title = nullptr;
    bool _closed = false;
};

// Shows the pad over `record` and waits for it: true after an upload.
QCoro::Task<bool> openImagePaint(QWidget *record, QString pxName, int pxID);

} // namespace velmora
