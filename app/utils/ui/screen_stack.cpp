/*
 * Builds a screen's faces as pages of one stacked widget and switches between them. The
 * constructor adds the loading, failed and a blank content page, then shows loading; setContent
 * swaps the content page, offerRetry adds the button to the failed column once, and face reports
 * which page is shown by comparing the current widget.
 */
#include "app/utils/ui/screen_stack.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/spinner.h"
#include "engine/utils/ui/fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

QPushButton *tryAgainButton(QWidget *parent, const QString &objectName) {
    auto *b = new QPushButton(QStringLiteral("TRY AGAIN"), parent);
    b->setObjectName(objectName);
    b->setFont(fonts::montserrat(13, QFont::DemiBold));
    b->setCursor(Qt::PointingHandCursor);
    // The colour is read from AppColors::mainColor when the button is made, not later.
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; background: transparent; }")
            .arg(AppColors::mainColor().name()));
    return b;
}

ScreenStack::ScreenStack(QWidget *parent, QColor spinnerColor) : QStackedWidget(parent) {
    _loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(_loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner(_loading, spinnerColor), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    addWidget(_loading);

    _failed = new QWidget(this);
    _failedLayout = new QVBoxLayout(_failed);
    _failedLayout->addStretch(1);
    _failedText = makeFailedText(_failed);
    _failedLayout->addWidget(_failedText);
    _failedLayout->addStretch(1);
    addWidget(_failed);

    // A blank content page, so _content always has a page for showContent even before the screen
    // sets its own.
    setContent(new QWidget(this));
    showLoading();
}

void ScreenStack::setContent(QWidget *content) {
    // The new content is shown in place of the old only when the old one was the page on show.
    const bool shown = _content && currentWidget() == _content;
    if (_content) {
        removeWidget(_content);
        delete _content;
    }
    _content = content;
    addWidget(_content);
    if (shown)
        setCurrentWidget(_content);
}

QLabel *ScreenStack::makeFailedText(QWidget *parent, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("loadError"));
    label->setFont(fonts::montserrat(16));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void ScreenStack::showLoading() { setCurrentWidget(_loading); }

void ScreenStack::showFailed(const QString &text) {
    _failedText->setText(text);
    setCurrentWidget(_failed);
}

QPushButton *ScreenStack::offerRetry(std::function<void()> retry) {
    // The function is replaced on every call, even when the button exists; the click reads
    // _retried when pressed, so the latest one runs.
    _retried = std::move(retry);
    if (_retry)
        return _retry;
    _retry = tryAgainButton(_failed, QStringLiteral("retryButton"));
    connect(_retry, &QPushButton::clicked, this, [this] {
        if (_retried)
            _retried();
    });
    // Index 2 puts the button right under the text, which moves the lower stretch to index 3.
    _failedLayout->insertWidget(2, _retry, 0, Qt::AlignHCenter);
    // The text and its button stay together in the middle.
    _failedLayout->setStretch(3, 1);
    return _retry;
}

void ScreenStack::showContent() { setCurrentWidget(_content); }

ScreenStack::Face ScreenStack::face() const {
    if (currentWidget() == _loading)
        return Face::Loading;
    if (currentWidget() == _failed)
        return Face::Failed;
    if (currentWidget() == _content)
        return Face::Content;
    // Other is a page a screen added of its own.
    return Face::Other;
}

} // namespace velmora
