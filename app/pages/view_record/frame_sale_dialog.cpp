#include "pages/view_record/record_dialog_parts.h"
#include "pages/view_record/record_dialogs.h"
#include "utils/app_colors.h"
#include "utils/ui/fonts.h"
#include "utils/ui/notice.h"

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
class FrameSaleDialog : public DarkDialog {
public:
    FrameSaleDialog(QWidget *record, RecordContext context)
        : DarkDialog(record, QStringLiteral("Add Frame"), Options{false, false, false}), _context(std::move(context)),
          _drafts(draftsOf(record)) {
        setObjectName(QStringLiteral("frameSaleDialog"));
        const QFont labelFont = fonts::montserrat(14);
        addDateField(this, _drafts, _context.isAdmin);
        _branch = addBranchChoice(this, _context.branchChoices, _drafts->entryBranch);
        _number = addField(this, QStringLiteral("Frame Number"), QStringLiteral("frameNumberField"),
                           _drafts->frameNumber, labelFont);
        auto *search = new QToolButton(this);
        search->setObjectName(QStringLiteral("frameSearch"));
        search->setText(QStringLiteral("\U0001F50D"));
        body()->addWidget(search, 0, Qt::AlignRight);

        _type = new QLabel(this);
        _type->setObjectName(QStringLiteral("frameType"));
        _price = new QLabel(this);
        _price->setObjectName(QStringLiteral("framePrice"));
        _available = new QLabel(this);
        _available->setObjectName(QStringLiteral("frameAvailable"));
        for (QLabel *l : {_type, _price, _available}) {
            l->setFont(fonts::montserrat(14, QFont::DemiBold));
            body()->addWidget(l);
        }
        _notFound = new QLabel(QStringLiteral("Frame not found"), this);
        _notFound->setObjectName(QStringLiteral("frameNotFound"));
        _notFound->setFont(fonts::montserrat(17, QFont::DemiBold));
        body()->addWidget(_notFound);

        _quantity = addField(this, QStringLiteral("Quantity"), QStringLiteral("frameQuantityField"),
                             _drafts->frameQuantity, labelFont);
        _quantity->setInputMethodHints(Qt::ImhDigitsOnly);
        _amount = addField(this, QStringLiteral("Amount Charged"), QStringLiteral("frameAmountField"),
                           _drafts->frameAmount, labelFont);
        _amountLabel = findChild<QLabel *>(QStringLiteral("frameAmountFieldLabel"));
        installAmountFilter(_amount, _context.isAdmin);

        connect(_number, &QLineEdit::textChanged, this, [this](const QString &t) {
            _drafts->frameNumber = t;
            _quantity->clear();
            _amount->clear();
            _drafts->clearFrameLookup(); // the shown lookup was for another number
            refresh();
        });
        connect(_branch, &QComboBox::currentTextChanged, this, [this](const QString &t) {
            _drafts->entryBranch = t;
            _drafts->clearFrameLookup();
            refresh();
        });
        connect(_quantity, &QLineEdit::textChanged, this, [this](const QString &t) {
            _drafts->frameQuantity = t;
            if (t.isEmpty() || !_drafts->frameLookupCurrent() || !_drafts->frameFound || !_drafts->frameFound->price)
                return;
            if (const auto q = record_actions::parseQuantity(t))
                _amount->setText(record_actions::shortestDecimal(double(*q) * *_drafts->frameFound->price));
        });
        connect(_amount, &QLineEdit::textChanged, this, [this](const QString &t) { _drafts->frameAmount = t; });
        connect(search, &QToolButton::clicked, this, [this] { lookUp(); });

        _actions = addCancelSubmit(
            this,
            [this] {
                _drafts->clearFrameLookup();
                close();
                _drafts->frameQuantity.clear();
                _drafts->frameAmount.clear();
            },
            [this] { submit(); });
        refresh();
    }

private:
    void refresh() {
        const bool current = _drafts->frameLookupCurrent();
        const bool found = current && _drafts->frameFound.has_value();
        if (found) {
            const auto &f = *_drafts->frameFound;
            _type->setText(f.type);
            _price->setText(QStringLiteral("\u20B1 ") +
                            (f.price ? record_actions::shortestDecimal(*f.price) : QStringLiteral("null")));
            _available->setText(QStringLiteral("Available: ") +
                                (f.quantity ? QString::number(*f.quantity) : QStringLiteral("null")));
        }
        for (QLabel *l : {_type, _price, _available})
            l->setVisible(found);
        _notFound->setVisible(current && !found);
        _notFound->setStyleSheet(QStringLiteral("color: %1;").arg(
            _drafts->frameMissShown ? AppColors::mainColorFix().name() : QStringLiteral("white")));
        _amount->setVisible(found);
        if (_amountLabel)
            _amountLabel->setVisible(found);
    }

    QCoro::Task<void> lookUp() {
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
        _drafts->frameSearched = true;
        _drafts->frameFound = found;
        _drafts->frameLookupNumber = number;
        _drafts->frameLookupBranch = branch;
        if (!found)
            _drafts->frameMissShown = !_drafts->frameMissShown;
        refresh();
    }

    QCoro::Task<void> submit() {
        QPointer<FrameSaleDialog> self(this);
        if (_number->text().isEmpty() || _quantity->text().isEmpty() ||
            _drafts->entryBranch == QLatin1String("Branch")) {
            co_await showNotice(this, record_actions::msg::fillUpBlanks);
            co_return;
        }
        _actions.setBusy(true);
        record_actions::FrameSaleInput in;
        in.patientID = _context.patientID;
        in.frameNumber = _number->text();
        in.quantity = _quantity->text();
        if (_drafts->frameLookupCurrent() && _drafts->frameFound && !_amount->text().isEmpty())
            in.amountCharged = _amount->text();
        in.branch = _drafts->entryBranch;
        in.day = _drafts->day;
        in.encoder = _context.userName;
        const RecordContext context = _context;
        const record_actions::Outcome out = co_await record_actions::sellFrame(in);
        if (!self)
            co_return;
        // Whatever the outcome, the lookup and the amounts start again.
        _drafts->clearFrameLookup();
        _quantity->clear();
        _amount->clear();
        refresh();
        if (!out.ok) {
            _actions.setBusy(false);
            co_await showNotice(this, out.message);
            co_return;
        }
        _drafts->entryBranch = QStringLiteral("Branch");
        close();
        if (context.reload)
            context.reload();
    }

    RecordContext _context;
    RecordDrafts *_drafts; // a child of the record, which outlives this dialog
    QComboBox *_branch = nullptr;
    QLineEdit *_number = nullptr;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_amount = nullptr;
    QLabel *_amountLabel = nullptr;
    QLabel *_type = nullptr;
    QLabel *_price = nullptr;
    QLabel *_available = nullptr;
    QLabel *_notFound = nullptr;
    Actions _actions;
};

} // namespace

void showFrameSaleDialog(QWidget *record, RecordContext context) {
    record_dialog_parts::present(new FrameSaleDialog(record, std::move(context)), record);
}

} // namespace velmora
