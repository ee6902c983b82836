/*
 * The dental inventory page: a search strip over a five-column StockTable inside a ScreenStack,
 * plus a floating add button. InventoryDentalState holds the items, the search text and the item
 * dialog's field texts. User actions write into it or start its coroutines, and its changed signal
 * makes showState redraw the body, the search field and any open dialog. One item dialog, for
 * adding or editing, is kept in _dialog, and its fields write straight into the state's members
 * through member pointers.
 */
#include "app/pages/inventory/inventory_dental.h"

#include "app/pages/inventory/stock_page_parts.h"
#include "app/pages/inventory/stock_table.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/proposed_value.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "engine/texts/messages.h"
#include "engine/utils/ui/fonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

InventoryDental::InventoryDental(QWidget *parent) : QWidget(parent), _state(new InventoryDentalState(this)) {
    page_parts::setUpWhitePage(this, QStringLiteral("inventoryDental"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    _body = new ScreenStack(this);
    auto *content = new QWidget(_body);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 12, 16, 0);
    contentColumn->setSpacing(8);
    auto *strip = new QHBoxLayout;
    _search = stock_parts::searchField(content);
    QToolButton *searchButton = stock_parts::searchButton(content);
    strip->addWidget(_search, 1);
    strip->addWidget(searchButton);
    contentColumn->addLayout(strip);
    _table = new StockTable(content, QStringLiteral("stockTable"),
                            {{QStringLiteral("Items"), QStringLiteral("Items")},
                             {QStringLiteral("Note"), QStringLiteral("Note"), true},
                             {QStringLiteral("Quantity"), QStringLiteral("Quantity"), true, 13},
                             {QStringLiteral("Capital"), QStringLiteral("Capital"), true, 13},
                             {QStringLiteral("SRP"), QStringLiteral("SRP"), true, 13}},
                            70);
    contentColumn->addWidget(_table, 1);
    _body->setContent(content);
    column->addWidget(_body);

    _addButton = kit::floatingAddButton(this, QStringLiteral("addStockButton"));

    // Typing only stores the search text; searchInventory runs on Return or the button.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &t) { _state->searchText = t; });
    auto search = [this] { _state->searchInventory(); };
    connect(_search, &QLineEdit::returnPressed, this, search);
    connect(searchButton, &QToolButton::clicked, this, search);
    connect(_addButton, &QPushButton::clicked, this, [this] { showItemDialog(false); });
    // A tap opens the edit dialog only when beginEdit accepts the row, and a long press asks to
    // delete only when beginDelete does.
    _table->onTap = [this](int row) {
        if (_state->beginEdit(row))
            showItemDialog(true);
    };
    _table->onLongPress = [this](int row) {
        if (_state->beginDelete(row))
            showDeleteDialog();
    };
    if (_state->isAdmin())
        _table->viewport()->setToolTip(QStringLiteral("Long-press an item to delete it"));

    _state->setNoticeShower([this](QString text) { return showNotice(noticeHost(), std::move(text)); });
    connect(_state, &InventoryDentalState::changed, this, &InventoryDental::showState);
    // After a search the page takes the focus, so the search field lets go.
    connect(_state, &InventoryDentalState::searchDone, this, [this] { setFocus(); });
    connect(_state, &InventoryDentalState::message, this, [this](const QString &t) { showMessageBar(this, t); });
    // dialogDone closes the item dialog, whether it was opened for adding or editing.
    connect(_state, &InventoryDentalState::dialogDone, this, [this] {
        if (_dialog)
            _dialog->close();
    });
    // Retry and the first load both go through getInventory.
    _body->offerRetry([this] { stock_parts::start(this, _state->getInventory()); });
    showState();
    stock_parts::start(this, _state->getInventory());
}

QWidget *InventoryDental::noticeHost() {
    if (_dialog && _dialog->isVisible())
        return _dialog;
    return this;
}

void InventoryDental::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    kit::placeFloating(_addButton);
}

void InventoryDental::showState() {
    // With both the shown and the full list empty and no failure, the body shows loading.
    const bool nothing = _state->shownItems().isEmpty() && _state->allItems().isEmpty();
    const bool failed = _state->loadFailed();
    if (failed)
        _body->showFailed(_state->failureText());
    else if (nothing)
        _body->showLoading();
    else
        _body->showContent();
    // Rows are pushed only when there is data and no failure. A search with no matches over a
    // non-empty list therefore shows an empty table rather than loading.
    if (!nothing && !failed)
        _table->showRows(_state->shownItems());
    // The add button is hidden only after a load failure.
    _addButton->setVisible(!failed);
    // The field is written only when it differs, so typing is not disturbed.
    if (_search->text() != _state->searchText)
        _search->setText(_state->searchText);
    kit::placeFloating(_addButton);
    if (_dialog) {
        // The busy mark follows the edit request or the add request, according to what the dialog
        // was opened for.
        kit::setBusy(_dialog, _dialogEdits ? _state->isEditing() : _state->isAdding());
        // The item or note field is marked when the state names its column as too long.
        kit::markField(_dialog->findChild<QLineEdit *>(QStringLiteral("itemField")),
                       _state->tooLongColumn() == QLatin1String("Items"));
        kit::markField(_dialog->findChild<QLineEdit *>(QStringLiteral("noteField")),
                       _state->tooLongColumn() == QLatin1String("Note"));
    }
}

void InventoryDental::showItemDialog(bool editing) {
    // A visible dialog is raised instead of opening a second one.
    if (_dialog && _dialog->isVisible()) {
        _dialog->raise();
        return;
    }
    DarkDialog *dialog =
        kit::pageDialog(this, editing ? QStringLiteral("editItemDialog") : QStringLiteral("addItemDialog"),
                        editing ? QStringLiteral("Edit Item") : QStringLiteral("Add Item"),
                        DarkDialog::Options{.upperCaseTitle = false, .closeOnOutsideClick = true});
    dialog->setMinimumWidth(380);
    InventoryDentalState *s = _state;
    using stock_parts::FieldKind;
    // Each field is described by its label, object name, input kind and a pointer to the QString
    // member of the state it edits, so one loop builds all five.
    struct FieldDef {
        QString label, name;
        FieldKind kind;
        QString InventoryDentalState::*field;
    };
    const FieldDef fields[] = {
        {QStringLiteral("Item"), QStringLiteral("itemField"), FieldKind::Letters, &InventoryDentalState::item},
        {QStringLiteral("Note"), QStringLiteral("noteField"), FieldKind::Letters, &InventoryDentalState::note},
        {QStringLiteral("Quantity"), QStringLiteral("quantityField"), FieldKind::Number,
         &InventoryDentalState::quantity},
        {QStringLiteral("Capital"), QStringLiteral("capitalField"), FieldKind::Money, &InventoryDentalState::capital},
        {QStringLiteral("SRP"), QStringLiteral("srpField"), FieldKind::Money, &InventoryDentalState::srp},
    };
    // Quantity accepts digits only; the pattern also matches the empty string, so the field can be
    // cleared.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    QLineEdit *first = nullptr;
    for (const FieldDef &def : fields) {
        QLineEdit *field = stock_parts::addField(dialog, def.label, def.name, def.kind);
        if (def.field == &InventoryDentalState::quantity)
            field->setValidator(new QRegularExpressionValidator(digits, field));
        // Each field starts from the state's current value for that member.
        field->setText(s->*def.field);
        // A row's stored amounts: typing over one replaces it.
        if (def.kind != FieldKind::Letters)
            selectProposedOnFocus(field);
        // The dialog is the connection's context, so the write-back stops when the dialog is
        // deleted.
        connect(field, &QLineEdit::textEdited, dialog, [s, f = def.field](const QString &t) { s->*f = t; });
        // When editing, the item name is read-only, so focus goes to the note field. When adding,
        // focus goes to the item field.
        if (editing && def.field == &InventoryDentalState::item)
            field->setReadOnly(true);
        else if (!first)
            first = field;
    }
    kit::dialogSpinner(dialog);
    // Cancel also clears the state's fields, so the next dialog starts from empty values.
    dialog->addAction(QStringLiteral("CANCEL"), [s, dialog] {
        dialog->close();
        s->clearFields();
    });
    // Submit leaves the dialog open; it closes on the state's dialogDone.
    kit::tintAction(dialog->addAction(editing ? QStringLiteral("EDIT") : QStringLiteral("SUBMIT"), [this, editing] {
        stock_parts::start(this, editing ? _state->editItem() : _state->addItem());
    }));

    _dialog = dialog;
    // _dialogEdits tells showState which request's busy flag to show.
    _dialogEdits = editing;
    // showState runs before open, so the busy mark and the field marks already match the state.
    showState();
    dialog->open();
    if (first)
        first->setFocus();
}

void InventoryDental::showDeleteDialog() {
    // The delete starts only on confirmation, and it acts on the item set by beginDelete.
    DarkDialog *dialog =
        kit::confirmDialog(this, QStringLiteral("confirmStockDeleteDialog"), QStringLiteral("CONFIRM ITEM DELETE"),
                           QStringLiteral("Are you sure you want to delete this item?"), DarkDialog::Options{},
                           [this] { stock_parts::start(this, _state->deleteItem()); });
    dialog->open();
}

} // namespace velmora
