/*
 * A full-page screen for drawing on an image for one patient and saving it. ImagePaintState holds
 * the patient, the paint controller, the upload flag and the back and save actions. The page is a
 * title bar with the patient's name and SAVE, above a ScreenStack with the painter as its content
 * and a loading face shown while isUploading is set. The state's signals drive the page: changed
 * refreshes the stack, message shows a message bar, and closed leads to leave(). openImagePaint
 * pushes the page onto the Navigator, or shows it as a window, and returns a task that yields
 * whether the image was uploaded.
 */
#include "app/pages/view_record/image_paint/image_paint.h"

#include "app/utils/app_colors.h"
#include "app/utils/drawing/image_painter.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/title_bar.h"
#include "engine/infra/completion.h"
#include "engine/pages/view_record/image_paint/image_paint_state.h"
#include "engine/utils/ui/fonts.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

ImagePaint::ImagePaint(QString pxName, int pxID, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imagePaint"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("velmora--ImagePaint { background-color: white; }"));
    // The state is made a child of the page, so it goes when the page is deleted.
    _state = new ImagePaintState(std::move(pxName), pxID, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto [header, row, back] = title_bar::make(this, QStringLiteral("imagePaintHeader"), QMargins(12, 10, 16, 10));
    connect(back, &QToolButton::clicked, this, [this] { _state->back(); });

    auto *title = _title = new QLabel(_state->pxName, header);
    title->setObjectName(QStringLiteral("imagePaintTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(fonts::poppins(17, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: #212121;"));
    title->setToolTip(_state->pxName);
    title->setMinimumWidth(40);
    // An Ignored width lets the label shrink below its text, so SAVE keeps its place; the event
    // filter then elides the name to fit.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->installEventFilter(this);
    row->addWidget(title, 1);

    auto *save = new QPushButton(QStringLiteral("SAVE"), header);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setFont(fonts::montserrat(14, QFont::DemiBold));
    save->setCursor(Qt::PointingHandCursor);
    save->setStyleSheet(QStringLiteral("QPushButton { background-color: white; color: %1; border: none;"
                                       " border-radius: 5px; padding: 8px 18px; }"
                                       "QPushButton:hover { background-color: #FFF3E0; }")
                            .arg(AppColors::mainColor().name()));
    auto *shadow = new QGraphicsDropShadowEffect(save);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 90));
    save->setGraphicsEffect(shadow);
    connect(save, &QPushButton::clicked, this, [this] { _state->save(); });
    row->addWidget(save);
    column->addWidget(header);

    // The drawing is the content; the spinner of the upload is the loading face.
    _body = new ScreenStack(this);
    // The painter draws through the state's paint controller, so what the state saves is what was
    // drawn.
    _painter = new ImagePainter(_state->paintController, ImagePaintState::kBackground, true, _body);
    _body->setContent(_painter);
    column->addWidget(_body, 1);

    connect(_state, &ImagePaintState::changed, this, &ImagePaint::refresh);
    connect(_state, &ImagePaintState::message, this, [this](const QString &text) {
        const QFont font = fonts::montserrat(14);
        showMessageBar(this, text, &font);
    });
    connect(_state, &ImagePaintState::closed, this, &ImagePaint::leave);
    refresh();
}

// A long name ends in "..." rather than running under SAVE; the tooltip keeps it whole.
bool ImagePaint::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _title && event->type() == QEvent::Resize)
        elideTitle();
    return QWidget::eventFilter(watched, event);
}

void ImagePaint::elideTitle() {
    // Elides the full name, not the shown text, so a wider label gets back the characters it lost.
    // setText runs only when the result differs.
    const QString shown = _title->fontMetrics().elidedText(_state->pxName, Qt::ElideRight, _title->width());
    if (shown != _title->text())
        _title->setText(shown);
}

void ImagePaint::refresh() {
    if (_state->isUploading)
        _body->showLoading();
    else
        _body->showContent();
}

void ImagePaint::leave(bool uploaded) {
    // The closed signal may come more than once; only the first call removes the page and emits
    // finished.
    if (_closed)
        return;
    _closed = true;
    Navigator *navigator = Navigator::instance();
    if (navigator && navigator->indexOf(this) >= 0) {
        // The top page is popped. A page buried under others is removed from the stack and deleted
        // later. A page that was shown as a window is hidden and deleted later.
        if (navigator->top() == this) {
            navigator->pop();
        } else {
            navigator->removeWidget(this);
            deleteLater();
        }
    } else {
        hide();
        deleteLater();
    }
    // Emitted after deleteLater, which only queues the deletion, so the page is still alive for
    // the receivers.
    emit finished(uploaded);
}

QCoro::Task<bool> openImagePaint(QWidget *record, QString pxName, int pxID) {
    auto *pad = new ImagePaint(std::move(pxName), pxID);
    // One completion is shared by both connections: finished completes it with the upload result,
    // and the page's destruction completes it with false.
    auto done = std::make_shared<Completion<bool>>();
    QObject::connect(pad, &ImagePaint::finished, pad, [done](bool uploaded) { done->complete(uploaded); });
    QObject::connect(pad, &QObject::destroyed, [done] { done->complete(false); });
    if (Navigator *navigator = Navigator::instance()) {
        navigator->push(pad);
    } else {
        // Without a Navigator the page is its own window over the record's window and takes that
        // window's size, or 825 by 750 when there is no record.
        pad->setParent(record ? record->window() : nullptr, Qt::Window);
        pad->resize(record ? record->window()->size() : QSize(825, 750));
        pad->show();
    }
    co_return co_await CompletionAwaiter<bool>(done);
}

} // namespace velmora
