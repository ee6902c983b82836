#pragma once

#include <QColor>
#include <QStackedWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// The TRY AGAIN of a failed load: flat, in the main colour, underlined while
// it has the keyboard focus.
QPushButton *tryAgainButton(QWidget *parent, const QString &objectName);

// A screen's three faces, built once as the pages of one stacked widget: the
// spinner while it loads (objectName "spinner"), the message when loading
// failed (objectName "loadError", plain text in Montserrat 16, centred), and the
// content the screen sets. Switching faces only changes the page shown; nothing
// is rebuilt, so widgets found once stay valid for the screen's life. It starts
// on the loading face. A screen with a face of its own more ("choose a branch")
// adds it as a page of the stack and shows it with setCurrentWidget.
class ScreenStack : public QStackedWidget {
    Q_OBJECT
public:
    enum class Face { Loading, Failed, Content, Other };

    explicit ScreenStack(QWidget *parent = nullptr, QColor spinnerColor = QColor());

    // The content face; the stack takes `content` as its child, replacing
    // (and deleting) any content set before.
    void setContent(QWidget *content);
    QWidget *content() const { return _content; }

    void showLoading();
    // The failed face, saying `text`.
    void showFailed(const QString &text);
    void showContent();
    Face face() const;

    // The text of a failed load ("loadError"): "Montserrat" 16, plain,
    // centred and wrapped; the failed face's, and that of a screen that makes
    // a failed face of its own.
    static QLabel *makeFailedText(QWidget *parent, const QString &text = QString());

    // The failed face's text and its column, for a screen that styles the
    // message or puts a retry under it: the column holds a stretch (index 0),
    // the text (1) and a stretch (2); what goes under the text is inserted at 2.
    QLabel *failedText() const { return _failedText; }
    QVBoxLayout *failedLayout() const { return _failedLayout; }
    // TRY AGAIN ("retryButton", the main colour) under the failed face's text;
    // each press runs `retry`. Made once: a second call only changes what runs.
    QPushButton *offerRetry(std::function<void()> retry);
    QPushButton *retryButton() const { return _retry; }

private:
    QWidget *_loading = nullptr;
    QWidget *_failed = nullptr;
    QWidget *_content = nullptr;
    QLabel *_failedText = nullptr;
    QVBoxLayout *_failedLayout = nullptr;
    QPushButton *_retry = nullptr;
    std::function<void()> _retried;
};

} // namespace velmora
