#pragma once

#include <QLabel>
#include <QResizeEvent>

namespace velmora {

// A one-line label that, when its room is too small, shows its text cut with an
// ellipsis ("…") at a character boundary; the whole text stays its tool tip and
// fullText().
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr) : QLabel(parent), _full(text) {
        setToolTip(text);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        refit();
    }
    const QString &fullText() const { return _full; }
    void setFullText(const QString &text) {
        if (text == _full)
            return;
        _full = text;
        setToolTip(text);
        updateGeometry();
        refit();
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(_full) + 4, QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("M…")), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        refit();
    }
    void changeEvent(QEvent *event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            refit();
    }

private:
    void refit() { QLabel::setText(fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, width()))); }

    QString _full;
};

} // namespace velmora
