/*
 * Builds the record's floating action control: a column holding the action rows above one round
 * main button, all styled through roundStyle. A click on the main button toggles `_open` through
 * setOpen, and updateLook turns that flag into the actions' visibility, the main icon and its tool
 * tip. While open, setOpen installs this widget as an application-wide event filter, so
 * eventFilter sees every key press and hands those of this window to takeKey; folding removes the
 * filter. addAction inserts each new row at the top of the column, so rows added later sit higher.
 */
#include "app/pages/view_record/action_button.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
// The radius is half of `size`, so a 56 pixel button gets 28px and is drawn as a circle; hover
// uses the main colour's darker(115) shade, and a disabled button turns grey.
QString roundStyle(int size) {
    const QString main = AppColors::mainColor().name();
    return QStringLiteral("QToolButton { background-color: %1; border: none; border-radius: %2px; }"
                          "QToolButton:hover { background-color: %3; }"
                          "QToolButton:disabled { background-color: #9e9e9e; }")
        .arg(main)
        .arg(size / 2)
        .arg(AppColors::mainColor().darker(115).name());
}
} // namespace

RecordActionButton::RecordActionButton(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("actionButtonArea"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    // The actions sit above the main row, 12 pixels apart.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    _actions = new QWidget(this);
    _actionsLayout = new QVBoxLayout(_actions);
    _actionsLayout->setContentsMargins(0, 0, 4, 0); // the small buttons centred over the large one
    _actionsLayout->setSpacing(10);
    column->addWidget(_actions);

    auto *mainRow = new QHBoxLayout;
    // The stretch pushes the main button to the right edge of its row.
    mainRow->addStretch(1);
    _main = new QToolButton(this);
    _main->setObjectName(QStringLiteral("actionButton"));
    _main->setFixedSize(56, 56);
    _main->setIconSize(QSize(26, 26));
    _main->setStyleSheet(roundStyle(56));
    _main->setProperty("cornerRadius", 28); // the focus ring goes round
    _main->setCursor(Qt::PointingHandCursor);
    // Only this user click emits openChanged; setOpen emits nothing, so a call from code raises no
    // signal.
    connect(_main, &QToolButton::clicked, this, [this] {
        setOpen(!_open);
        emit openChanged(_open);
    });
    pressOnEnter(_main);
    mainRow->addWidget(_main);
    column->addLayout(mainRow);
    // Starts folded: the actions are hidden and the main button shows the Add figure.
    updateLook();
}

void RecordActionButton::addAction(const QString &key, const QString &label, const QIcon &icon,
                                   std::function<void()> onChoose) {
    auto *row = new QWidget(_actions);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addStretch(1);
    // The label and the round button share this one wrapper, and an empty `onChoose` makes both do
    // nothing.
    auto choose = [onChoose = std::move(onChoose)] {
        if (onChoose)
            onChoose();
    };
    // With an empty label the row holds only the round button, whose tool tip is then empty too.
    if (!label.isEmpty()) {
        auto *text = new QPushButton(label, row);
        text->setObjectName(QStringLiteral("actionLabel_") + key);
        text->setFont(fonts::poppins(14));
        text->setCursor(Qt::PointingHandCursor);
        text->setStyleSheet(QStringLiteral("QPushButton { background-color: white; color: #212121; border: none;"
                                           " border-radius: 6px; padding: 6px 12px; }"));
        text->setProperty("cornerRadius", 6);
        connect(text, &QPushButton::clicked, this, choose);
        pressOnEnter(text);
        line->addWidget(text);
    }
    auto *button = new QToolButton(row);
    button->setObjectName(QStringLiteral("action_") + key);
    button->setToolTip(label);
    button->setFixedSize(48, 48);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(roundStyle(48));
    button->setProperty("cornerRadius", 24);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, choose);
    pressOnEnter(button);
    line->addWidget(button);
    _actionsLayout->insertWidget(0, row); // unfolds upward: the first action sits lowest
    // adjustSize inside updateLook resizes the control for the added row.
    updateLook();
}

void RecordActionButton::setOpen(bool open) {
    // An unchanged state only refreshes the look, so the event filter is never installed twice.
    if (open == _open) {
        updateLook();
        return;
    }
    // Folding, the focus stays on what is still shown: the dialog or screen an
    // action opens gives it back there.
    if (!open && _actions->isAncestorOf(QApplication::focusWidget()))
        _main->setFocus(Qt::OtherFocusReason);
    _open = open;
    // The filter on qApp sees key presses for every object in the application before they reach
    // it.
    if (open)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    updateLook();
}

bool RecordActionButton::eventFilter(QObject *watched, QEvent *event) {
    // Only key presses sent to a widget of this window are taken, and only when no popup is open
    // and no other window is modal; everything else passes on untouched.
    if (event->type() == QEvent::KeyPress && _open && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == window() && !QApplication::activePopupWidget() &&
        (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == window()))
        return takeKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool RecordActionButton::takeKey(const QKeyEvent *key) {
    // Escape counts as a user action, so it emits openChanged, unlike setOpen alone.
    if (key->key() == Qt::Key_Escape) {
        setOpen(false);
        emit openChanged(false);
        _main->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Tab held with Shift also counts as going backward.
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    // Keys other than Tab and Backtab are not taken, so they reach their own widget.
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    // Round its own buttons, in the order Tab reaches them.
    QList<QWidget *> stops;
    // The walk follows the focus chain from this widget until it comes back round to it, so the
    // stops are in Tab order; the main button is one of them.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    if (stops.isEmpty())
        return false;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // With 3 stops and the focus on index 2, forward gives (2+1+3)%3 = 0, wrapping to the first;
    // backward from 0 gives (0-1+3)%3 = 2. When the focus is outside, forward lands on the first
    // stop and backward on the last.
    const qsizetype next =
        at < 0 ? (back ? stops.size() - 1 : 0) : (at + (back ? -1 : 1) + stops.size()) % stops.size();
    stops.at(next)->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // Returning true keeps the key from being delivered any further.
    return true;
}

void RecordActionButton::updateLook() {
    _actions->setVisible(_open);
    _main->setIcon(icons::icon(_open ? icons::Figure::Close : icons::Figure::Add, Qt::white, 26));
    _main->setToolTip(_open ? QStringLiteral("Close") : QStringLiteral("Actions"));
    // Resizes the control to its visible content after each fold, unfold or added row.
    adjustSize();
}

} // namespace velmora
