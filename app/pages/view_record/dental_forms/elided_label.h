/*
 * A one-line label that keeps its whole text apart from what it shows, and refits that text to its
 * width at every resize.
 */
#pragma once

#include "utils/ui/fonts.h"

#include <QColor>
#include <QLabel>
#include <QResizeEvent>

namespace velmora {

// A one-line Poppins label cut with an ellipsis when its room is short; the
// whole text stays in its tool tip.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString &text, QWidget *parent, int size = 16, const QColor &color = Qt::black,
                QFont::Weight weight = QFont::Normal)
        : QLabel(parent), _full(text) {
        setFont(fonts::poppins(size, weight));
        setTextFormat(Qt::PlainText);
        setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setToolTip(text);
        QLabel::setText(text);
    }
    // Asks for the whole text's width plus two pixels, so a layout with room to spare shows it
    // uncut.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(_full) + 2, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        // Always cut from the whole text, never from the shown one, so widening the label brings
        // back what a narrower size had cut.
        QLabel::setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
        QLabel::resizeEvent(event);
    }

private:
    QString _full;
};

} // namespace velmora
