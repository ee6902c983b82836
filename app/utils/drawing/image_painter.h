#pragma once

#include "engine/utils/drawing/paint_controller.h"

#include <QWidget>

class QAction;
class QMenu;
class QSlider;
class QStackedLayout;
class QToolButton;

namespace velmora {

class PaintCanvas;

// The drawing layer over a picture: a control bar ("Change Mode", "Change
// Color", "Change Brush Size", "Fill", "Undo", "Clear All Progress") above the
// picture, which is scaled to fit the space left; a spinner until the picture
// is decoded. Every control has an objectName ("paintMode", "paintColor",
// "paintBrush", "paintFill", "paintUndo", "paintClear"; the menus' actions
// "paintMode_<label>", "paintColor_<name>"; the width slider "paintBrushSlider").
class ImagePainter : public QWidget {
    Q_OBJECT
public:
    // Shows `controller`'s picture, decoding `assetPath` into it when the
    // controller has none yet.
    ImagePainter(PaintController *controller, const QString &assetPath, bool zoomEnabled = true,
                 QWidget *parent = nullptr);

    PaintController *controller() const { return _controller; }
    PaintCanvas *canvas() const { return _canvas; }
    // The picture could not be decoded.
    bool failed() const { return _failed; }

private:
    void refresh();
    QMenu *buildModeMenu();
    QMenu *buildColorMenu();
    QMenu *buildBrushMenu();
    QCoro::Task<void> load(QString assetPath);

    PaintController *_controller;
    PaintCanvas *_canvas = nullptr;
    QStackedLayout *_body = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_failedNote = nullptr;
    QToolButton *_mode = nullptr;
    QToolButton *_color = nullptr;
    QToolButton *_brush = nullptr;
    QToolButton *_fill = nullptr;
    QToolButton *_undo = nullptr;
    QList<QAction *> _modeActions;
    QSlider *_slider = nullptr;
    bool _failed = false;
};

// A small line icon of a paint mode.
QIcon paintModeIcon(PaintMode mode, const QColor &color, int size = 20);

} // namespace velmora
