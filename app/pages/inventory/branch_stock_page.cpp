/*
 * Base page for a branch's stock: a branch picker and search bar on top, and a floating add
 * button. Below them a ScreenStack switches between an empty area, loading, failure and the
 * StockTable. Data and actions live in a BranchStockState that the page takes as its child. User
 * actions call into it, with asynchronous ones started through stock_parts::start, and its changed
 * signal brings every widget back in line through showState. Subclasses supply the add dialog, the
 * edit dialog's info lines and showAddDialogState, which showState calls last.
 */
#include "app/pages/inventory/branch_stock_page.h"

#include "app/pages/inventory/stock_page_parts.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/proposed_value.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "engine/texts/messages.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

BranchStockPage::BranchStockPage(QWidget *parent, BranchStockState *state, Texts texts,
                                 QList<StockTable::Column> columns)
    : QWidget(parent), _state(state), _texts(std::move(texts)) {
    page_parts::setUpWhitePage(this, _texts.pageName);
    // Reparenting makes the page own the state, so the state is deleted with the page.
    _state->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);

    auto *bar = new QHBoxLayout;
    auto *branchLabel = new QLabel(QStringLiteral("Branch: "), this);
    branchLabel->setFont(fonts::poppins(17, QFont::Medium));
    _branchPicker = new QComboBox(this);
    _branchPicker->setObjectName(QStringLiteral("branchPicker"));
    _branchPicker->setFont(fonts::montserrat(15));
    _branchPicker->setMinimumWidth(150);
    // A long branch name ends in an ellipsis rather than squeezing the search
    // field to nothing; the open list shows it whole where it fits.
    _branchPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With AdjustToMinimumContentsLengthWithIcon, the combo's width hint comes from 16 characters
    // rather than from the longest branch name.
    _branchPicker->setMinimumContentsLength(16);
    _search = stock_parts::searchField(this);
    QToolButton *searchButton = stock_parts::searchButton(this);
    bar->addWidget(branchLabel);
    bar->addWidget(_branchPicker);
    bar->addSpacing(12);
    bar->addWidget(_search, 1);
    bar->addWidget(searchButton);
    column->addLayout(bar);

    _body = new ScreenStack(this);
    _empty = new QWidget(_body);
    _empty->setObjectName(QStringLiteral("emptyArea"));
    _body->addWidget(_empty);
    _table = new StockTable(_body, QStringLiteral("stockTable"), std::move(columns), 52);
    _body->setContent(_table);
    // Until a branch is chosen, the body shows the empty area.
    _body->setCurrentWidget(_empty);
    column->addWidget(_body, 1);

    _addButton = kit::floatingAddButton(this, QStringLiteral("addStockButton"));

    // activated fires only for a user's pick, not when showState refills the combo, so no guard
    // flag is needed here.
    connect(_branchPicker, &QComboBox::activated, this, [this](int index) {
        // The first row is the placeholder, whatever a branch is named.
        stock_parts::start(this, _state->chooseBranch(index > 0 ? _branchPicker->itemText(index) : QString()));
    });
    // Each keystroke only updates the state's search text; the search itself runs on Return or the
    // button.
    connect(_search, &QLineEdit::textEdited, _state, &BranchStockState::setSearchText);
    connect(_search, &QLineEdit::returnPressed, this, [this] { stock_parts::start(this, runSearch()); });
    connect(searchButton, &QToolButton::clicked, this, [this] { stock_parts::start(this, runSearch()); });
    connect(_addButton, &QPushButton::clicked, this, [this] { showAddDialog(); });
    // A tap opens the edit dialog only when beginEdit accepts the row, and a long press opens the
    // delete dialog only when beginDelete does. Otherwise nothing is shown.
    _table->onTap = [this](int row) {
        if (_state->beginEdit(row))
            showEditDialog();
    };
    _table->onLongPress = [this](int row) {
        if (_state->beginDelete(row))
            showDeleteDialog();
    };
    if (_state->isAdmin())
        _table->viewport()->setToolTip(QStringLiteral("Long-press a line to delete it"));

    // The state shows its notices through this callback. noticeHost is asked on each call, so a
    // notice lands on the add dialog while that dialog is visible.
    _state->setNoticeShower([this](QString text) { return showNotice(noticeHost(), std::move(text)); });
    connect(_state, &BranchStockState::changed, this, &BranchStockPage::showState);
    // When defaultFont is true the bar uses the application's font; when false it gets null and
    // keeps its own.
    connect(_state, &BranchStockState::message, this, [this](const QString &text, bool defaultFont) {
        const QFont plain = QApplication::font();
        showMessageBar(this, text, defaultFont ? &plain : nullptr);
    });
    // Only the add dialog is closed here; the edit and delete dialogs close from their own
    // buttons.
    connect(_state, &BranchStockState::dialogDone, this, [this] {
        if (_addDialog)
            _addDialog->close();
    });
    _body->offerRetry([this] { stock_parts::start(this, _state->retryLoad()); });
    // showState draws the first, empty look before the branch list is requested.
    showState();
    stock_parts::start(this, _state->getBranches());
}

QWidget *BranchStockPage::noticeHost() {
    // The QPointer turns null once the dialog is deleted; then, or while the dialog is hidden,
    // notices fall back to the page.
    if (_addDialog && _addDialog->isVisible())
        return _addDialog;
    return this;
}

DarkDialog *BranchStockPage::newAddDialog(const QString &objectName, const QString &title, int minimumWidth) {
    // Only one add dialog is open at a time. A visible one is raised and the caller gets null,
    // which it must handle by stopping.
    if (_addDialog && _addDialog->isVisible()) {
        _addDialog->raise();
        return nullptr;
    }
    DarkDialog *dialog = kit::pageDialog(this, objectName, title,
                                         DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setMinimumWidth(minimumWidth);
    return dialog;
}

void BranchStockPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    kit::placeFloating(_addButton);
}

void BranchStockPage::showState() {
    // With no options the picker gets -1, so no entry is selected.
    page_parts::showChoices(_branchPicker, _state->branchOptions(),
                            _state->branchOptions().isEmpty() ? -1 : _state->selectedIndex());
    // The field is written only when it differs, so the cursor is not reset while typing. setText
    // does not emit textEdited, so this never loops back into the state.
    if (_search->text() != _state->searchText())
        _search->setText(_state->searchText());
    // The order of the tests sets priority. A branch-list failure or re-read wins over anything
    // about lines, and with no branch chosen the empty area shows. After that comes a line
    // failure, then rows. With no rows, loading shows while a load runs and the empty area
    // otherwise.
    if (_state->branchesFailed()) { // NOLINT(bugprone-branch-clone): the tests' order is the screen's
        _body->showFailed(_state->failureText());
    } else if (_state->rereadingBranches()) {
        _body->showLoading();
    } else if (!_state->branchChosen()) {
        _body->setCurrentWidget(_empty);
    } else if (_state->linesFailed()) {
        _body->showFailed(_state->failureText());
    } else if (!_state->rows().isEmpty()) {
        _table->showRows(_state->rows());
        _body->showContent();
    } else {
        if (_state->isLoading())
            _body->showLoading();
        else
            _body->setCurrentWidget(_empty);
    }
    // The add button is visible only with a branch chosen and no line failure. It is placed again
    // after every state change.
    _addButton->setVisible(_state->branchChosen() && !_state->linesFailed());
    kit::placeFloating(_addButton);
    // While the add dialog exists, it stays marked busy for as long as the state is saving.
    if (_addDialog)
        kit::setBusy(_addDialog, _state->isSaving());
    showAddDialogState();
}

QCoro::Task<void> BranchStockPage::runSearch() {
    // The page can be deleted while the search is awaited, so the QPointer is checked after
    // co_await before any member is touched.
    QPointer<BranchStockPage> self(this);
    const bool noneFound = co_await _state->searchLines();
    if (!self)
        co_return;
    setFocus(); // the search field lets go
    // When the search found nothing, a dialog says so, and its OK clears the search through the
    // state.
    if (noneFound)
        showNoneFound();
}

void BranchStockPage::showNoneFound() {
    DarkDialog *dialog = kit::pageDialog(this, QStringLiteral("noneFoundDialog"), QString(),
                                         DarkDialog::Options{.upperCaseTitle = false});
    dialog->addText(_texts.noneFound);
    dialog->setDefaultAction(dialog->addAction(QStringLiteral("OK"), [this, dialog] {
        dialog->close();
        stock_parts::start(this, _state->clearSearch());
    }));
    dialog->open();
}

void BranchStockPage::showEditDialog() {
    DarkDialog *dialog = kit::pageDialog(this, QStringLiteral("editStockDialog"), _texts.editTitle,
                                         DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setMinimumWidth(380);
    // The subclass's editLines give label and text pairs shown above the quantity field.
    for (const auto &[label, value] : editLines(_state->editing()))
        stock_parts::addInfoLine(dialog, label, value);
    QLineEdit *field = stock_parts::addQuantityLine(dialog, QStringLiteral("editQuantityField"));
    field->setText(_state->editQuantityText());
    selectProposedOnFocus(field); // the line's quantity: typing over it replaces it
    // Each edit of the quantity goes straight into the state.
    connect(field, &QLineEdit::textEdited, _state, &BranchStockState::setEditQuantityText);
    dialog->addAction(QStringLiteral("CANCEL"));
    kit::tintAction(dialog->addAction(QStringLiteral("SUBMIT"), [this, dialog] {
        // editChanged is read before the close. An unchanged quantity only closes the dialog and
        // submits nothing.
        const bool changed = _state->editChanged();
        dialog->close();
        if (changed)
            stock_parts::start(this, _state->submitEdit());
    }));
    // Kept as a QPointer, so it clears itself when the dialog is deleted.
    _editDialog = dialog;
    dialog->open();
    field->setFocus();
    field->selectAll();
}

void BranchStockPage::showDeleteDialog() {
    DarkDialog *dialog =
        kit::confirmDialog(this, QStringLiteral("confirmStockDeleteDialog"), _texts.deleteTitle, _texts.deleteQuestion,
                           DarkDialog::Options{}, [this] { stock_parts::start(this, _state->deleteLine()); });
    dialog->open();
}

} // namespace velmora
