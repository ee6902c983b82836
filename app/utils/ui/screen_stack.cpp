#include "app/utils/ui/screen_stack.h"

#include "app/utils/ui/spinner.h"
#include "engine/utils/ui/fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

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
    _failedText = new QLabel(_failed);
    _failedText->setObjectName(QStringLiteral("loadError"));
    _failedText->setFont(fonts::montserrat(16));
    _failedText->setTextFormat(Qt::PlainText);
    _failedText->setAlignment(Qt::AlignCenter);
    _failedLayout->addWidget(_failedText);
    _failedLayout->addStretch(1);
    addWidget(_failed);

    setContent(new QWidget(this));
    showLoading();
}

void ScreenStack::setContent(QWidget *content) {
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

void ScreenStack::showLoading() { setCurrentWidget(_loading); }

void ScreenStack::showFailed(const QString &text) {
    _failedText->setText(text);
    setCurrentWidget(_failed);
}

void ScreenStack::showContent() { setCurrentWidget(_content); }

ScreenStack::Face ScreenStack::face() const {
    if (currentWidget() == _loading)
        return Face::Loading;
    if (currentWidget() == _failed)
        return Face::Failed;
    if (currentWidget() == _content)
        return Face::Content;
    return Face::Other;
}

} // namespace velmora
