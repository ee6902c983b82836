// The two permission dialogs of the users page.
#include "app/pages/user_permissions_dialogs.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/action_list.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/spinner.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

// --- page -------------------------------------------------------------------------------

namespace {

using kit::centred;

// The dialog and its stacked content, which the caller keeps for later redraws.
struct PermissionDialog {
    DarkDialog *dialog;
    QStackedWidget *content; // the dialog's faces, the first a spinner
};

// A permission dialog in place of the one open before (`previous`). A click
// outside closes it unless it is `busy`.
PermissionDialog permissionDialog(QWidget *page, const QPointer<DarkDialog> &previous, const QString &objectName,
                                  const QString &title, bool busy, const QString &contentName, QSize contentSize) {
    // A visible earlier dialog of the same kind is closed before the new one is built.
    if (previous && previous->isVisible())
        previous->close();
    // Titles keep their case. `busy` is read once, when the dialog opens, and turns off closing by
    // outside click.
    DarkDialog *dialog = kit::pageDialog(page, objectName, title,
                                         DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = !busy});
    auto *content = new QStackedWidget(dialog);
    content->setObjectName(contentName);
    content->setFixedSize(contentSize);
    // Index 0 is the spinner; callers add their faces after it, and the show-state methods pick
    // faces by these indices.
    content->addWidget(centred(content, new Spinner));
    return {dialog, content};
}

} // namespace

// Parented to the page. All redraws come from the state's `changed` through showState.
UserPermissionsDialogs::UserPermissionsDialogs(QWidget *page, UserPermissionsState *state)
    : QObject(page), _page(page), _state(state) {
    connect(_state, &UserPermissionsState::changed, this, &UserPermissionsDialogs::showState);
    // The state's messages appear in the page's message bar.
    connect(_state, &UserPermissionsState::message, this, [this](const QString &text) { showMessageBar(_page, text); });
    // A finished add closes the add dialog if it is still there.
    connect(_state, &UserPermissionsState::addDone, this, [this] {
        if (_addPermDialog)
            _addPermDialog->close();
    });
}

// The action runs detached under the admin log, wrapped by kit::noticeOver with the dialog. Its
// text goes to the page's message bar through a guarded pointer, which covers a page that is gone.
void UserPermissionsDialogs::showNotice(QPointer<DarkDialog> dialog, QCoro::Task<QString> action) {
    runDetached(kit::noticeOver(std::move(dialog), std::move(action)), logs::admin(), _page,
                [page = QPointer<QWidget>(_page)](const QString &text) { showMessageBar(page, text); });
}

void UserPermissionsDialogs::showState() {
    // Both dialogs are redrawn on every change; each returns at once if its dialog was never
    // built.
    showEditPermissionsState();
    showAddPermissionsState();
}

void UserPermissionsDialogs::showAlertDialogEditPermissions() {
    // Outside clicks don't close it if permissions are loading when it opens.
    const auto [dialog, content] =
        permissionDialog(_page, _editPermDialog, QStringLiteral("editPermissionsDialog"),
                         QStringLiteral("Edit Permissions  |  ") + _state->name(), _state->loadingPermissions(),
                         QStringLiteral("editPermissionsContent"), QSize(500, 250));

    // Face 1: the scrolling list of permissions.
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    // No stop of its own for Tab, where nothing shows the focus: the keyboard
    // goes to the controls inside, and the area scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both the area and the widget inside its viewport are transparent, so the dialog's background
    // shows.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *listPage = new QWidget(scroll);
    auto *column = new QVBoxLayout(listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ActionListLook look{.icon = icons::icon(icons::Figure::House, Qt::white),
                        .iconSize = 24,
                        .buttonIconSize = 24,
                        .rowHeight = 58,
                        .titleFont = fonts::poppins(17, QFont::Medium),
                        .detailFont = fonts::poppins(14),
                        .titleColor = Qt::white,
                        .detailColor = AppColors::mainColor(),
                        .dividerColor = QColor(0x61, 0x61, 0x61),
                        .background = QColor(0x21, 0x21, 0x21),
                        .sideMargin = 4};
    auto *list = new ActionList(listPage, QStringLiteral("permissionRows"), look);
    // A row's button deletes the permission whose key is the row's id, the permissionID set in
    // showEditPermissionsState.
    list->onButton = [this](const QString &id, const QString &) {
        showNotice(_editPermDialog, _state->deletePermission(id));
    };
    column->addWidget(list);
    // The stretch keeps a short list at the top.
    column->addStretch(1);
    scroll->setWidget(listPage);
    content->addWidget(scroll);

    // Face 2, shown when the loaded list is empty.
    auto *empty = new QLabel(QStringLiteral("No permissions yet"));
    empty->setObjectName(QStringLiteral("noPermissionsText"));
    empty->setFont(fonts::poppins(17));
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    content->addWidget(centred(content, empty));
    dialog->body()->addWidget(content);
    dialog->addAction(QStringLiteral("CLOSE"));

    // Stored before showState so the first draw already picks the right face.
    _editPermDialog = dialog;
    _editPermContent = content;
    _editPermList = list;
    showState();
    dialog->open();
    // Loads only when the state has no permissions yet; otherwise the list already drawn is shown.
    if (!_state->permissionsLoaded())
        showNotice(_editPermDialog, _state->getPermissions());
}

void UserPermissionsDialogs::showEditPermissionsState() {
    // Nothing to draw before the edit dialog is first opened.
    if (!_editPermContent || !_editPermList)
        return;
    if (_state->loadingPermissions()) {
        // While loading, face 0, the spinner, is shown and the rows are left as they are.
        _editPermContent->setCurrentIndex(0);
        return;
    }
    const QList<PermissionEntry> &entries = _state->permissionList();
    // Face 2 when there are no permissions, else face 1 with the list.
    _editPermContent->setCurrentIndex(entries.isEmpty() ? 2 : 1);
    // One red bin icon, shared by each row's delete button.
    const QIcon bin = icons::icon(icons::Figure::Bin, QColor(0xE5, 0x39, 0x35));
    QList<ActionListRow> rows;
    for (const PermissionEntry &entry : entries)
        rows << ActionListRow{.key = entry.permissionID,
                              .title = entry.branch,
                              .detail = entry.department,
                              .buttons = {ActionListButton{.name = QStringLiteral("deletePermissionButton"),
                                                           .icon = bin,
                                                           .toolTip = QStringLiteral("Delete permission")}}};
    _editPermList->showRows(rows);
}

void UserPermissionsDialogs::showAlertDialogAddPermissions() {
    // Outside clicks don't close it if a save is running when it opens.
    const auto [dialog, content] = permissionDialog(_page, _addPermDialog, QStringLiteral("addPermissionsDialog"),
                                                    QStringLiteral("Add Permissions"), _state->savingPermission(),
                                                    QStringLiteral("addPermissionsContent"), QSize(250, 145));

    auto *form = new QWidget(content);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    auto *dept = new QComboBox(form);
    dept->setObjectName(QStringLiteral("departmentCombo"));
    dept->setFont(fonts::montserrat(14));
    dept->setPlaceholderText(QStringLiteral("Department"));
    // Items follow departmentOptions in order, so an item's index is its option's index.
    for (Department option : _state->departmentOptions())
        dept->addItem(departmentText(option));
    // activated fires only on the user's choice, not on setCurrentIndex, so
    // showAddPermissionsState can select an item without writing it back.
    connect(dept, &QComboBox::activated, this, [this](int index) {
        const QList<Department> &options = _state->departmentOptions();
        // An index outside the options, such as -1, clears the choice.
        _state->setPermDept(index >= 0 && index < options.size() ? std::optional<Department>(options.at(index))
                                                                 : std::nullopt);
    });
    column->addWidget(dept);

    // The branch slot: a small spinner at 0 while branches load, the combo at 1.
    auto *slot = new QStackedWidget(form);
    auto *small = new Spinner;
    small->setFixedSize(24, 24);
    slot->addWidget(centred(slot, small));
    auto *branch = new QComboBox(slot);
    branch->setObjectName(QStringLiteral("branchCombo"));
    branch->setFont(fonts::montserrat(14));
    branch->setPlaceholderText(QStringLiteral("Branch"));
    // The combo's items mirror branchOptions, so an index maps straight to an option.
    connect(branch, &QComboBox::activated, this, [this](int index) {
        const QStringList &options = _state->branchOptions();
        _state->setPermBranch(index >= 0 && index < options.size() ? std::optional<QString>(options.at(index))
                                                                   : std::nullopt);
    });
    slot->addWidget(branch);
    column->addWidget(slot);
    column->addStretch(1);
    content->addWidget(form);
    dialog->body()->addWidget(content);

    // CANCEL clears the state's pending add, then closes.
    dialog->addAction(QStringLiteral("CANCEL"), [this, dialog] {
        _state->cancelAddPermissions();
        dialog->close();
    });
    // SUBMIT runs addPermission; on success the state's addDone closes the dialog.
    kit::tintAction(
        dialog->addAction(QStringLiteral("SUBMIT"), [this] { showNotice(_addPermDialog, _state->addPermission()); }));

    _addPermDialog = dialog;
    _addPermContent = content;
    _deptCombo = dept;
    _branchCombo = branch;
    _branchSlot = slot;
    // Cleared so the first draw fills the new, empty branch combo even when the options did not
    // change.
    _shownBranchOptions.clear();
    showState();
    dialog->open();
    // Branches are fetched only when they are not loaded yet.
    if (!_state->branchesLoaded())
        showNotice(_addPermDialog, _state->getBranches());
}

void UserPermissionsDialogs::showAddPermissionsState() {
    if (!_addPermContent)
        return;
    // Spinner face while saving, the form otherwise.
    _addPermContent->setCurrentIndex(_state->savingPermission() ? 0 : 1);
    if (_deptCombo) {
        const std::optional<Department> &dept = _state->permDept();
        // A chosen department is selected at its place among the options; none, or one not among
        // them, gives -1 and no selection.
        const int index = dept ? int(_state->departmentOptions().indexOf(*dept)) : -1;
        if (_deptCombo->currentIndex() != index)
            _deptCombo->setCurrentIndex(index);
    }
    if (_branchSlot)
        _branchSlot->setCurrentIndex(_state->loadingBranches() ? 0 : 1);
    if (_branchCombo) {
        // Refilled when the options changed or the count differs. For example, after opening, the
        // new combo has 0 items against 3 options, so it is filled.
        if (_shownBranchOptions != _state->branchOptions() || _branchCombo->count() != _state->branchOptions().size()) {
            _shownBranchOptions = _state->branchOptions();
            _branchCombo->clear();
            _branchCombo->addItems(_shownBranchOptions);
        }
        const std::optional<QString> &branch = _state->permBranch();
        // Same rule as the department: a branch not among the options shows as no selection.
        const int index = branch ? int(_state->branchOptions().indexOf(*branch)) : -1;
        if (_branchCombo->currentIndex() != index)
            _branchCombo->setCurrentIndex(index);
    }
}

} // namespace velmora
