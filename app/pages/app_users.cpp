#include "pages/app_users.h"

#include "infra/log.h"
#include "pages/login_page.h"
#include "pages/user_permissions_dialogs.h"
#include "pages/user_permissions_state.h"
#include "utils/detached_task.h"
#include "utils/navigator.h"
#include "utils/ui/elided_label.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/long_press.h"
#include "utils/ui/message_bar.h"
#include "utils/ui/word_capitals.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace velmora {

AppUsers::AppUsers(QWidget *parent)
    : ListPage(parent, QStringLiteral("usersPage"), QStringLiteral("usersList"), QMargins(16, 8, 16, 0),
               QStringLiteral("addUserButton")) {
    _state = new AppUsersState(this);
    _permissionsState = new UserPermissionsState(this);
    _permissionDialogs = new UserPermissionsDialogs(this, _permissionsState);
    connect(_addButton, &QPushButton::clicked, this, &AppUsers::showAlertDialogAddUser);

    connect(_state, &AppUsersState::changed, this, &AppUsers::rebuild);
    connect(_state, &AppUsersState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    connect(_state, &AppUsersState::dialogDone, this, &AppUsers::closeDialog);
    connect(_state, &AppUsersState::signInAgain, this, &AppUsers::signInAgain);
    rebuild();
    run(_state->getUsers());
}

void AppUsers::run(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::admin(), this, [this](const QString &text) { showMessageBar(this, text); });
}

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
    _shownUsers = _state->userList();
    _listBuilt = true;
    // Rows of accounts still listed stay as they are; only new accounts get a
    // row, and the rows of accounts gone are deleted. The layout is laid again
    // in the list's order from the rows it already has.
    while (QLayoutItem *item = _listLayout->takeAt(0))
        delete item;
    QList<UserRow> kept;
    for (const UserEntry &user : std::as_const(_shownUsers)) {
        const auto old = std::find_if(_userRows.begin(), _userRows.end(),
                                      [&user](const UserRow &row) { return row.row && row.user == user; });
        if (old != _userRows.end()) {
            kept.append(*old);
            old->row = nullptr;
        } else {
            kept.append(userRow(user));
        }
    }
    for (const UserRow &gone : std::as_const(_userRows)) {
        if (gone.row) {
            gone.row->hide();
            gone.row->deleteLater();
        }
    }
    _userRows = kept;
    while (_dividers.size() > qMax<qsizetype>(0, _userRows.size() - 1)) {
        QWidget *divider = _dividers.takeLast();
        divider->hide();
        divider->deleteLater();
    }
    while (_dividers.size() < _userRows.size() - 1)
        _dividers.append(kit::divider(_listPage));
    _buttonBoxes.clear();
    for (qsizetype i = 0; i < _userRows.size(); ++i) {
        if (i > 0)
            _listLayout->addWidget(_dividers.at(i - 1));
        _listLayout->addWidget(_userRows.at(i).row);
        _buttonBoxes.append(_userRows.at(i).box);
    }
    // The list ends in an empty row, so the last account clears the add button.
    if (!_filler) {
        _filler = new QWidget(_listPage);
        _filler->setObjectName(QStringLiteral("fillerRow"));
        _filler->setFixedHeight(70);
    }
    _listLayout->addWidget(_filler);
    _listLayout->addStretch(1);
    placeAddButton();
}

AppUsers::UserRow AppUsers::userRow(const UserEntry &user) {
    const QIcon person = icons::icon(icons::Figure::Person);
    std::function<void()> onLongPress;
    if (_state->canDelete(user)) {
        onLongPress = [this, user] {
            if (_state->beginDelete(user))
                showAlertDialogConfirmUserDel();
        };
    }
    auto *row = new QWidget(_listPage);
    if (onLongPress) {
        new LongPress(row, [onLongPress](QPoint) { onLongPress(); });
        row->setToolTip(QStringLiteral("Long-press to delete this user"));
    }
    row->setObjectName(QStringLiteral("userRow"));
    row->setProperty("username", user.username);
    row->setMinimumHeight(60);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->addWidget(kit::rowIcon(row, person, 28));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Long names end in an ellipsis (the whole text is the tool tip), so
    // the row never grows past the page and the buttons keep their room.
    auto elided = [row](const QString &objectName, const QString &text, const QFont &font) {
        auto *label = new ElidedLabel(text, row);
        label->setObjectName(objectName);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        return label;
    };
    texts->addWidget(elided(QStringLiteral("userName"), user.name, fonts::poppins(17, QFont::Medium)));
    const QString detail = user.username + QStringLiteral("  |  ") + user.role;
    texts->addWidget(elided(QStringLiteral("userDetail"), detail, fonts::poppins(14)));
    line->addLayout(texts, 1);

    auto *box = new QWidget(row);
    box->setObjectName(QStringLiteral("userButtons"));
    auto *buttons = new QHBoxLayout(box);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    buttons->addStretch(1);
    // A button opens its dialog when its state lets it begin for this row.
    auto addButton = [&](const QString &objectName, const QString &tip, icons::Figure glyph,
                         std::function<bool()> begin, std::function<void()> show) {
        QToolButton *b = kit::rowButton(box, objectName, icons::icon(glyph), 24);
        b->setToolTip(tip);
        b->setProperty("username", user.username);
        connect(b, &QToolButton::clicked, this, [begin, show] {
            if (begin())
                show();
        });
        buttons->addWidget(b);
    };
    if (_state->showsPasswordButton(user))
        addButton(
            QStringLiteral("passwordButton"), QStringLiteral("Change password"), icons::Figure::Lock,
            [this, user] { return _state->beginEditPassword(user); }, [this] { showAlertDialogEditUserPass(); });
    if (_state->showsPermissionButtons(user)) {
        addButton(
            QStringLiteral("addPermissionButton"), QStringLiteral("Add permissions"), icons::Figure::AddPermission,
            [this, user] { return _permissionsState->beginAddPermissions(user); },
            [this] { _permissionDialogs->showAlertDialogAddPermissions(); });
        addButton(
            QStringLiteral("editPermissionsButton"), QStringLiteral("Edit permissions"), icons::Figure::EditPermissions,
            [this, user] { return _permissionsState->beginEditPermissions(user); },
            [this] { _permissionDialogs->showAlertDialogEditPermissions(); });
    }
    line->addWidget(box);
    return UserRow{user, row, box};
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
}

void AppUsers::showAlertDialogAddUser() {
    if (!_state->showsNewUser() || (_newUserDialog && _newUserDialog->isVisible()))
        return;
    DarkDialog *dialog = kit::pageDialog(this, QStringLiteral("newUserDialog"), QStringLiteral("New User"),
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
    for (Role option : _state->roleOptions())
        combo->addItem(roleText(option));
    combo->setCurrentIndex(_state->newUserRole() ? _state->roleOptions().indexOf(*_state->newUserRole()) : -1);
    connect(combo, &QComboBox::activated, this, [this](int index) {
        _state->setNewUserRole(index >= 0 && index < _state->roleOptions().size()
                                   ? std::optional<Role>(_state->roleOptions().at(index))
                                   : std::nullopt);
    });
    typeRow->addWidget(combo, 1);
    dialog->body()->addLayout(typeRow);
    kit::dialogSpinner(dialog);

    dialog->addAction(QStringLiteral("CANCEL")); // the entries stay for the next opening
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"),
                                      [this] { run(kit::noticeOver(_newUserDialog, _state->addNewUser())); }));
    _newUserDialog = dialog;
    rebuildDialogs();
    dialog->open();
    name->setFocus();
}

void AppUsers::showAlertDialogConfirmUserDel() {
    kit::confirmDialog(this, QStringLiteral("confirmUserDeleteDialog"), QStringLiteral("CONFIRM USER DELETE"),
                       QStringLiteral("Are you sure you want to delete this user?"),
                       DarkDialog::Options{.upperCaseTitle = true, .closeOnOutsideClick = true},
                       [this] { run(_state->deleteUser()); })
        ->open();
}

void AppUsers::showAlertDialogEditUserPass() {
    if (_passwordDialog && _passwordDialog->isVisible())
        _passwordDialog->close();
    DarkDialog *dialog = kit::pageDialog(this, QStringLiteral("editPasswordDialog"), QStringLiteral("Edit Password"),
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
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"), [this] { run(_state->editUserPass()); }));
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

void AppUsers::signInAgain() {
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        qCWarning(logs::admin, "the password changed, but there is no navigator to show the sign-in page in");
        return;
    }
    navigator->replaceAll(new LoginPage);
}

} // namespace velmora
