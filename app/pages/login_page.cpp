/*
 * Builds the sign-in screen and keeps it in step with a LoginPageState. A stacked layout switches
 * between a centred spinner and a form holding the username, the password with a show/hide button,
 * Sign In and a version line. User edits flow one way into the state, and every `changed` signal
 * redraws the widgets from the state in showState. Sign In, or Enter in the password field, starts
 * the state's login task. The state's other signals then show a message bar, an
 * invalid-credentials, update or schema dialog, or replace everything with the main screen.
 */
#include "app/pages/login_page.h"

#include "app/pages/main_screen.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/update_dialog.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmora {

using icons::Figure;

// The fonts are loaded before any widget below asks for a Poppins or Montserrat face. The state is
// parented to the page, so it lives and dies with it.
LoginPage::LoginPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginPage"));
    fonts::load();
    _state = new LoginPageState(this);

    // The spinner page is added first and the form second. showState picks between them by widget,
    // not by index, so this order does not matter to it.
    _stack = new QStackedLayout(this);

    _spinnerPage = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(_spinnerPage);
    spinnerLayout->addStretch(1);
    auto *spinner = new Spinner(_spinnerPage);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    spinnerLayout->addStretch(1);
    _stack->addWidget(_spinnerPage);

    _formPage = new QWidget(this);
    auto *outer = new QVBoxLayout(_formPage);
    outer->addStretch(1);
    auto *form = new QWidget(_formPage);
    form->setObjectName(QStringLiteral("loginForm"));
    form->setMaximumWidth(500);
    // Set on the form, not the page, so these rules reach only the form's children. The two button
    // rules pick their buttons by object name.
    form->setStyleSheet(QStringLiteral(
        "QLabel { color: white; }"
        "QLineEdit { background: white; color: #212121; border: none; border-radius: 6px; padding: 10px; }"
        "QPushButton#signInButton { background-color: #303030; color: white; border: none; border-radius: 6px;"
        " padding: 12px; }"
        "QPushButton#signInButton:pressed { background-color: #424242; }"
        "QPushButton#togglePassword { background: transparent; border: none; border-radius: 6px; padding: 6px; }"));
    auto *column = new QVBoxLayout(form);
    column->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("LOGIN"), form);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setFont(fonts::poppins(45));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(16);

    auto *userLabel = new QLabel(QStringLiteral("Username"), form);
    userLabel->setFont(fonts::montserrat(14));
    column->addWidget(userLabel);
    _username = new QLineEdit(form);
    _username->setObjectName(QStringLiteral("usernameField"));
    _username->setPlaceholderText(QStringLiteral("Enter username"));
    _username->setFont(fonts::montserrat(15));
    _username->addAction(icons::icon(Figure::Person), QLineEdit::LeadingPosition);
    column->addWidget(_username);
    column->addSpacing(8);

    auto *passwordLabel = new QLabel(QStringLiteral("Password"), form);
    passwordLabel->setFont(fonts::montserrat(14));
    column->addWidget(passwordLabel);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(6);
    _password = new QLineEdit(form);
    _password->setObjectName(QStringLiteral("passwordField"));
    _password->setPlaceholderText(QStringLiteral("Enter password"));
    _password->setFont(fonts::montserrat(15));
    _password->addAction(icons::icon(Figure::Lock), QLineEdit::LeadingPosition);
    passwordRow->addWidget(_password, 1);
    _eye = new QPushButton(form);
    _eye->setObjectName(QStringLiteral("togglePassword"));
    _eye->setFlat(true);
    _eye->setIconSize(QSize(24, 24));
    _eye->setCursor(Qt::PointingHandCursor);
    _eye->setAutoDefault(false);
    passwordRow->addWidget(_eye);
    column->addLayout(passwordRow);
    column->addSpacing(16);

    auto *signIn = new QPushButton(QStringLiteral("Sign In"), form);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setFont(fonts::montserrat(16, QFont::DemiBold));
    signIn->setCursor(Qt::PointingHandCursor);
    column->addWidget(signIn);
    column->addSpacing(8);

    _version = new QLabel(form);
    _version->setObjectName(QStringLiteral("versionText"));
    _version->setFont(fonts::montserrat(13));
    _version->setAlignment(Qt::AlignCenter);
    column->addWidget(_version);

    outer->addWidget(form, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // qMin(500, 420) is 420, so the form is at least 420 px wide and at most 500 px
    // (setMaximumWidth above).
    form->setMinimumWidth(qMin(500, 420));
    _stack->addWidget(_formPage);

    // textEdited fires only for the user's typing, not for setText. The setText calls in showState
    // therefore never echo back into the state.
    connect(_username, &QLineEdit::textEdited, this, [this](const QString &t) { _state->setUsername(t); });
    connect(_password, &QLineEdit::textEdited, this, [this](const QString &t) { _state->setPassword(t); });
    // Enter in the username moves on to the password. Enter in the password signs in, the same as
    // the button.
    connect(_username, &QLineEdit::returnPressed, this, [this] { _password->setFocus(); });
    connect(_password, &QLineEdit::returnPressed, this, &LoginPage::signIn);
    connect(signIn, &QPushButton::clicked, this, &LoginPage::signIn);
    // The eye only flips the state. The echo mode, icon and accessible name follow through the
    // state's `changed` signal and showState.
    connect(_eye, &QPushButton::clicked, _state, &LoginPageState::togglePasswordHidden);

    connect(_state, &LoginPageState::changed, this, &LoginPage::showState);
    // After the bar appears, the keyboard goes back to a field, unless the page is still busy.
    connect(_state, &LoginPageState::message, this, [this](const QString &text) {
        showMessageBar(this, text);
        refocusField();
    });
    connect(_state, &LoginPageState::invalidCredentials, this, &LoginPage::showAlertDialogInvalid);
    connect(_state, &LoginPageState::updateRequired, this, &LoginPage::showUpdateDialog);
    connect(_state, &LoginPageState::schemaRefused, this, &LoginPage::showSchemaDialog);
    connect(_state, &LoginPageState::signedIn, this, &LoginPage::openMainScreen);
    // Shows the state once before any signal arrives, so the version and the spinner-or-form
    // choice are right from the start.
    showState();
}

// Redraws every widget from the state. It is the only place that writes to the fields.
void LoginPage::showState() {
    _stack->setCurrentWidget(_state->busy() ? _spinnerPage : _formPage);
    // Texts are compared before writing because QLineEdit::setText moves the cursor to the end and
    // clears undo. Writing the same text back during typing would disturb the user.
    if (_username->text() != _state->username())
        _username->setText(_state->username());
    if (_password->text() != _state->password())
        _password->setText(_state->password());
    _password->setEchoMode(_state->passwordHidden() ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while the password is hidden, a crossed-out one while shown.
    _eye->setIcon(icons::icon(_state->passwordHidden() ? Figure::Eye : Figure::EyeOff));
    // The state is also exposed as a dynamic property on the button, beside the icon and the
    // accessible name.
    _eye->setProperty("passwordShown", !_state->passwordHidden());
    _eye->setAccessibleName(_state->passwordHidden() ? QStringLiteral("Show password")
                                                     : QStringLiteral("Hide password"));
    _version->setText(QStringLiteral("Version ") + _state->appVersion());
}

// Focus is cleared before the task starts, so no field holds the keyboard while the spinner shows.
// refocusField puts it back after a message or the invalid-login dialog.
void LoginPage::signIn() {
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The state's login task goes to runDetached with the page as context. Any text it reports is
    // shown in a message bar.
    runDetached(_state->internetLogin(), logs::signIn(), this,
                [this](const QString &text) { showMessageBar(this, text); });
}

// The dialog deletes itself on close. It can be dismissed by OK, which is also the default action,
// or by a click outside it.
void LoginPage::showAlertDialogInvalid() {
    auto *dialog = new DarkDialog(this, QStringLiteral("Try Again"),
                                  DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setObjectName(QStringLiteral("invalidLoginDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("Incorrect username or password"));
    dialog->setDefaultAction(dialog->addAction(QStringLiteral("OK")));
    // Closed, the keyboard is back in the field to correct.
    connect(dialog, &QDialog::finished, this, &LoginPage::refocusField);
    dialog->open();
}

// While busy the form is hidden behind the spinner, so no field is focused. Example: an empty
// username focuses the username; "ann" typed there focuses the password.
void LoginPage::refocusField() {
    if (_state->busy())
        return;
    QLineEdit *field = _username->text().isEmpty() ? _username : _password;
    field->setFocus(Qt::OtherFocusReason);
}

void LoginPage::showSchemaDialog(const QString &text) {
    auto *dialog =
        new DarkDialog(this, QStringLiteral("Database version"), DarkDialog::Options{.upperCaseTitle = false});
    dialog->setObjectName(QStringLiteral("schemaDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(text);
    // The command it names can be copied.
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("dialogText")))
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->addAction(QStringLiteral("OK"));
    dialog->open();
}

// The dialog is opened without WA_DeleteOnClose here; it is parented to the page.
void LoginPage::showUpdateDialog(const QString &downloadUrl, const QString &version) {
    auto *dialog = new UpdateDialog(downloadUrl, version, this);
    dialog->open();
}

void LoginPage::openMainScreen() {
    Navigator *navigator = Navigator::instance();
    // Without a navigator the sign-in still succeeded, but the page stays on the login form and
    // only a warning is logged.
    if (!navigator) {
        qCWarning(logs::signIn, "signed in, but there is no navigator to show the main screen in");
        return;
    }
    // replaceAll receives a new MainScreen that starts on its default page.
    navigator->replaceAll(new MainScreen);
}

// Paints the page's vertical orange gradient, from the top edge (position 0) to the bottom
// (position 1, at height()). It fills the whole rect behind both the spinner and the form.
void LoginPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xEE, 0x96, 0x38));
    gradient.setColorAt(1, QColor(0xE6, 0x51, 0x00));
    p.fillRect(rect(), gradient);
}

} // namespace velmora
