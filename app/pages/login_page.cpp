#include "pages/login_page.h"
#include "infra/settings.h"

#include "infra/connectivity.h"
#include "infra/db_error.h"
#include "infra/mysql_service.h"
#include "infra/password.h"
#include "pages/main_screen.h"
#include "platform/platform.h"
#include "utils/navigator.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/icons.h"
#include "utils/ui/message_bar.h"
#include "utils/ui/spinner.h"
#include "utils/update_dialog.h"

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

namespace {

const QString kGenericError = QStringLiteral("An error has occurred.");

// A refused settings file is the likely cause of a failed sign-in: say so.
QString failureText() {
    const QString &problem = Settings::current().fileProblem;
    return problem.isEmpty() ? kGenericError : problem;
}

LoginPageState::Resolver &resolverSlot() {
    static LoginPageState::Resolver resolver;
    return resolver;
}

} // namespace

// --- state -------------------------------------------------------------------------

void LoginPageState::setResolver(Resolver resolver) { resolverSlot() = std::move(resolver); }

LoginPageState::LoginPageState(QObject *parent) : QObject(parent) { getAppVersion(); }

void LoginPageState::getAppVersion() {
    _appVersion = platform::Registry::packageInfo().version();
    _busy = false;
    emit changed();
}

void LoginPageState::togglePasswordHidden() {
    _passwordHidden = !_passwordHidden;
    emit changed();
}

void LoginPageState::stop(Outcome outcome, bool emptyFields) {
    _outcome = outcome;
    _busy = false;
    if (emptyFields) {
        _username.clear();
        _password.clear();
    }
    emit changed();
}

QCoro::Task<void> LoginPageState::internetLogin() {
    if (_busy)
        co_return;
    _busy = true;
    _outcome = Outcome::None;
    emit changed();

    QPointer<LoginPageState> self(this);
    const bool online = co_await connectivity::hostResolves(resolverSlot(), this, kResolveLimitMs);
    if (!self)
        co_return;
    if (!online) {
        stop(Outcome::NoInternet, false);
        emit message(QStringLiteral("No internet connection."));
        co_return;
    }
    co_await login(_username, _password);
}

QCoro::Task<void> LoginPageState::login(QString username, QString password) {
    QPointer<LoginPageState> self(this);
    try {
        // Version gate: the newest row recorded for this platform decides.
        const QueryResult versions = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT version, download_url\n"
                           "FROM app_versions\n"
                           "WHERE platform = :platform\n"
                           "ORDER BY id DESC\n"
                           "LIMIT 1\n"),
            {{QStringLiteral("platform"), platform::Registry::packageInfo().platformName()}});
        if (!self)
            co_return;
        if (versions.isEmpty()) {
            stop(Outcome::UnknownDevice, true);
            emit message(QStringLiteral("Unknown device."));
            co_return;
        }
        const QueryRow &newest = versions.first();
        if (newest.text(QStringLiteral("version")) != _appVersion) {
            const QString url = newest.text(QStringLiteral("download_url"));
            stop(Outcome::UpdateRequired, true);
            emit updateRequired(url);
            co_return;
        }

        QString name;
        QString role;
        const bool matched = co_await credentialsMatch(username, password, &name, &role);
        if (!self)
            co_return;
        if (!matched) {
            stop(Outcome::InvalidCredentials, true);
            emit invalidCredentials();
            co_return;
        }

        QStringList dental;
        QStringList optical;
        if (role != QLatin1String("Admin")) {
            const QueryResult rows = co_await MySQLService::instance().execute(
                QStringLiteral("SELECT department, branch\n"
                               "FROM permissions\n"
                               "WHERE username = BINARY :usern\n"
                               "ORDER BY permissionID\n"),
                {{QStringLiteral("usern"), username}});
            if (!self)
                co_return;
            for (const QueryRow &row : rows.rows) {
                const QString department = row.text(QStringLiteral("department"));
                if (department == QLatin1String("Dental"))
                    dental.append(row.text(QStringLiteral("branch")));
                else if (department == QLatin1String("Optical"))
                    optical.append(row.text(QStringLiteral("branch")));
            }
            AccInfo::get().setList(QStringLiteral("dentalPermissions"), dental);
            AccInfo::get().setList(QStringLiteral("opticalPermissions"), optical);
        }

        QString department = QStringLiteral("None");
        if (role == QLatin1String("Admin") || !dental.isEmpty())
            department = QStringLiteral("Dental");
        else if (!optical.isEmpty())
            department = QStringLiteral("Optical");

        Preferences &prefs = AccInfo::get();
        prefs.setText(QStringLiteral("role"), role);
        prefs.setText(QStringLiteral("department"), department);
        prefs.setText(QStringLiteral("name"), name);
        prefs.setText(QStringLiteral("username"), username);

        _outcome = Outcome::SignedIn; // busy stays set: the page is about to go
        emit signedIn();
    } catch (const DbError &e) {
        qWarning("velmora: sign-in failed: %s", qPrintable(e.message()));
        if (!self)
            co_return;
        stop(Outcome::Failed, false);
        emit message(failureText());
    } catch (const std::exception &e) {
        qWarning("velmora: sign-in failed: %s", e.what());
        if (!self)
            co_return;
        stop(Outcome::Failed, false);
        emit message(failureText());
    }
}

QCoro::Task<bool> LoginPageState::credentialsMatch(QString username, QString password, QString *name, QString *role) {
    // Only the one row of that user name; the column compares bytes, and so does
    // the client (a binary collation still ignores trailing blanks).
    const QueryResult users = co_await MySQLService::instance().execute(
        QStringLiteral("SELECT username, name, role, password\n"
                       "FROM users\n"
                       "WHERE username = BINARY :username\n"
                       "LIMIT 1\n"),
        {{QStringLiteral("username"), username}});
    if (users.isEmpty())
        co_return false;
    const QueryRow &user = users.first();
    if (user.value(QStringLiteral("username")) != std::optional<QString>(username))
        co_return false;
    const SqlText stored = user.value(QStringLiteral("password"));
    if (!stored)
        co_return false;
    const bool hashed = password::isHash(*stored);
    if (!co_await password::verify(*stored, password))
        co_return false;
    if (!hashed) {
        // A legacy plain value is good for this one sign-in: it becomes a hash,
        // in this row only and only while it still holds the old value.
        const QString hash = co_await password::hash(password);
        co_await MySQLService::instance().execute(
            QStringLiteral("UPDATE users SET password = :hash\n"
                           "WHERE username = BINARY :u AND password = BINARY :old\n"),
            {{QStringLiteral("hash"), hash}, {QStringLiteral("u"), username}, {QStringLiteral("old"), *stored}});
    }
    *name = user.text(QStringLiteral("name"));
    *role = user.text(QStringLiteral("role"));
    co_return true;
}

// --- page ----------------------------------------------------------------------------

using icons::Figure;

LoginPage::LoginPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginPage"));
    fonts::load();
    _state = new LoginPageState(this);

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
    form->setStyleSheet(QStringLiteral(
        "QLabel { color: white; }"
        "QLineEdit { background: white; color: #212121; border: none; border-radius: 6px; padding: 10px; }"
        "QPushButton#signInButton { background-color: #303030; color: white; border: none; border-radius: 6px;"
        " padding: 12px; }"
        "QPushButton#signInButton:pressed { background-color: #424242; }"));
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
    _eye->setFocusPolicy(Qt::NoFocus);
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
    form->setMinimumWidth(qMin(500, 420));
    _stack->addWidget(_formPage);

    connect(_username, &QLineEdit::textEdited, this, [this](const QString &t) { _state->setUsername(t); });
    connect(_password, &QLineEdit::textEdited, this, [this](const QString &t) { _state->setPassword(t); });
    connect(_username, &QLineEdit::returnPressed, this, [this] { _password->setFocus(); });
    connect(_password, &QLineEdit::returnPressed, this, &LoginPage::signIn);
    connect(signIn, &QPushButton::clicked, this, &LoginPage::signIn);
    connect(_eye, &QPushButton::clicked, _state, &LoginPageState::togglePasswordHidden);

    connect(_state, &LoginPageState::changed, this, &LoginPage::rebuild);
    connect(_state, &LoginPageState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    connect(_state, &LoginPageState::invalidCredentials, this, &LoginPage::showAlertDialogInvalid);
    connect(_state, &LoginPageState::updateRequired, this, &LoginPage::showUpdateDialog);
    connect(_state, &LoginPageState::signedIn, this, &LoginPage::openMainScreen);
    rebuild();
}

void LoginPage::rebuild() {
    _stack->setCurrentWidget(_state->busy() ? _spinnerPage : _formPage);
    if (_username->text() != _state->username())
        _username->setText(_state->username());
    if (_password->text() != _state->password())
        _password->setText(_state->password());
    _password->setEchoMode(_state->passwordHidden() ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while the password is hidden, a crossed-out one while shown.
    _eye->setIcon(icons::icon(_state->passwordHidden() ? Figure::Eye : Figure::EyeOff));
    _eye->setProperty("passwordShown", !_state->passwordHidden());
    _version->setText(QStringLiteral("Version ") + _state->appVersion());
}

void LoginPage::signIn() {
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    _state->internetLogin(); // catches its own failures
}

void LoginPage::showAlertDialogInvalid() {
    auto *dialog = new DarkDialog(this, QStringLiteral("Try Again"),
                                  DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setObjectName(QStringLiteral("invalidLoginDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("Incorrect username or password"));
    dialog->addAction(QStringLiteral("OK"));
    dialog->open();
}

void LoginPage::showUpdateDialog(const QString &downloadUrl) {
    auto *dialog = new UpdateDialog(downloadUrl, this);
    dialog->open();
}

void LoginPage::openMainScreen() {
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        qWarning("velmora: signed in, but there is no navigator to show the main screen in");
        return;
    }
    navigator->replaceAll(new MainScreen);
}

void LoginPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xEE, 0x96, 0x38));
    gradient.setColorAt(1, QColor(0xE6, 0x51, 0x00));
    p.fillRect(rect(), gradient);
}

} // namespace velmora
