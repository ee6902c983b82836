/*
 * Builds the lens stock page on the shared branch stock page: its texts, columns, edit lines and
 * an add dialog of dropdowns. Each dropdown opens on the matching InventoryLensesState text and
 * writes every change back, then calls showAddDialogState, which shows the Add dropdown and its
 * label only while the state's showsAddition is true. Price and quantity are plain text fields
 * bound the same way. The dialog and the two addition widgets are kept so showAddDialogState can
 * reach them while the dialog lives.
 */
#include "app/pages/inventory/inventory_lenses.h"

#include "app/pages/inventory/stock_page_parts.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/layout_kit.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

namespace {

BranchStockPage::Texts lensTexts() {
    return {.pageName = QStringLiteral("inventoryLenses"),
            .editTitle = QStringLiteral("Edit Lens"),
            .deleteTitle = QStringLiteral("CONFIRM LENS DELETE"),
            .deleteQuestion = QStringLiteral("Are you sure you want to delete this lens?"),
            .noneFound = QStringLiteral("No lenses found")};
}

QList<StockTable::Column> lensColumns() {
    return {{QStringLiteral("Type"), QStringLiteral("type")},
            {QStringLiteral("Grade"), QStringLiteral("grade")},
            {QStringLiteral("Quantity"), QStringLiteral("quantity"), true},
            {QStringLiteral("Price"), QStringLiteral("price"), true}};
}

// A plain label of a dialog row, parented to the dialog so it goes with it.
QLabel *rowLabel(QWidget *parent, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setFont(fonts::montserrat(15));
    return l;
}

} // namespace

InventoryLenses::InventoryLenses(QWidget *parent) : InventoryLenses(parent, new InventoryLensesState) {}

InventoryLenses::InventoryLenses(QWidget *parent, InventoryLensesState *state)
    : BranchStockPage(parent, state, lensTexts(), lensColumns()), _state(state) {}

// A column missing from the row reads as an empty text.
QList<QPair<QString, QString>> InventoryLenses::editLines(const stock::Row &line) const {
    return {{QStringLiteral("Type: "), line.value(QStringLiteral("type"))},
            {QStringLiteral("Grade: "), line.value(QStringLiteral("grade"))},
            {QStringLiteral("Branch: "), line.value(QStringLiteral("branch"))}};
}

void InventoryLenses::showAddDialog() {
    DarkDialog *dialog = newAddDialog(QStringLiteral("addLensDialog"), QStringLiteral("Add Lens"), 560);
    if (!dialog)
        return;
    InventoryLensesState *s = _state;

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(rowLabel(dialog, QStringLiteral("Type: ")));
    // choice selects the state's text, or the first option when that text is not in the list; the
    // state keeps its old text in that case until the user changes the dropdown, as the binding is
    // made only later.
    QComboBox *type = stock_parts::choice(dialog, LensKey::lensTypeOptions(), s->lensType, QStringLiteral("lensType"));
    QComboBox *coating = stock_parts::choice(dialog, LensKey::coatingOptions(), s->coating, QStringLiteral("coating"));
    typeRow->addWidget(type);
    typeRow->addWidget(coating);
    typeRow->addStretch(1);
    dialog->body()->addLayout(typeRow);

    // Reads as sphere, "Dsph  = ", cylinder, "Dcyl", then the Add label and dropdown, the last two
    // shown or hidden by showAddDialogState.
    auto *gradeRow = new QHBoxLayout;
    gradeRow->addWidget(rowLabel(dialog, QStringLiteral("Grade: ")));
    QComboBox *sphere = stock_parts::choice(dialog, LensKey::sphereOptions(), s->sphere, QStringLiteral("sphere"));
    QComboBox *cylinder =
        stock_parts::choice(dialog, LensKey::cylinderOptions(), s->cylinder, QStringLiteral("cylinder"));
    // Held in QPointer members, which read as null once the dialog and its children are destroyed.
    _additionLabel = rowLabel(dialog, QStringLiteral("Add "));
    _addition = stock_parts::choice(dialog, LensKey::addOptions(), s->addition, QStringLiteral("addition"));
    gradeRow->addWidget(sphere);
    gradeRow->addWidget(rowLabel(dialog, QStringLiteral("Dsph  = ")));
    gradeRow->addWidget(cylinder);
    gradeRow->addWidget(rowLabel(dialog, QStringLiteral("Dcyl")));
    gradeRow->addWidget(_additionLabel);
    gradeRow->addWidget(_addition);
    gradeRow->addStretch(1);
    dialog->body()->addLayout(gradeRow);

    QLineEdit *price = stock_parts::addField(dialog, QStringLiteral("Price"), QStringLiteral("priceField"),
                                             stock_parts::FieldKind::Money);
    QLineEdit *quantity = stock_parts::addField(dialog, QStringLiteral("Quantity"), QStringLiteral("quantityField"),
                                                stock_parts::FieldKind::Number);
    // Filled before the textEdited connections; setText does not emit textEdited, so filling does
    // not write back.
    price->setText(s->priceText);
    quantity->setText(s->quantityText);
    kit::dialogSpinner(dialog);

    // Ties a dropdown to a state member, with the dialog as the connection's context so the link
    // ends with it; each change re-runs showAddDialogState, so the Add row follows the state after
    // every choice.
    auto bind = [this, dialog](QComboBox *combo, QString InventoryLensesState::*field) {
        connect(combo, &QComboBox::currentTextChanged, dialog, [this, field](const QString &text) {
            _state->*field = text;
            showAddDialogState();
        });
    };
    bind(type, &InventoryLensesState::lensType);
    bind(coating, &InventoryLensesState::coating);
    bind(sphere, &InventoryLensesState::sphere);
    bind(cylinder, &InventoryLensesState::cylinder);
    bind(_addition, &InventoryLensesState::addition);
    connect(price, &QLineEdit::textEdited, dialog, [s](const QString &t) { s->priceText = t; });
    connect(quantity, &QLineEdit::textEdited, dialog, [s](const QString &t) { s->quantityText = t; });

    // The dialog closes before resetAdd runs on the state.
    dialog->addAction(QStringLiteral("CANCEL"), [s, dialog] {
        dialog->close();
        s->resetAdd();
    });
    kit::tintAction(
        dialog->addAction(QStringLiteral("SUBMIT"), [this] { stock_parts::start(this, _state->addLens()); }));

    // Set before showState, since showAddDialogState does nothing while _addDialog is null.
    _addDialog = dialog;
    showState();
    dialog->open();
}

// The Add dropdown and its label are shown or hidden together; the null checks cover widgets
// already gone with a closed dialog.
void InventoryLenses::showAddDialogState() {
    if (!_addDialog)
        return;
    const bool withAdd = _state->showsAddition();
    if (_addition)
        _addition->setVisible(withAdd);
    if (_additionLabel)
        _additionLabel->setVisible(withAdd);
}

} // namespace velmora
