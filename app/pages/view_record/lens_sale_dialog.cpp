/*
 * Builds the "Add Lens" sale dialog on the shared sale-dialog parts. Five combo boxes choose a
 * lens key, and a search button looks that key up at the chosen branch; the price and availability
 * it finds show underneath, and the quantity and amount fields feed the sale. Each edit is copied
 * into the shared drafts at once, and refresh works out what is shown from those drafts alone.
 * lookUp records a lookup in the drafts together with the key and branch it was made for. submit
 * passes the choices to submitSale along with sellLens and resetAll.
 */
#include "app/pages/view_record/record_dialog_parts.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/utils/ui/notice.h"
#include "engine/model/lens_key.h"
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

// "Add Lens": a lens chosen by type, coating and grade, looked up at the chosen
// branch, then sold.
class LensSaleDialog : public SaleDialog {
public:
    LensSaleDialog(QWidget *record, RecordContext context)
        : SaleDialog(record, std::move(context), QStringLiteral("Add Lens"), QStringLiteral("lensSaleDialog")) {
        auto *typeRow = new QHBoxLayout;
        auto *typeLabel = new QLabel(QStringLiteral("Type: "), this);
        typeLabel->setFont(fonts::poppins(17));
        // Each combo is built from its LensKey option list and the value the drafts hold for it.
        _type = addChoice(this, LensKey::lensTypeOptions(), _drafts->lensType, QStringLiteral("lensType"));
        _coating = addChoice(this, LensKey::coatingOptions(), _drafts->lensCoating, QStringLiteral("lensCoating"));
        typeRow->addWidget(typeLabel);
        typeRow->addWidget(_type);
        typeRow->addWidget(_coating);
        body()->addLayout(typeRow);

        auto *gradeRow = new QHBoxLayout;
        auto *gradeLabel = new QLabel(QStringLiteral("Grade: "), this);
        gradeLabel->setFont(fonts::poppins(17));
        _sphere = addChoice(this, LensKey::sphereOptions(), _drafts->lensSphere, QStringLiteral("lensSphere"));
        _cylinder = addChoice(this, LensKey::cylinderOptions(), _drafts->lensCylinder, QStringLiteral("lensCylinder"));
        _addLabel = new QLabel(QStringLiteral("Add "), this);
        _add = addChoice(this, LensKey::addOptions(), _drafts->lensAdd, QStringLiteral("lensAdd"));
        QToolButton *search = makeSearchButton(QStringLiteral("lensSearch"));
        // The captions keep their whole text: the choices give way, never the words.
        gradeLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The "Add" caption is shown and hidden together with its combo by refresh, so it needs
        // the same fixed width as the grade caption.
        _addLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        gradeRow->addWidget(gradeLabel);
        gradeRow->addWidget(_sphere);
        gradeRow->addWidget(new QLabel(QStringLiteral("Dsph  = "), this));
        gradeRow->addWidget(_cylinder);
        gradeRow->addWidget(new QLabel(QStringLiteral("Dcyl"), this));
        gradeRow->addWidget(_addLabel);
        gradeRow->addWidget(_add);
        gradeRow->addWidget(search);
        body()->addLayout(gradeRow);

        _price = new QLabel(this);
        _price->setObjectName(QStringLiteral("lensPrice"));
        _available = new QLabel(this);
        _available->setObjectName(QStringLiteral("lensAvailable"));
        for (QLabel *l : {_price, _available}) {
            l->setFont(fonts::montserrat(17));
            body()->addWidget(l);
        }
        addNotFound(QStringLiteral("Lens not found"), QStringLiteral("lensNotFound"));

        // The lens's amount takes any text: one that is no amount is refused
        // at SUBMIT with "Invalid amount charged.", never cut down to digits.
        addQuantityAndAmount(QStringLiteral("lens"), _drafts->lensQuantity, _drafts->lensAmount, false);

        // A change of branch is stored in the drafts and re-runs refresh, which hides any lookup
        // made at the previous branch.
        connect(_branch, &QComboBox::currentIndexChanged, this, [this] {
            _drafts->entryBranch = chosenBranch(_branch);
            refresh();
        });
        // Wires one combo to the RecordDrafts member named by the pointer-to-member: for example,
        // choice(_type, &RecordDrafts::lensType) makes each change of the type combo write
        // _drafts->lensType.
        auto choice = [this](QComboBox *combo, QString RecordDrafts::*field) {
            connect(combo, &QComboBox::currentTextChanged, this, [this, field](const QString &t) {
                _drafts->*field = t;
                // A new choice empties the quantity and the amount.
                _quantity->clear();
                _amount->clear();
                refresh();
            });
        };
        choice(_type, &RecordDrafts::lensType);
        choice(_coating, &RecordDrafts::lensCoating);
        choice(_sphere, &RecordDrafts::lensSphere);
        choice(_cylinder, &RecordDrafts::lensCylinder);
        choice(_add, &RecordDrafts::lensAdd);
        // Typing a quantity refills the amount from the unit price; with no current found lens,
        // unitPrice() is empty.
        connect(_quantity, &QLineEdit::textChanged, this, [this](const QString &t) {
            _drafts->lensQuantity = t;
            fillAmount(t, unitPrice());
        });
        connect(_amount, &QLineEdit::textChanged, this, [this](const QString &t) { _drafts->lensAmount = t; });

        // Cancel closes the dialog first and then clears every lens draft, so the next opening
        // starts from nothing chosen.
        _actions = addCancelSubmit(
            this,
            [this] {
                close();
                resetAll(*_drafts);
            },
            [this] { submit(); });
        refresh();
    }

private:
    // Static, so that it can be handed to submitSale as a plain function pointer; each of the five
    // choices goes back to LensKey::notChosen().
    static void resetAll(RecordDrafts &d) {
        d.lensType = d.lensCoating = d.lensSphere = d.lensCylinder = d.lensAdd = LensKey::notChosen();
        d.clearLensLookup();
        d.lensQuantity.clear();
        d.lensAmount.clear();
    }

    // The shown lookup, made for these choices and branch, found the lens.
    bool lookupFound() const override { return _drafts->lensLookupCurrent() && _drafts->lensFound; }

    // The found lens's price, when it reads as an amount.
    std::optional<Money> unitPrice() const {
        const std::optional<record_actions::LensLookup> &found = _drafts->lensFound;
        // Empty when the stored lookup belongs to other choices or another branch, or when it
        // found nothing.
        if (!lookupFound() || !found)
            return std::nullopt;
        return found->unitPrice;
    }

    // The lookup shown belongs to the choices and branch it was made for: any
    // change hides it (and with it the amount field).
    void refresh() {
        const bool current = _drafts->lensLookupCurrent();
        const bool found = current && _drafts->lensFound.has_value();
        // The texts are only rewritten for a current find; otherwise the labels are hidden below,
        // so stale text never shows.
        if (found) {
            _price->setText(QStringLiteral("Price: ") + _drafts->lensFound->price);
            _available->setText(QStringLiteral("Available: ") + _drafts->lensFound->quantity);
        }
        _price->setVisible(found);
        _available->setVisible(found);
        showLookup(current, found, _drafts->lensMissShown);
        // The add combo and its caption appear only for the lens types LensKey::needsAdd accepts.
        const bool withAdd = LensKey::needsAdd(_drafts->lensType);
        _addLabel->setVisible(withAdd);
        _add->setVisible(withAdd);
        // Visibility has just changed, so the dialog's height is fitted again.
        fitHeight();
    }

    // Every choice starts again after a sale.
    void restartFields() override {
        // Signals are blocked so the choice handlers do not run once per combo, each clearing
        // fields and refreshing; a single refresh runs at the end.
        for (QComboBox *c : {_type, _coating, _sphere, _cylinder, _add}) {
            const QSignalBlocker block(c);
            c->setCurrentIndex(0);
        }
        const QSignalBlocker q(_quantity), a(_amount);
        _quantity->clear();
        _amount->clear();
        refresh();
    }

    QCoro::Task<void> lookUp() override {
        // The dialog may close while the lookup is awaited; the QPointer becomes null in that
        // case.
        QPointer<LensSaleDialog> self(this);
        const auto key = LensKey::make(_drafts->lensType, _drafts->lensCoating, _drafts->lensSphere,
                                       _drafts->lensCylinder, _drafts->lensAdd);
        // LensKey::make gives nothing for an incomplete set of choices, and then no lookup is
        // made.
        if (!key)
            co_return;
        // The branch is read before the await, so the result is recorded against the branch that
        // was asked, even if the branch changes meanwhile.
        const QString branch = _drafts->entryBranch;
        std::optional<record_actions::LensLookup> found;
        try {
            found = co_await record_actions::lookUpLens(*key, branch);
        } catch (...) {
            co_return;
        }
        if (!self)
            co_return;
        // The result is stored with its key and branch; lensLookupCurrent later measures the
        // current choices against these.
        _drafts->lensSearched = true;
        _drafts->lensFound = found;
        _drafts->lensLookupKey = key;
        _drafts->lensLookupBranch = branch;
        // A miss flips lensMissShown and a find leaves it alone; refresh passes this value to
        // showLookup.
        if (!found)
            _drafts->lensMissShown = !_drafts->lensMissShown;
        refresh();
    }

    // Whether the choices make a valid key is passed to submitSale as a flag, beside a copy of the
    // five chosen texts.
    QCoro::Task<void> submit() {
        const auto key = LensKey::make(_drafts->lensType, _drafts->lensCoating, _drafts->lensSphere,
                                       _drafts->lensCylinder, _drafts->lensAdd);
        record_actions::LensSaleInput in;
        in.lensType = _drafts->lensType;
        in.coating = _drafts->lensCoating;
        in.sphere = _drafts->lensSphere;
        in.cylinder = _drafts->lensCylinder;
        in.add = _drafts->lensAdd;
        co_await submitSale(
            key.has_value(), std::move(in),
            [](record_actions::LensSaleInput i) { return record_actions::sellLens(std::move(i)); }, &resetAll);
    }

    QComboBox *_type = nullptr;
    QComboBox *_coating = nullptr;
    QComboBox *_sphere = nullptr;
    QComboBox *_cylinder = nullptr;
    QComboBox *_add = nullptr;
    QLabel *_addLabel = nullptr;
    QLabel *_price = nullptr;
    QLabel *_available = nullptr;
};

} // namespace

// The new dialog is handed to present together with the record it opens over.
void showLensSaleDialog(QWidget *record, RecordContext context) {
    record_dialog_parts::present(new LensSaleDialog(record, std::move(context)), record);
}

} // namespace velmora
