/*
 * Sells a frame from a patient's record: the user types a frame number, picks a branch and
 * searches, then enters a quantity and an amount and submits. The lookup result is kept in the
 * shared drafts together with the number and branch it was made for. refresh() shows the frame's
 * type, price and stock only while that lookup still matches the fields. Changing the number or
 * the branch drops the lookup. A change of quantity fills in the amount from the found price.
 * Submitting goes through SaleDialog::submitSale with restart(), which clears the lookup and the
 * amounts and keeps the number. showFrameSaleDialog presents the dialog over the record.
 */
#include "app/pages/view_record/record_dialog_parts.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/utils/ui/notice.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

using namespace record_dialog_parts;

// "Add Frame": a frame looked up by number at the chosen branch, then sold.
class FrameSaleDialog : public SaleDialog {
public:
    FrameSaleDialog(QWidget *record, RecordContext context)
        : SaleDialog(record, std::move(context), QStringLiteral("Add Frame"), QStringLiteral("frameSaleDialog")) {
        // Starts from the number kept in the drafts, so a number typed earlier shows again.
        _number = addField(this, QStringLiteral("Frame Number"), QStringLiteral("frameNumberField"),
                           _drafts->frameNumber, fonts::montserrat(14));
        // The search button stands at the end of the Frame Number field.
        {
            // Takes the field out of the body and puts it back at the same index, inside a row
            // with the search button, so the field order stays the same.
            const int at = body()->indexOf(_number);
            body()->removeWidget(_number);
            auto *row = new QHBoxLayout;
            row->setSpacing(4);
            row->addWidget(_number, 1);
            row->addWidget(makeSearchButton(QStringLiteral("frameSearch")), 0, Qt::AlignBottom);
            body()->insertLayout(at, row);
        }

        _type = new QLabel(this);
        _type->setObjectName(QStringLiteral("frameType"));
        _price = new QLabel(this);
        _price->setObjectName(QStringLiteral("framePrice"));
        _available = new QLabel(this);
        _available->setObjectName(QStringLiteral("frameAvailable"));
        // The three lookup labels start empty; refresh() fills them and shows them only when the
        // current lookup found a frame.
        for (QLabel *l : {_type, _price, _available}) {
            l->setFont(fonts::montserrat(14, QFont::DemiBold));
            body()->addWidget(l);
        }
        addNotFound(QStringLiteral("Frame not found"), QStringLiteral("frameNotFound"));

        addQuantityAndAmount(QStringLiteral("frame"), _drafts->frameQuantity, _drafts->frameAmount, true);
        // Only a hint to input methods; it does not block other characters.
        _quantity->setInputMethodHints(Qt::ImhDigitsOnly);

        // Clearing quantity and amount fires their own textChanged handlers, which empty
        // frameQuantity and frameAmount in the drafts as well.
        connect(_number, &QLineEdit::textChanged, this, [this](const QString &t) {
            _drafts->frameNumber = t;
            _quantity->clear();
            _amount->clear();
            _drafts->clearFrameLookup(); // the shown lookup was for another number
            refresh();
        });
        // A new branch makes the lookup stale, so it is dropped; quantity and amount are kept.
        connect(_branch, &QComboBox::currentIndexChanged, this, [this] {
            _drafts->entryBranch = chosenBranch(_branch);
            _drafts->clearFrameLookup();
            refresh();
        });
        connect(_quantity, &QLineEdit::textChanged, this, [this](const QString &t) {
            _drafts->frameQuantity = t;
            // Without a matching lookup, fillAmount gets no price.
            fillAmount(t, lookupFound() ? _drafts->frameFound->price : std::nullopt);
        });
        connect(_amount, &QLineEdit::textChanged, this, [this](const QString &t) { _drafts->frameAmount = t; });

        _actions = addCancelSubmit(
            this,
            [this] {
                _drafts->clearFrameLookup();
                close();
                restart(*_drafts);
            },
            [this] { submit(); });
        refresh();
    }

private:
    // The shown lookup, made for this number and branch, found the frame.
    bool lookupFound() const override { return _drafts->frameLookupCurrent() && _drafts->frameFound; }

    // The labels keep their old text when nothing is found, but they are hidden. A missing price
    // or quantity is shown as "null". fitHeight() runs after visibility changes, so the dialog's
    // height follows the shown rows.
    void refresh() {
        const bool current = _drafts->frameLookupCurrent();
        const bool found = current && _drafts->frameFound.has_value();
        if (found) {
            const auto &f = *_drafts->frameFound;
            _type->setText(f.type);
            _price->setText(QStringLiteral("\u20B1 ") +
                            (f.price ? f.price->text(Money::AtLeastOne) : QStringLiteral("null")));
            _available->setText(QStringLiteral("Available: ") +
                                (f.quantity ? QString::number(*f.quantity) : QStringLiteral("null")));
        }
        for (QLabel *l : {_type, _price, _available})
            l->setVisible(found);
        showLookup(current, found, _drafts->frameMissShown);
        fitHeight();
    }

    QCoro::Task<void> lookUp() override {
        // The number and branch are copied before the await. The QPointer tells whether the dialog
        // was destroyed while the search ran.
        QPointer<FrameSaleDialog> self(this);
        const QString number = _number->text();
        const QString branch = _drafts->entryBranch;
        if (number.isEmpty())
            co_return;
        std::optional<record_actions::FrameLookup> found;
        try {
            found = co_await record_actions::lookUpFrame(number, branch);
        } catch (...) {
            co_return; // a failed search leaves the dialog as it was
        }
        if (!self || !_drafts)
            co_return;
        if (_number->text() != number || _drafts->entryBranch != branch)
            co_return; // typed over while the search ran: the result is for another frame
        // The lookup is stored with the number and branch it was made for; frameLookupCurrent() is
        // checked against these to decide whether the result still applies.
        _drafts->frameSearched = true;
        _drafts->frameFound = found;
        _drafts->frameLookupNumber = number;
        _drafts->frameLookupBranch = branch;
        if (!found)
            _drafts->frameMissShown = !_drafts->frameMissShown;
        refresh();
    }

    // Static so it can be passed to submitSale. It clears only the lookup and the amounts in the
    // drafts, never the number.
    static void restart(RecordDrafts &d) {
        d.clearFrameLookup();
        d.frameQuantity.clear();
        d.frameAmount.clear();
    }

    // The number stays for the next sale; the lookup and the amounts start again.
    void restartFields() override {
        // Clearing through the fields also empties the drafts through the textChanged handlers,
        // then refresh() hides the stale lookup.
        _quantity->clear();
        _amount->clear();
        refresh();
    }

    QCoro::Task<void> submit() {
        record_actions::FrameSaleInput in;
        in.frameNumber = _number->text();
        // Read before the input is moved: the order a call's arguments are
        // evaluated in is the compiler's choice.
        const bool filled = !in.frameNumber.isEmpty();
        // submitSale gets the filled flag, the input, the call that sends it, and restart() to
        // reset the drafts.
        co_await submitSale(
            filled, std::move(in),
            [](record_actions::FrameSaleInput i) { return record_actions::sellFrame(std::move(i)); }, &restart);
    }

    QLineEdit *_number = nullptr;
    QLabel *_type = nullptr;
    QLabel *_price = nullptr;
    QLabel *_available = nullptr;
};

} // namespace

// The dialog is made with the record as its parent and presented over that record.
void showFrameSaleDialog(QWidget *record, RecordContext context) {
    record_dialog_parts::present(new FrameSaleDialog(record, std::move(context)), record);
}

} // namespace velmora
