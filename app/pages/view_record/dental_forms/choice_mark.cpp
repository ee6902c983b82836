/*
 * Paints a ring, filled with a dot while selected, followed by the mark's text elided to fit.
 * Mouse releases and Space, Select, Return or Enter go to `onTap` unless the mark is locked; the
 * tap never changes `_selected` itself, so the owner has to call setSelected. The first mark ever
 * built installs an accessibility factory. That factory gives every ChoiceMark a
 * ChoiceMarkAccessible, which reads checked and read-only from the widget at each query and routes
 * its press or toggle action through press().
 */
#include "app/pages/view_record/dental_forms/choice_mark.h"

#include "app/utils/app_colors.h"
#include "engine/utils/ui/fonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora {

namespace {

// The room kept for the mark; the 18 pixel ring is drawn 3 pixels into it.
constexpr int kMarkBox = 24;
constexpr int kRoom = 4; // round the mark and the text, for the focus frame

// What assistive tools read of a mark: its role, its name and whether it is
// checked; its one action presses it.
class ChoiceMarkAccessible : public QAccessibleWidget {
public:
    // The role is fixed when the interface is made: radio button for Choice, check box otherwise.
    explicit ChoiceMarkAccessible(ChoiceMark *mark)
        : QAccessibleWidget(mark, mark->kind() == ChoiceMark::Kind::Choice ? QAccessible::RadioButton
                                                                           : QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = mark()->isSelected();
        s.readOnly = mark()->isLocked();
        return s;
    }
    // Without an accessible name set on the widget, the name falls back to the mark's text.
    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? mark()->text() : own;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Prepending puts the press or toggle action first, ahead of the base actions.
        names.prepend(mark()->kind() == ChoiceMark::Kind::Choice ? pressAction() : toggleAction());
        return names;
    }
    QStringList keyBindingsForAction(const QString &name) const override {
        if (name == pressAction() || name == toggleAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
    // Going through press() means a locked mark ignores this action too.
    void doAction(const QString &name) override {
        if (name == pressAction() || name == toggleAction())
            mark()->press();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    ChoiceMark *mark() const { return static_cast<ChoiceMark *>(widget()); }
};

QAccessibleInterface *markAccessible(const QString &className, QObject *object) {
    // The class name must match exactly, so subclasses are not covered; any other object gets
    // nullptr and is left to the other factories.
    if (className == QLatin1String(ChoiceMark::staticMetaObject.className()) && object && object->isWidgetType())
        return new ChoiceMarkAccessible(static_cast<ChoiceMark *>(object));
    return nullptr;
}

} // namespace

ChoiceMark::ChoiceMark(QWidget *parent, const QString &text, Kind kind, bool selected, bool locked,
                       std::function<void(bool)> onTap)
    : QWidget(parent), _text(text), _kind(kind), _selected(selected), _locked(locked), _onTap(std::move(onTap)) {
    // A static local is initialised once, so the factory is installed a single time, by the first
    // mark constructed.
    static const bool installed = [] {
        QAccessible::installFactory(markAccessible);
        return true;
    }();
    Q_UNUSED(installed)
    setFont(fonts::poppins(16));
    setToolTip(text);
    // This property is kept in step with `_selected` by setSelected.
    setProperty("selected", selected);
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

// An unchanged value causes no repaint and no accessibility event.
void ChoiceMark::setSelected(bool selected) {
    if (selected == _selected)
        return;
    _selected = selected;
    setProperty("selected", selected);
    update();
    // Only the checked flag is set, telling assistive tools that just the checked state changed.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ChoiceMark::setLocked(bool locked) {
    if (locked == _locked)
        return;
    _locked = locked;
    // Locking changes only the cursor; nothing is repainted.
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void ChoiceMark::press() {
    // A press counts as a tap on the mark itself, so `onTap` gets true.
    if (!_locked && _onTap)
        _onTap(true);
}

QSize ChoiceMark::sizeHint() const {
    // The width is 4 + 24 + 6 + text + 4 + 2, so 100 pixels of text give 140; the height is the
    // larger of 24 and the font height, plus 8.
    return {kRoom + kMarkBox + 6 + fontMetrics().horizontalAdvance(_text) + kRoom + 2,
            qMax(kMarkBox, fontMetrics().height()) + 2 * kRoom};
}

// A minimum width of 4 + 24 + 40 = 68 still leaves 40 pixels for the elided text.
QSize ChoiceMark::minimumSizeHint() const { return {kRoom + kMarkBox + 40, sizeHint().height()}; }

void ChoiceMark::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring starts 7 pixels from the left and is centred vertically.
    const QRectF ring(kRoom + 3, (height() - 18) / 2.0, 18, 18);
    p.setPen(QPen(AppColors::mainColorFix(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::mainColorFix());
        p.drawEllipse(ring.center(), 5, 5);
    }
    p.setPen(Qt::black);
    // The text starts at 34; at a width of 140 its rect is 140 - 24 - 6 - 8 = 102 wide, which is
    // exactly the sizeHint's text width plus 2.
    const QRect textRect(kRoom + kMarkBox + 6, 0, width() - kMarkBox - 6 - 2 * kRoom, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(_text, Qt::ElideRight, textRect.width()));
    if (hasFocus()) {
        // Whole pixels, so that the frame is the colour itself on the white.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(AppColors::focusOnLight(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush); // a selected mark's dot left its brush
        // The rect is inset by one pixel so that the 2 pixel pen stays inside the widget.
        p.drawRect(QRect(1, 1, width() - 2, height() - 2));
    }
}

// Accepting the press makes the release arrive here, and the press does not go on to the parent.
void ChoiceMark::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ChoiceMark::mouseReleaseEvent(QMouseEvent *event) {
    // Only a left-button release inside the widget counts, so dragging out before releasing
    // cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (!_locked && _onTap)
        _onTap(event->position().x() < kRoom + kMarkBox);
}

void ChoiceMark::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With Ctrl, Alt or Meta held the key goes to the base class, so shortcuts still reach
        // their targets.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
        event->accept();
        // An auto-repeated key is still consumed but does not press again, so holding Space taps
        // only once.
        if (!event->isAutoRepeat())
            press();
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void ChoiceMark::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // Repaints so that the focus frame is drawn or erased.
    update();
}

void ChoiceMark::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace velmora
