#pragma once

#include "app/utils/ui/elided_label.h"
#include "engine/utils/ui/fonts.h"

#include <QColor>

namespace velmora {

// The chart's and the history's one-line Poppins label: cut with an ellipsis
// when its room is short, the whole text in its tool tip. It keeps a room of
// at least 40 pixels and asks for its whole text's width.
class ElidedFormLabel : public ElidedLabel {
public:
    ElidedFormLabel(const QString &text, QWidget *parent, int size = 16, const QColor &color = Qt::black,
                    QFont::Weight weight = QFont::Normal)
        : ElidedLabel(text, parent) {
        setFont(fonts::poppins(size, weight));
        setTextFormat(Qt::PlainText);
        setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumWidth(40);
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(fullText()) + 2, ElidedLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {40, ElidedLabel::minimumSizeHint().height()}; }
};

} // namespace velmora
