#include "app/utils/ui/dark_dialog.h"

#include "app/utils/ui/key_press.h"
#include "app/utils/ui/keyboard_inside.h"
#include "app/utils/ui/spinner.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

DarkDialog::DarkDialog(QWidget *parent, const QString &title, Options options) : QDialog(parent), _options(options) {
    fonts::load();
    // A dialog that a click outside closes is a popup: the toolkit then sends
    // that click to the dialog, which closes, and the click goes no further.
    const bool outsideCloses = _options.closeOnOutsideClick && !_options.refuseClose;
    if (outsideCloses && !_options.opensChildWindows) {
        setWindowFlags(Qt::Popup);
        setAttribute(Qt::WA_NoMouseReplay, true);
    }
    if (outsideCloses && _options.opensChildWindows) {
        // Not modal, so that the click outside reaches the program at all; the
        // filter closes the dialog on it and lets it go no further.
        setModal(false);
        qApp->installEventFilter(this);
    } else {
        setModal(true);
    }
    setMinimumWidth(280);
    setWindowTitle(title);
    setFont(fonts::montserrat(14));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("velmora--DarkDialog { background-color: #212121; }"
                       "QLabel { color: white; background: transparent; }"
                       "QPushButton[darkAction=\"true\"] { color: white; background: transparent; border: none;"
                       " padding: 8px 12px; font-family: Montserrat; font-size: 14px; font-weight: 600; }"
                       "QPushButton[darkAction=\"true\"]:hover { background-color: rgba(255, 255, 255, 20); }"
                       "QPushButton[darkAction=\"true\"]:pressed { background-color: rgba(255, 255, 255, 40); }"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 12);
    outer->setSpacing(16);

    auto *titleLabel = new QLabel(_options.upperCaseTitle ? title.toUpper() : title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setFont(fonts::montserrat(20, QFont::Medium));
    // One line: the dialog widens to its title rather than breaking it.
    titleLabel->setWordWrap(false);
    titleLabel->setVisible(!title.isEmpty());
    outer->addWidget(titleLabel);

    _body = new QVBoxLayout;
    _body->setSpacing(10);
    outer->addLayout(_body, 1);

    _actionRow = new QWidget(this);
    _actionRow->setObjectName(QStringLiteral("dialogActions"));
    _actions = new QHBoxLayout(_actionRow);
    _actions->setContentsMargins(0, 0, 0, 0);
    _actions->setSpacing(8);
    _actions->addStretch(1);
    outer->addWidget(_actionRow);
    keepKeyboardInside(this);
}

void DarkDialog::addText(const QString &text) {
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("dialogText"));
    label->setFont(fonts::montserrat(14));
    label->setWordWrap(true);
    _body->addWidget(label);
}

QPushButton *DarkDialog::addAction(const QString &text, std::function<void()> onClick, int result) {
    auto *button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("action_") + text);
    button->setProperty("darkAction", true);
    button->setFont(fonts::montserrat(14, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    // Enter in a field of the dialog must not press an action; on the focused
    // action itself it presses that one, as Space does.
    button->setAutoDefault(false);
    button->setDefault(false);
    pressOnEnter(button);
    // An action that only closes the dialog unchanged: the focus may rest there when it opens.
    button->setProperty(kClosesDialog, !onClick && result == QDialog::Rejected);
    if (onClick)
        connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    else
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    _actions->addWidget(button);
    // The row keeps the height of its tallest action, shown or hidden.
    _actionRow->setMinimumHeight(qMax(_actionRow->minimumHeight(), button->sizeHint().height()));
    return button;
}

void DarkDialog::setVisible(bool visible) {
    // A popup that holds a drop-down would close with the Escape meant for the
    // open list, and what was typed with it: it becomes a dialog whose filter
    // closes it on a click outside, as one that opens windows of its own.
    if (visible && !isVisible() && windowType() == Qt::Popup && findChild<QComboBox *>()) {
        _options.opensChildWindows = true;
        setWindowFlags(Qt::Dialog);
        setAttribute(Qt::WA_NoMouseReplay, false);
        setModal(false);
        qApp->installEventFilter(this);
    }
    QDialog::setVisible(visible);
}

void DarkDialog::setDefaultAction(QPushButton *button) {
    _defaultAction = button;
    button->setAutoDefault(true);
    button->setDefault(true);
    button->setFocusPolicy(Qt::StrongFocus);
    if (isVisible())
        button->setFocus();
}

void DarkDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (_defaultAction)
        _defaultAction->setFocus();
}

Spinner *DarkDialog::busySpinner() {
    if (!_spinner) {
        _spinner = new Spinner(_actionRow);
        _spinner->setObjectName(QStringLiteral("dialogSpinner"));
        _spinner->setFixedSize(28, 28);
        _spinner->hide();
        _actions->insertWidget(1, _spinner, 0, Qt::AlignVCenter);
        _actionRow->setMinimumHeight(qMax(_actionRow->minimumHeight(), 28));
    }
    return _spinner;
}

void DarkDialog::setBusy(bool busy) {
    busySpinner()->setVisible(busy);
    for (QPushButton *button : _actionRow->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        button->setVisible(!busy);
}

void DarkDialog::reject() {
    if (_options.refuseClose)
        return;
    QDialog::reject();
}

bool DarkDialog::eventFilter(QObject *watched, QEvent *event) {
    if (_options.opensChildWindows && _options.closeOnOutsideClick && !_options.refuseClose && isVisible() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        watched->isWidgetType()) {
        // Inside: this dialog, or a window this dialog opened (its parent chain
        // leads here). Anything else is outside: the dialog closes, the click ends.
        for (QWidget *w = static_cast<QWidget *>(watched); w; w = w->parentWidget())
            if (w == this)
                return QDialog::eventFilter(watched, event);
        if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != this)
            return QDialog::eventFilter(watched, event); // another modal window is in charge
        if (_spinner && _spinner->isVisible())
            return true; // busy: the click goes nowhere, the dialog stays until its work ends
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DarkDialog::closeEvent(QCloseEvent *event) {
    if (_options.refuseClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DarkDialog::keyPressEvent(QKeyEvent *event) {
    if (_options.refuseClose && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace velmora
