#pragma once

#include "app/pages/view_record/record_dialogs.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/icons.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velmora {

class Spinner;

namespace record_dialog_parts {

// "Jan 5, 2026", the way the record writes a day.
QString shownDay(const QDate &day);

// `figure` drawn in white, as a small label in front of a field or a name.
QLabel *glyphLabel(QWidget *parent, icons::Figure figure);

// A label over a field, added to `dialog`'s body.
QLineEdit *addField(DarkDialog *dialog, const QString &label, const QString &objectName, const QString &text,
                    const QFont &labelFont);
// The read-only Date field; an administrator gets the picker button (1900-01-01 to 2100-01-01).
QLineEdit *addDateField(DarkDialog *dialog, RecordDrafts *drafts, bool isAdmin);
// A dropdown of `choices` showing `current` (objectName given).
QComboBox *addChoice(QWidget *parent, const QStringList &choices, const QString &current, const QString &objectName);
// A row with the home icon and the branch dropdown: `choices` is the
// placeholder, then the branches; an empty `current` shows the placeholder.
QComboBox *addBranchChoice(DarkDialog *dialog, const QStringList &choices, const QString &current);
// The branch the dropdown shows, empty while it stands at the placeholder.
QString chosenBranch(const QComboBox *combo);
// The remembered branch when the dropdown offers it; otherwise none is chosen
// again, so an entry never goes to a branch the user cannot see.
void keepOfferedBranch(RecordDrafts *drafts, const QStringList &choices);

// The CANCEL / SUBMIT actions and the spinner that stands in their place while
// busy. A busy dialog cannot be closed (Escape, the window's close button):
// its save is running and its end belongs to it.
struct Actions {
    DarkDialog *dialog = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *submit = nullptr;
    Spinner *spinner = nullptr;
    QSize idleSize; // the dialog's size before it became busy
    void setBusy(bool busy);
};
Actions addCancelSubmit(DarkDialog *dialog, std::function<void()> cancel, std::function<void()> submit,
                        const QString &submitText = QStringLiteral("SUBMIT"));

// Shows `dialog` over `record` and deletes it when it closes.
void present(DarkDialog *dialog, QWidget *record);

// A message bar in the window of `record` (or of the navigator when the record is gone).
void messageBar(QWidget *record, const QString &text, bool defaultFont = false);

// What the frame and the lens sale have alike: the Date field and the branch
// first, a search that looks the item up at that branch, its "not found" line,
// the Quantity and Amount Charged fields (the amount offered only while the
// shown lookup found the item), and the end of a sale.
class SaleDialog : public DarkDialog {
protected:
    SaleDialog(QWidget *record, RecordContext context, const QString &title, const QString &objectName);

    // Looks the chosen item up at the chosen branch; the search button starts it.
    virtual QCoro::Task<void> lookUp() = 0;

    // The search button (objectName given), for the subclass to place.
    QToolButton *makeSearchButton(const QString &objectName);
    // The "not found" line, added to the body.
    void addNotFound(const QString &text, const QString &objectName);
    // Quantity and Amount Charged, named `prefix` + "QuantityField" / "AmountField";
    // the amount keeps to the amount filter only with `filterAmount`.
    void addQuantityAndAmount(const QString &prefix, const QString &quantity, const QString &amount, bool filterAmount);
    // The "not found" line while the current lookup found nothing (its colour
    // alternating with `missShown`), the amount while it found the item.
    void showLookup(bool current, bool found, bool missShown);
    // After lines went (a lookup's, the amount): the dialog takes the height
    // its content asks for again, leaving no stretched gaps.
    void fitHeight();
    // A whole `quantity` times `unitPrice` into the amount field; nothing
    // without a quantity or a price.
    void fillAmount(const QString &quantity, std::optional<Money> unitPrice);

    // What every sale is given: patient, quantity, branch, day and encoder, and
    // the typed amount while the shown lookup found this item.
    template <typename SaleInput>
    void fillSale(SaleInput &in, bool lookupFound) const {
        in.patientID = _context.patientID;
        in.quantity = _quantity->text();
        if (lookupFound && !_amount->text().isEmpty()) {
            in.amountCharged = _amount->text();
            in.amountProposed = !_amount->isModified();
        }
        in.branch = _drafts->entryBranch;
        in.day = _drafts->day;
        in.encoder = _context.userName;
    }

    // The SUBMIT of a sale: refused while `filled` is false, the quantity is
    // blank or no branch is chosen; otherwise `in` gets what every sale is given
    // and `sell` runs. Whatever its outcome, `restart` empties the item's lookup
    // and amounts in the drafts and restartFields() the dialog's fields (when
    // the dialog still stands) before the outcome is shown.
    template <typename SaleInput, typename Sell>
    QCoro::Task<void> submitSale(bool filled, SaleInput in, Sell sell, void (*restart)(RecordDrafts &)) {
        QPointer<SaleDialog> self(this);
        if (!filled || _quantity->text().isEmpty() || _drafts->entryBranch.isEmpty()) {
            co_await refuseBlanks();
            co_return;
        }
        _actions.setBusy(true);
        fillSale(in, lookupFound());
        const QPointer<RecordDrafts> drafts = _drafts;
        const RecordContext context = _context;
        const record_actions::Outcome out = co_await sell(std::move(in));
        if (!self) {
            if (drafts)
                restart(*drafts);
            afterSaleWithoutDialog(drafts, context, out);
            co_return;
        }
        restart(*_drafts);
        restartFields();
        co_await endSale(out);
    }
    // The shown lookup, made for the dialog's item and branch, found it.
    virtual bool lookupFound() const = 0;
    // The fields after a sale, the drafts already emptied.
    virtual void restartFields() = 0;
    QCoro::Task<void> refuseBlanks();

    // A refusal is shown over the dialog, which stays; a sale closes it, the
    // branch choice starts again and the record reloads.
    QCoro::Task<void> endSale(record_actions::Outcome out);
    // The same end when the dialog went away during the sale (its record
    // closed): what was saved is never left looking unsaved.
    static void afterSaleWithoutDialog(const QPointer<RecordDrafts> &drafts, const RecordContext &context,
                                       const record_actions::Outcome &out);

    RecordContext _context;
    RecordDrafts *_drafts; // the record's, which outlive this dialog
    QComboBox *_branch = nullptr;
    QLabel *_notFound = nullptr;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_amount = nullptr;
    QLabel *_amountLabel = nullptr;
    Actions _actions;
};

} // namespace record_dialog_parts
} // namespace velmora
