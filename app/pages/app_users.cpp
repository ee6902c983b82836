#include "pages/app_users.h"

#include "infra/db_error.h"
#include "infra/mysql_service.h"
#include "pages/insert_failure.h"
#include "infra/password.h"
#include "pages/login_page.h"
#include "utils/navigator.h"
#include "utils/ui/word_capitals.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/long_press.h"
#include "utils/ui/message_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace velmora {

namespace {

const QString kGenericError = QStringLiteral("An error has occurred.");
constexpr unsigned int kDuplicateKey = 1062; // ER_DUP_ENTRY

// The account and every grant of it, together or not at all.
QCoro::Task<void> deleteUserRows(Transaction &tx, QString username) {
    const Params params{{QStringLiteral("uname"), username}};
    co_await tx.execute(QStringLiteral("DELETE FROM users WHERE username = BINARY :uname;"), params);
    co_await tx.execute(QStringLiteral("DELETE FROM permissions WHERE username = BINARY :uname;"), params);
}

} // namespace

// --- state: viewer and list -------------------------------------------------------------

AppUsersState::AppUsersState(QObject *parent) : QObject(parent) {
    Preferences &prefs = AccInfo::get();
    _viewerRole = prefs.textOrNull(QStringLiteral("role"));
    _viewerUsername = prefs.text(QStringLiteral("username"));
    if (isAdmin())
        _roleOptions << QStringLiteral("Branch Head") << QStringLiteral("Admin");
}

QCoro::Task<void> AppUsersState::getUsers() {
    QPointer<AppUsersState> self(this);
    _userList.clear();
    _isLoading = true;
    redraw();
    const bool everyone = isAdmin() || isSupervisor();
    const std::optional<QString> own = _viewerUsername;
    QList<UserEntry> rows;
    bool failed = false;
    try {
        // Only what the list shows: the password column stays in the database.
        QueryResult result;
        if (everyone) {
            result = co_await MySQLService::instance().execute(
                QStringLiteral("SELECT username,name,role FROM users ORDER BY userID"));
        } else {
            result = co_await MySQLService::instance().execute(
                QStringLiteral("SELECT username,name,role FROM users WHERE username = BINARY :usern ORDER BY userID"),
                {{QStringLiteral("usern"), own ? QVariant(*own) : QVariant()}});
        }
        for (const QueryRow &row : result.rows) {
            UserEntry entry{row.text(QStringLiteral("username")), row.text(QStringLiteral("name")),
                            row.text(QStringLiteral("role"))};
            if (!everyone && entry.username != own)
                continue; // the own row, byte for byte
            rows.append(entry);
        }
    } catch (const std::exception &e) {
        qWarning("velmora: the users could not be loaded: %s", e.what());
        failed = true;
    }
    if (!self)
        co_return;
    _userList = rows;
    _isLoading = false;
    redraw();
    if (failed)
        emit message(kGenericError);
}

// --- state: New User --------------------------------------------------------------------

void AppUsersState::setNewUserRole(const std::optional<QString> &role) {
    _newUserRole = role;
    redraw();
}

void AppUsersState::clearNewUser() {
    _newName.clear();
    _newUsername.clear();
    _newPassword.clear();
    _newUserRole.reset();
}

QCoro::Task<QString> AppUsersState::addNewUser() {
    if (_addingUser || !isAdmin())
        co_return QString();
    if (_newName.isEmpty() || _newUsername.isEmpty() || _newPassword.isEmpty() || !_newUserRole)
        co_return QStringLiteral("Please fill in all the blanks.");
    _addingUser = true;
    redraw();

    // Texts go as typed, nothing trimmed. The unique user name decides: a twin
    // made meanwhile, here or at another station, is refused by the server.
    const Params params{{QStringLiteral("role"), *_newUserRole},
                        {QStringLiteral("name"), _newName},
                        {QStringLiteral("username"), _newUsername}};
    const QString plain = _newPassword;
    QPointer<AppUsersState> self(this);
    enum class Outcome { Added, Taken, Full, Failed } outcome = Outcome::Added;
    try {
        Params withHash = params;
        withHash.insert(QStringLiteral("password"), co_await password::hash(plain));
        co_await MySQLService::instance().execute(
            QStringLiteral(
                "INSERT INTO users (role, name, username, password) VALUES (:role, :name, :username, :password);"),
            withHash);
    } catch (const DbError &e) {
        outcome = e.errorNumber() == kDuplicateKey ? Outcome::Taken
                  : insertFailedForSpace(e)        ? Outcome::Full
                                                   : Outcome::Failed;
        if (outcome != Outcome::Taken)
            qWarning("velmora: a user could not be added: %s", qPrintable(e.message()));
    } catch (const std::exception &e) {
        qWarning("velmora: a user could not be added: %s", e.what());
        outcome = Outcome::Failed;
    }
    if (!self)
        co_return QString();
    _addingUser = false;
    if (outcome == Outcome::Taken) {
        redraw();
        co_return QStringLiteral("Username is already taken.");
    }
    clearNewUser();
    emit dialogDone(Dialog::NewUser);
    if (outcome == Outcome::Full || outcome == Outcome::Failed) {
        redraw();
        emit message(outcome == Outcome::Full ? QStringLiteral("Maximum users reached.") : kGenericError);
        co_return QString();
    }
    emit message(QStringLiteral("New user added."));
    co_await getUsers();
    co_return QString();
}

// --- state: delete ----------------------------------------------------------------------

bool AppUsersState::beginDelete(const UserEntry &row) {
    if (!canDelete(row))
        return false;
    _selUsername = row.username;
    return true;
}

QCoro::Task<void> AppUsersState::deleteUser() {
    if (!isAdmin())
        co_return;
    const QString username = _selUsername;
    QPointer<AppUsersState> self(this);
    bool ok = true;
    try {
        co_await MySQLService::instance().transaction(
            [username](Transaction &tx) { return deleteUserRows(tx, username); });
    } catch (const std::exception &e) {
        qWarning("velmora: a user could not be deleted: %s", e.what());
        ok = false;
    }
    if (!self)
        co_return;
    if (!ok) {
        emit message(kGenericError);
        co_return;
    }
    emit message(QStringLiteral("User deleted."));
    co_await getUsers();
}

// --- state: Edit Password ---------------------------------------------------------------

bool AppUsersState::beginEditPassword(const UserEntry &row) {
    if (!showsPasswordButton(row))
        return false;
    _selUsername = row.username;
    _editPass.clear();
    _obscurePass = true;
    redraw();
    return true;
}

void AppUsersState::toggleObscurePass() {
    _obscurePass = !_obscurePass;
    redraw();
}

void AppUsersState::endEditPassword() {
    _editPass.clear();
    _obscurePass = true;
    redraw();
}

QCoro::Task<void> AppUsersState::editUserPass() {
    if (_changingPassword)
        co_return;
    const QString typed = _editPass;
    const QString username = _selUsername;
    QPointer<AppUsersState> self(this);
    auto finish = [this](const QString &text) {
        _changingPassword = false;
        _editPass.clear();
        _obscurePass = true;
        emit dialogDone(Dialog::EditPassword);
        redraw();
        emit message(text);
    };
    if (typed.isEmpty()) {
        finish(QStringLiteral("No changes were made."));
        co_return;
    }
    if (!isAdmin() && username != _viewerUsername) {
        finish(kGenericError); // only an Admin changes someone else's password
        co_return;
    }
    _changingPassword = true;
    redraw();

    enum class Outcome { Changed, Unchanged, Failed } outcome = Outcome::Failed;
    try {
        // The one row, for the no-change test only.
        const QueryResult current = co_await MySQLService::instance().execute(
            QStringLiteral("SELECT username, password FROM users WHERE username = BINARY :uname"),
            {{QStringLiteral("uname"), username}});
        std::optional<QString> stored;
        bool found = false;
        for (const QueryRow &row : current.rows) {
            if (row.value(QStringLiteral("username")) == std::optional<QString>(username)) {
                found = true;
                stored = row.value(QStringLiteral("password"));
                break;
            }
        }
        bool same = false;
        if (found && stored)
            same = co_await password::verify(*stored, typed);
        if (!found) {
            outcome = Outcome::Failed; // deleted meanwhile
        } else if (same) {
            outcome = Outcome::Unchanged;
        } else {
            const QString hashed = co_await password::hash(typed);
            const QueryResult update = co_await MySQLService::instance().execute(
                QStringLiteral("UPDATE users SET password = :newPass WHERE username = BINARY :uname;"),
                {{QStringLiteral("newPass"), hashed}, {QStringLiteral("uname"), username}});
            outcome = update.affectedRows > 0 ? Outcome::Changed : Outcome::Failed;
        }
    } catch (const std::exception &e) {
        qWarning("velmora: a password could not be changed: %s", e.what());
        outcome = Outcome::Failed;
    }
    if (!self)
        co_return;
    if (outcome == Outcome::Unchanged) {
        finish(QStringLiteral("No changes were made."));
        co_return;
    }
    if (outcome == Outcome::Failed) {
        finish(kGenericError);
        co_return;
    }
    finish(QStringLiteral("Password changed"));
    if (!isAdmin() && !isSupervisor()) {
        // Such a viewer can only change the own password: sign in again with it.
        emit signInAgain();
        co_return;
    }
    co_await getUsers();
}

// --- page: list ---------------------------------------------------------------------------

AppUsers::AppUsers(QWidget *parent)
    : ListPage(parent, QStringLiteral("usersPage"), QStringLiteral("usersList"), QMargins(16, 8, 16, 0),
               QStringLiteral("addUserButton")) {
    _state = new AppUsersState(this);
    connect(_addButton, &QPushButton::clicked, this, &AppUsers::showAlertDialogAddUser);

    connect(_state, &AppUsersState::changed, this, &AppUsers::rebuild);
    connect(_state, &AppUsersState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    connect(_state, &AppUsersState::dialogDone, this, &AppUsers::closeDialog);
    connect(_state, &AppUsersState::signInAgain, this, &AppUsers::signInAgain);
    rebuild();
    runLoad();
}

QCoro::Task<void> AppUsers::runLoad() { co_await _state->getUsers(); }

void AppUsers::rebuild() {
    const bool loading = _state->isLoading();
    showLoading(loading);
    if (!loading && (!_listBuilt || _shownUsers != _state->userList()))
        rebuildList();
    _addButton->setVisible(_state->showsNewUser() && !loading);
    placeAddButton();
    rebuildDialogs();
}

void AppUsers::rebuildList() {
    kit::clearLayout(_listLayout);
    _buttonBoxes.clear();
    _shownUsers = _state->userList();
    _listBuilt = true;
    const QIcon person = icons::icon(icons::Figure::Person);
    bool first = true;
    for (const UserEntry &user : _state->userList()) {
        if (!first)
            _listLayout->addWidget(kit::divider(_listPage));
        first = false;
        std::function<void()> onLongPress;
        if (_state->canDelete(user)) {
            onLongPress = [this, user] {
                if (_state->beginDelete(user))
                    showAlertDialogConfirmUserDel();
            };
        }
        auto *row = new QWidget(_listPage);
        if (onLongPress)
            new LongPress(row, [onLongPress](QPoint) { onLongPress(); });
        row->setObjectName(QStringLiteral("userRow"));
        row->setProperty("username", user.username);
        row->setMinimumHeight(60);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->addWidget(kit::rowIcon(row, person, 28));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(kit::rowText(row, QStringLiteral("userName"), user.name, fonts::poppins(17, QFont::Medium)));
        const QString detail = user.username + QStringLiteral("  |  ") + user.role;
        texts->addWidget(kit::rowText(row, QStringLiteral("userDetail"), detail, fonts::poppins(14)));
        line->addLayout(texts, 1);

        auto *box = new QWidget(row);
        box->setObjectName(QStringLiteral("userButtons"));
        auto *buttons = new QHBoxLayout(box);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(2);
        buttons->addStretch(1);
        // A button opens its dialog when the state lets it begin for this row.
        auto addButton = [&](const QString &objectName, icons::Figure glyph,
                             bool (AppUsersState::*begin)(const UserEntry &), void (AppUsers::*show)()) {
            QToolButton *b = kit::rowButton(box, objectName, icons::icon(glyph), 24);
            b->setProperty("username", user.username);
            connect(b, &QToolButton::clicked, this, [this, user, begin, show] {
                if ((_state->*begin)(user))
                    (this->*show)();
            });
            buttons->addWidget(b);
        };
        if (_state->showsPasswordButton(user))
            addButton(QStringLiteral("passwordButton"), icons::Figure::Lock, &AppUsersState::beginEditPassword,
                      &AppUsers::showAlertDialogEditUserPass);
        if (_state->showsPermissionButtons(user)) {
            addButton(QStringLiteral("addPermissionButton"), icons::Figure::AddPermission,
                      &AppUsersState::beginAddPermissions, &AppUsers::showAlertDialogAddPermissions);
            addButton(QStringLiteral("editPermissionsButton"), icons::Figure::EditPermissions,
                      &AppUsersState::beginEditPermissions, &AppUsers::showAlertDialogEditPermissions);
        }
        line->addWidget(box);
        _buttonBoxes.append(box);
        _listLayout->addWidget(row);
    }
    // The list ends in an empty row, so the last account clears the add button.
    auto *filler = new QWidget(_listPage);
    filler->setObjectName(QStringLiteral("fillerRow"));
    filler->setFixedHeight(70);
    _listLayout->addWidget(filler);
    _listLayout->addStretch(1);
    placeAddButton();
}

void AppUsers::placeAddButton() {
    ListPage::placeAddButton();
    // The buttons of a row take 15 % of the window's width.
    const int boxWidth = qMax(120, int(window()->width() * 0.15));
    for (QWidget *box : std::as_const(_buttonBoxes))
        box->setFixedWidth(boxWidth);
}

void AppUsers::closeDialog(AppUsersState::Dialog which) {
    QPointer<DarkDialog> dialog;
    switch (which) {
    case AppUsersState::Dialog::NewUser: dialog = _newUserDialog; break;
    case AppUsersState::Dialog::EditPassword: dialog = _passwordDialog; break;
    case AppUsersState::Dialog::AddPermissions: dialog = _addPermDialog; break;
    }
    if (dialog)
        dialog->close();
}

void AppUsers::rebuildDialogs() {
    if (_newUserDialog)
        kit::setBusy(_newUserDialog, _state->addingUser());
    if (_passwordDialog) {
        kit::setBusy(_passwordDialog, _state->changingPassword());
        if (_passwordField) {
            if (_passwordField->text() != _state->editPass())
                _passwordField->setText(_state->editPass());
            _passwordField->setEchoMode(_state->obscurePass() ? QLineEdit::Password : QLineEdit::Normal);
        }
        if (_eye) {
            // An open eye while the text is hidden, a crossed-out one while shown.
            _eye->setIcon(icons::icon(_state->obscurePass() ? icons::Figure::Eye : icons::Figure::EyeOff, Qt::white));
            _eye->setProperty("passwordShown", !_state->obscurePass());
        }
    }
    if (_newUserDialog) {
        if (auto *combo = _newUserDialog->findChild<QComboBox *>(QStringLiteral("roleCombo"))) {
            const int index = _state->newUserRole() ? _state->roleOptions().indexOf(*_state->newUserRole()) : -1;
            if (combo->currentIndex() != index)
                combo->setCurrentIndex(index);
        }
    }
    rebuildEditPermissions();
    rebuildAddPermissions();
}

// --- page: New User, delete, Edit Password ------------------------------------------------

void AppUsers::showAlertDialogAddUser() {
    if (!_state->showsNewUser() || (_newUserDialog && _newUserDialog->isVisible()))
        return;
    DarkDialog *dialog =
        kit::pageDialog(this, QStringLiteral("newUserDialog"), QStringLiteral("New User"),
                          DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setMinimumWidth(380);

    auto addField = [&](const QString &objectName, const QString &label, icons::Figure glyph, const QString &text,
                        void (AppUsersState::*setter)(const QString &)) {
        QLineEdit *field = kit::captionedField(dialog, label, objectName, glyph);
        field->setText(text);
        connect(field, &QLineEdit::textEdited, _state, setter);
        return field;
    };
    QLineEdit *name = addField(QStringLiteral("nameField"), QStringLiteral("Name"), icons::Figure::Person,
                               _state->newName(), &AppUsersState::setNewName);
    name->setValidator(new WordCapitals(name)); // each word capitalised as it is typed
    addField(QStringLiteral("usernameField"), QStringLiteral("Username"), icons::Figure::Person, _state->newUsername(),
             &AppUsersState::setNewUsername);
    QLineEdit *pass = addField(QStringLiteral("passwordField"), QStringLiteral("Password"), icons::Figure::Lock,
                               _state->newPassword(), &AppUsersState::setNewPassword);
    pass->setEchoMode(QLineEdit::Password);

    auto *typeRow = new QHBoxLayout;
    auto *typeLabel = new QLabel(QStringLiteral("User Type: "), dialog);
    typeLabel->setFont(fonts::montserrat(14));
    typeRow->addWidget(typeLabel);
    auto *combo = new QComboBox(dialog);
    combo->setObjectName(QStringLiteral("roleCombo"));
    combo->setFont(fonts::montserrat(14));
    combo->addItems(_state->roleOptions());
    combo->setCurrentIndex(_state->newUserRole() ? _state->roleOptions().indexOf(*_state->newUserRole()) : -1);
    connect(combo, &QComboBox::activated, this, [this](int index) {
        _state->setNewUserRole(index >= 0 && index < _state->roleOptions().size()
                                   ? std::optional<QString>(_state->roleOptions().at(index))
                                   : std::nullopt);
    });
    typeRow->addWidget(combo, 1);
    dialog->body()->addLayout(typeRow);
    kit::dialogSpinner(dialog);

    dialog->addAction(QStringLiteral("CANCEL")); // the entries stay for the next opening
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"),
                                        [this] { kit::noticeOver(_newUserDialog, _state->addNewUser()); }));
    _newUserDialog = dialog;
    rebuildDialogs();
    dialog->open();
    name->setFocus();
}

void AppUsers::showAlertDialogConfirmUserDel() {
    kit::confirmDialog(this, QStringLiteral("confirmUserDeleteDialog"), QStringLiteral("CONFIRM USER DELETE"),
                         QStringLiteral("Are you sure you want to delete this user?"),
                         DarkDialog::Options{.upperCaseTitle = true, .closeOnOutsideClick = true},
                         [this] { runDelete(); })
        ->open();
}

QCoro::Task<void> AppUsers::runDelete() { co_await _state->deleteUser(); }

void AppUsers::showAlertDialogEditUserPass() {
    if (_passwordDialog && _passwordDialog->isVisible())
        _passwordDialog->close();
    DarkDialog *dialog =
        kit::pageDialog(this, QStringLiteral("editPasswordDialog"), QStringLiteral("Edit Password"),
                          DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setMinimumWidth(360);

    auto *row = new QHBoxLayout;
    QLineEdit *field = kit::dialogField(dialog, QStringLiteral("editPasswordField"), icons::Figure::Lock);
    connect(field, &QLineEdit::textEdited, _state, &AppUsersState::setEditPass);
    row->addWidget(field, 1);
    auto *eye = new QPushButton(dialog);
    eye->setObjectName(QStringLiteral("togglePassword"));
    eye->setFlat(true);
    eye->setIconSize(QSize(22, 22));
    eye->setFocusPolicy(Qt::NoFocus);
    eye->setCursor(Qt::PointingHandCursor);
    connect(eye, &QPushButton::clicked, _state, &AppUsersState::toggleObscurePass);
    row->addWidget(eye);
    dialog->body()->addLayout(row);
    kit::dialogSpinner(dialog);

    dialog->addAction(QStringLiteral("CANCEL"));
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"), [this] { submitPassword(); }));
    // However it closes, the typed text does not stay behind.
    connect(dialog, &QDialog::finished, _state, [state = QPointer<AppUsersState>(_state)] {
        if (state && !state->changingPassword())
            state->endEditPassword();
    });
    _passwordDialog = dialog;
    _passwordField = field;
    _eye = eye;
    rebuildDialogs();
    dialog->open();
    field->setFocus();
}

QCoro::Task<void> AppUsers::submitPassword() { co_await _state->editUserPass(); }

void AppUsers::signInAgain() {
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        qWarning("velmora: the password changed, but there is no navigator to show the sign-in page in");
        return;
    }
    navigator->replaceAll(new LoginPage);
}

} // namespace velmora
