#include "app/pages/view_record/dental_forms/choice_mark.h"

#include "app/utils/app_colors.h"
#include "engine/utils/ui/fonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora {

namespace {
constexpr int kMarkBox = 24;
} // namespace

ChoiceMark::ChoiceMark(QWidget *parent, const QString &text, bool selected, bool locked,
                       std::function<void(bool)> onTap)
    : QWidget(parent), _text(text), _selected(selected), _locked(locked), _onTap(std::move(onTap)) {
    setFont(fonts::poppins(16));
    setToolTip(text);
    setProperty("selected", selected);
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChoiceMark::setSelected(bool selected) {
    if (selected == _selected)
        return;
    _selected = selected;
    setProperty("selected", selected);
    update();
}

void ChoiceMark::setLocked(bool locked) {
    if (locked == _locked)
        return;
    _locked = locked;
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QSize ChoiceMark::sizeHint() const {
    return {kMarkBox + 6 + fontMetrics().horizontalAdvance(_text) + 2, qMax(kMarkBox, fontMetrics().height()) + 4};
}

QSize ChoiceMark::minimumSizeHint() const { return {kMarkBox + 40, sizeHint().height()}; }

void ChoiceMark::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(3, (height() - 18) / 2.0, 18, 18);
    p.setPen(QPen(AppColors::mainColorFix(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::mainColorFix());
        p.drawEllipse(ring.center(), 5, 5);
    }
    p.setPen(Qt::black);
    const QRect textRect(kMarkBox + 6, 0, width() - kMarkBox - 6, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(_text, Qt::ElideRight, textRect.width()));
}

void ChoiceMark::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ChoiceMark::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (!_locked && _onTap)
        _onTap(event->position().x() < kMarkBox);
}

} // namespace velmora
