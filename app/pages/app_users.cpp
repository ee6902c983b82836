/*
 * Shows the application's user accounts as an action list and drives the dialogs for adding a
 * user, changing a password, deleting a user and adding or editing permissions. AppUsersState
 * holds the list, load status and dialog entries. Its changed signal calls showState, which
 * redraws the rows and pushes busy flags, field text, echo mode and role into whichever dialogs
 * are open. Row buttons and long presses resolve the username through shownUser against the
 * snapshot from the last showRows. They then ask the state, or the permissions state, to begin
 * before a dialog opens. The state's dialogDone and signInAgain signals close a dialog or go to
 * the sign-in page.
 */
#include "app/pages/app_users.h"

#include "app/pages/user_permissions_dialogs.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/action_list.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/word_capitals.h"
#include "engine/logs/log.h"
#include "engine/pages/user_permissions_state.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

AppUsers::AppUsers(QWidget *parent)
    : ListPage(parent, QStringLiteral("usersPage"), QStringLiteral("usersList"), QMargins(16, 8, 16, 0),
               QStringLiteral("addUserButton")) {
    _state = new AppUsersState(this);
    _permissionsState = new UserPermissionsState(this);
    // The permission dialogs work on the permissions state created just before, which row buttons
    // also begin.
    _permissionDialogs = new UserPermissionsDialogs(this, _permissionsState);
    connect(_addButton, &QPushButton::clicked, this, &AppUsers::showAlertDialogAddUser);

    ActionListLook look{.icon = icons::icon(icons::Figure::Person),
                        .iconSize = 28,
                        .buttonIconSize = 24,
                        .rowHeight = 61,
                        .titleFont = fonts::poppins(17, QFont::Medium),
                        .detailFont = fonts::poppins(14)};
    _list = new ActionList(_listPage, QStringLiteral("usersRows"), look);
    _list->onButton = [this](const QString &username, const QString &button) { onRowButton(username, button); };
    // The confirmation opens only if the user is still in the shown list and the state accepts the
    // delete; the deletion itself runs from the dialog's confirm action.
    _list->onLongPress = [this](const QString &username) {
        const UserEntry *user = shownUser(username);
        if (user && _state->beginDelete(*user))
            showAlertDialogConfirmUserDel();
    };
    _listLayout->addWidget(_list);
    putAddButtonLast();
    // The list ends in an empty row, so the last account clears the add button.
    auto *filler = new QWidget(_listPage);
    filler->setObjectName(QStringLiteral("fillerRow"));
    filler->setFixedHeight(70);
    _listLayout->addWidget(filler);
    // The stretch keeps the rows at the top when they do not fill the page.
    _listLayout->addStretch(1);

    connect(_state, &AppUsersState::changed, this, &AppUsers::showState);
    connect(_state, &AppUsersState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    connect(_state, &AppUsersState::dialogDone, this, &AppUsers::closeDialog);
    connect(_state, &AppUsersState::signInAgain, this, &AppUsers::signInAgain);
    // The retry and the first load both call getUsers; one showState runs first so the page starts
    // in its loading look.
    offerRetry([this] { run(_state->getUsers()); });
    showState();
    run(_state->getUsers());
}

void AppUsers::run(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::admin(), this, [this](const QString &text) { showMessageBar(this, text); });
}

void AppUsers::showState() {
    // Rows are rebuilt, and the add button shown, only after a load has finished without failing.
    const bool listed = !_state->isLoading() && !_state->loadFailed();
    showLoading(_state->isLoading(), _state->loadFailed(), _state->failureText());
    if (listed)
        showRows();
    _addButton->setVisible(_state->showsNewUser() && listed);
    // Runs on each state change, so the add button and the row buttons' width follow the current
    // window size.
    placeAddButton();
    showDialogsState();
}

void AppUsers::showRows() {
    QList<ActionListRow> rows;
    // Kept so button and long-press callbacks find users in what is on screen, not in a list that
    // has changed since.
    _shownUsers = _state->userList();
    for (const UserEntry &user : std::as_const(_shownUsers)) {
        // The username is the row's key; shownUser returns the first row whose username matches.
        ActionListRow row{
            .key = user.username, .title = user.name, .detail = user.username + QStringLiteral("  |  ") + user.role};
        // The long press and each button appear only where the state allows that action for this
        // user.
        if (_state->canDelete(user)) {
            row.longPress = true;
            row.toolTip = QStringLiteral("Long-press to delete this user");
        }
        if (_state->showsPasswordButton(user))
            row.buttons << ActionListButton{.name = QStringLiteral("passwordButton"),
                                            .icon = icons::icon(icons::Figure::Lock),
                                            .toolTip = QStringLiteral("Change password")};
        if (_state->showsPermissionButtons(user)) {
            row.buttons << ActionListButton{.name = QStringLiteral("addPermissionButton"),
                                            .icon = icons::icon(icons::Figure::AddPermission),
                                            .toolTip = QStringLiteral("Add permissions")};
            row.buttons << ActionListButton{.name = QStringLiteral("editPermissionsButton"),
                                            .icon = icons::icon(icons::Figure::EditPermissions),
                                            .toolTip = QStringLiteral("Edit permissions")};
        }
        rows << row;
    }
    _list->showRows(rows);
}

const UserEntry *AppUsers::shownUser(const QString &username) const {
    // Linear search; the pointer it returns points into _shownUsers and is valid until showRows
    // replaces that list.
    for (const UserEntry &user : _shownUsers)
        if (user.username == username)
            return &user;
    return nullptr;
}

void AppUsers::onRowButton(const QString &username, const QString &button) {
    const UserEntry *found = shownUser(username);
    if (!found)
        return;
    // Copied so that, if a begin call makes the state emit changed, the replaced _shownUsers
    // cannot leave a dangling reference.
    const UserEntry user = *found;
    // A button opens its dialog when its state lets it begin for this row.
    if (button == QLatin1String("passwordButton")) {
        if (_state->beginEditPassword(user))
            showAlertDialogEditUserPass();
    } else if (button == QLatin1String("addPermissionButton")) {
        if (_permissionsState->beginAddPermissions(user))
            _permissionDialogs->showAlertDialogAddPermissions();
    } else if (button == QLatin1String("editPermissionsButton")) {
        if (_permissionsState->beginEditPermissions(user))
            _permissionDialogs->showAlertDialogEditPermissions();
    }
}

void AppUsers::placeAddButton() {
    // After the base placement, the row buttons get their width. _list is checked because it is
    // set later in the constructor. Example: a 1000-pixel window gives 150; below 800 pixels the
    // floor of 120 applies.
    ListPage::placeAddButton();
    // The buttons of a row take 15 % of the window's width.
    if (_list)
        _list->setButtonsWidth(qMax(120, int(window()->width() * 0.15)));
}

void AppUsers::closeDialog(AppUsersState::Dialog which) {
    QPointer<DarkDialog> dialog;
    switch (which) {
    case AppUsersState::Dialog::NewUser: dialog = _newUserDialog; break;
    case AppUsersState::Dialog::EditPassword: dialog = _passwordDialog; break;
    }
    // A dialog already closed and destroyed leaves the pointer null, and nothing happens.
    if (dialog)
        dialog->close();
}

void AppUsers::showDialogsState() {
    if (_newUserDialog)
        kit::setBusy(_newUserDialog, _state->addingUser());
    if (_passwordDialog) {
        kit::setBusy(_passwordDialog, _state->changingPassword());
        if (_passwordField) {
            // Text is written only when it differs, so a state change does not reset the cursor
            // while typing.
            if (_passwordField->text() != _state->editPass())
                _passwordField->setText(_state->editPass());
            _passwordField->setEchoMode(_state->obscurePass() ? QLineEdit::Password : QLineEdit::Normal);
        }
        if (_eye) {
            // An open eye while the text is hidden, a crossed-out one while shown.
            _eye->setIcon(icons::icon(_state->obscurePass() ? icons::Figure::Eye : icons::Figure::EyeOff, Qt::white));
            _eye->setProperty("passwordShown", !_state->obscurePass());
            _eye->setAccessibleName(_state->obscurePass() ? QStringLiteral("Show password")
                                                          : QStringLiteral("Hide password"));
        }
    }
    if (_newUserDialog) {
        kit::markField(_newUserDialog->findChild<QLineEdit *>(QStringLiteral("nameField")),
                       _state->tooLongField() == QLatin1String("name"));
        kit::markField(_newUserDialog->findChild<QLineEdit *>(QStringLiteral("usernameField")),
                       _state->tooLongField() == QLatin1String("username"));
        if (auto *combo = _newUserDialog->findChild<QComboBox *>(QStringLiteral("roleCombo"))) {
            const std::optional<Role> &role = _state->newUserRole();
            // No role, or a role missing from the options, gives -1, which shows the combo with
            // nothing chosen.
            const int index = role ? int(_state->roleOptions().indexOf(*role)) : -1;
            if (combo->currentIndex() != index)
                combo->setCurrentIndex(index);
        }
    }
}

void AppUsers::showAlertDialogAddUser() {
    // At most one new-user dialog shows, and only while the state offers new users.
    if (!_state->showsNewUser() || (_newUserDialog && _newUserDialog->isVisible()))
        return;
    DarkDialog *dialog = kit::pageDialog(this, QStringLiteral("newUserDialog"), QStringLiteral("New User"),
                                         DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setMinimumWidth(380);

    // Each field starts from the state's stored text and writes back on textEdited, which fires on
    // user edits but not on setText, so the initial fill is not sent back.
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
    const std::optional<Role> &role = _state->newUserRole();
    combo->setCurrentIndex(role ? int(_state->roleOptions().indexOf(*role)) : -1);
    connect(combo, &QComboBox::activated, this, [this](int index) {
        // An index outside roleOptions, such as -1, clears the role.
        _state->setNewUserRole(index >= 0 && index < _state->roleOptions().size()
                                   ? std::optional<Role>(_state->roleOptions().at(index))
                                   : std::nullopt);
    });
    typeRow->addWidget(combo, 1);
    dialog->body()->addLayout(typeRow);
    kit::dialogSpinner(dialog);

    dialog->addAction(QStringLiteral("CANCEL")); // the entries stay for the next opening
    // _newUserDialog is read when SUBMIT is pressed, not when the button is made, and noticeOver
    // runs the add task over that dialog.
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"),
                                      [this] { run(kit::noticeOver(_newUserDialog, _state->addNewUser())); }));
    // Stored before showDialogsState so the busy flag, field markers and role reach this dialog.
    _newUserDialog = dialog;
    showDialogsState();
    dialog->open();
    name->setFocus();
}

void AppUsers::showAlertDialogConfirmUserDel() {
    // A new dialog each time; confirming calls deleteUser without a user, after beginDelete has
    // accepted one.
    kit::confirmDialog(this, QStringLiteral("confirmUserDeleteDialog"), QStringLiteral("CONFIRM USER DELETE"),
                       QStringLiteral("Are you sure you want to delete this user?"),
                       DarkDialog::Options{.upperCaseTitle = true, .closeOnOutsideClick = true},
                       [this] { run(_state->deleteUser()); })
        ->open();
}

void AppUsers::showAlertDialogEditUserPass() {
    // An open password dialog is closed first; its finished handler runs, so a second row's button
    // replaces it.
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
    // A Tab stop after the field; Space shows or hides the text.
    eye->setFocusPolicy(Qt::StrongFocus);
    // Not auto-default, so Enter in the field does not press this button.
    eye->setAutoDefault(false);
    eye->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 4px;"
                                      " padding: 6px; }"));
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
    // Kept so showDialogsState can reach this dialog's field and eye button.
    _passwordDialog = dialog;
    _passwordField = field;
    _eye = eye;
    showDialogsState();
    dialog->open();
    field->setFocus();
}

void AppUsers::signInAgain() {
    // Without a navigator, or when no sign-in page can be shown, the only effect is a warning in
    // the log.
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->showSignInPage())
        qCWarning(logs::admin, "the password changed, but there is no sign-in page to show");
}

} // namespace velmora
