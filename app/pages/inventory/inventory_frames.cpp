/*
 * Builds the frame stock page on the shared branch stock page: it gives the base its texts and
 * table columns, the lines its edit dialog shows for a chosen row, and its own add dialog. Each
 * add field opens with the matching text field of InventoryFramesState and writes every user edit
 * back to it, so the state always holds what was typed. CANCEL closes the dialog and calls
 * resetAdd, SUBMIT hands addFrame to stock_parts::start, and each changed signal of the state
 * re-marks the field whose column the database found too long.
 */
#include "app/pages/inventory/inventory_frames.h"

#include "app/pages/inventory/stock_page_parts.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/layout_kit.h"

#include <QLineEdit>

namespace velmora {

namespace {

// The object name, dialog titles, delete question and empty-table text the base page uses for this
// page.
BranchStockPage::Texts frameTexts() {
    return {.pageName = QStringLiteral("inventoryFrames"),
            .editTitle = QStringLiteral("Edit Frame"),
            .deleteTitle = QStringLiteral("CONFIRM FRAME DELETE"),
            .deleteQuestion = QStringLiteral("Are you sure you want to delete this frame?"),
            .noneFound = QStringLiteral("No frames found")};
}

// Header text, then the result column it reads; only Quantity and Price pass a third value, true.
QList<StockTable::Column> frameColumns() {
    return {{QStringLiteral("Brand"), QStringLiteral("brand")},
            {QStringLiteral("No."), QStringLiteral("framenumber")},
            {QStringLiteral("Type"), QStringLiteral("type")},
            {QStringLiteral("Quantity"), QStringLiteral("quantity"), true},
            {QStringLiteral("Price"), QStringLiteral("price"), true}};
}

} // namespace

// The public constructor creates the state and passes it on, so the base page and this page hold
// the same pointer, kept here with its full type.
InventoryFrames::InventoryFrames(QWidget *parent) : InventoryFrames(parent, new InventoryFramesState) {}

InventoryFrames::InventoryFrames(QWidget *parent, InventoryFramesState *state)
    : BranchStockPage(parent, state, frameTexts(), frameColumns()), _state(state) {}

// Each line is read by result column name; a column missing from the row reads as an empty text.
QList<QPair<QString, QString>> InventoryFrames::editLines(const stock::Row &line) const {
    // The frame number is not shown.
    return {{QStringLiteral("Brand: "), line.value(QStringLiteral("brand"))},
            {QStringLiteral("Type: "), line.value(QStringLiteral("type"))},
            {QStringLiteral("Branch: "), line.value(QStringLiteral("branch"))}};
}

void InventoryFrames::showAddDialog() {
    // When newAddDialog gives no dialog, nothing is built and nothing opens.
    DarkDialog *dialog = newAddDialog(QStringLiteral("addFrameDialog"), QStringLiteral("Add Frame"), 380);
    if (!dialog)
        return;
    InventoryFramesState *s = _state;
    using stock_parts::FieldKind;
    // One entry per field: caption, object name, glyph kind and a pointer to the state member
    // holding its text, so the single loop below builds, fills and binds all five alike.
    struct FieldDef {
        QString label, name;
        FieldKind kind;
        QString InventoryFramesState::*field;
    };
    const FieldDef fields[] = {
        {QStringLiteral("Frame Number"), QStringLiteral("frameNumberField"), FieldKind::Number,
         &InventoryFramesState::frameNumberText},
        {QStringLiteral("Brand"), QStringLiteral("brandField"), FieldKind::Letters, &InventoryFramesState::brandText},
        {QStringLiteral("Type"), QStringLiteral("typeField"), FieldKind::Letters, &InventoryFramesState::typeText},
        {QStringLiteral("Price"), QStringLiteral("priceField"), FieldKind::Money, &InventoryFramesState::priceText},
        {QStringLiteral("Quantity"), QStringLiteral("quantityField"), FieldKind::Number,
         &InventoryFramesState::quantityText},
    };
    QLineEdit *first = nullptr;
    for (const FieldDef &def : fields) {
        QLineEdit *field = stock_parts::addField(dialog, def.label, def.name, def.kind);
        field->setText(s->*def.field);
        // textEdited fires only on user edits, not on the setText above, so filling a field does
        // not write back; the dialog is the connection's context, so the binding ends with it.
        connect(field, &QLineEdit::textEdited, dialog, [s, f = def.field](const QString &t) { s->*f = t; });
        // The first field built, Frame Number, takes the focus once the dialog is open.
        if (!first)
            first = field;
    }
    // The text the database found too long for its column stays marked.
    auto markTooLong = [s, dialog] {
        // Result column name to field object name; every field is marked or unmarked on each
        // change, so a mark clears as soon as tooLongColumn names another column or none.
        const std::pair<const char *, const char *> columns[] = {
            {"framenumber", "frameNumberField"}, {"brand", "brandField"}, {"type", "typeField"}};
        for (const auto &[column, name] : columns)
            kit::markField(dialog->findChild<QLineEdit *>(QLatin1String(name)),
                           s->tooLongColumn() == QLatin1String(column));
    };
    connect(s, &BranchStockState::changed, dialog, markTooLong);
    kit::dialogSpinner(dialog);
    // The dialog closes before resetAdd runs on the state.
    dialog->addAction(QStringLiteral("CANCEL"), [s, dialog] {
        dialog->close();
        s->resetAdd();
    });
    kit::tintAction(
        dialog->addAction(QStringLiteral("SUBMIT"), [this] { stock_parts::start(this, _state->addFrame()); }));

    // Stored before showState and open, so the state is shown on this dialog before it appears.
    _addDialog = dialog;
    showState();
    dialog->open();
    first->setFocus();
}

} // namespace velmora
