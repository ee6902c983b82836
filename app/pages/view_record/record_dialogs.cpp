/*
 * Builds the widgets the record's dialogs share and the base of the sale dialogs, then gathers
 * what those dialogs take from the record. The field helpers each put a caption and a widget into
 * a DarkDialog's body; the branch dropdown keeps a placeholder at index 0, which reads as "no
 * branch". SaleDialog's constructor lays out the date and branch, subclasses add the search, "not
 * found" line and quantity/amount, and submitSale ends either in endSale or, when the dialog is
 * gone, in afterSaleWithoutDialog. recordContextOf copies the record state's values plus a reload
 * callback that holds the state only weakly.
 */
#include "app/pages/view_record/record_dialogs.h"

#include "app/pages/view_record/record_dialog_parts.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/date_picker.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/notice.h"
#include "app/utils/ui/proposed_value.h"
#include "app/utils/ui/spinner.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <limits>

namespace velmora {

namespace record_dialog_parts {

namespace {
// One sheet covers line edits, dropdowns and tool buttons, so every helper below can apply it
// whatever widget it builds.
const QString kFieldStyle = QStringLiteral(
    "QLineEdit { color: white; background: transparent; border: none; border-bottom: 1px solid #9e9e9e;"
    " padding: 4px 2px; font-family: Montserrat; font-size: 15px; }"
    "QLineEdit:focus { border-bottom: 2px solid white; }"
    "QComboBox { color: white; background: #2c2c2c; border: 1px solid #555; padding: 4px 8px;"
    " font-family: Montserrat; font-size: 15px; }"
    "QComboBox QAbstractItemView { color: white; background: #2c2c2c; selection-background-color: #424242; }"
    "QToolButton { color: white; background: transparent; border: none; font-size: 16px; }");

void setGlyph(QToolButton *button, icons::Figure figure) {
    button->setIcon(icons::icon(figure, Qt::white));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
}

// `quantity` times `cents` written as an amount with at least one decimal, for
// a product whose cents pass what a qint64 holds.
QString wideProductText(int quantity, qint64 cents) {
    // The sign is the XOR of the two signs: -3 times 500 cents is negative, -3 times -500 is not.
    const bool negative = (quantity < 0) != (cents < 0);
    // Magnitude by unsigned subtraction, so the lowest qint64 gives its size without the overflow
    // that negating it would cause.
    const auto size = [](qint64 v) { return v < 0 ? quint64(0) - quint64(v) : quint64(v); };
    // Two 64-bit magnitudes always fit in 128 bits, so the product itself cannot overflow.
    unsigned __int128 product = static_cast<unsigned __int128>(size(quantity)) * size(cents);
    // The last two digits of the cent count are the decimals; what remains after dividing by 100
    // is the whole part.
    const auto fraction = quint64(product % 100);
    product /= 100;
    QString whole;
    // Digits are prepended from the right; do-while so a whole part of zero still writes "0".
    do {
        whole.prepend(QChar(u'0' + char16_t(product % 10)));
        product /= 10;
    } while (product != 0);
    QString decimals = QString::number(fraction).rightJustified(2, u'0');
    // One trailing zero goes, but one decimal always stays: 50 cents gives ".5", 0 gives ".0", 7
    // gives ".07".
    if (decimals.endsWith(u'0'))
        decimals.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + decimals;
}

} // namespace

QLabel *glyphLabel(QWidget *parent, icons::Figure figure) {
    auto *label = new QLabel(parent);
    // The label is 4 pixels wider than the icon, leaving a gap before the field it fronts.
    const int side = 22;
    // The pixmap is drawn at the label's device pixel ratio so the icon stays sharp on high-DPI
    // screens.
    label->setPixmap(icons::icon(figure, Qt::white).pixmap(QSize(side, side), label->devicePixelRatioF()));
    label->setFixedSize(side + 4, side);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString shownDay(const QDate &day) {
    // A fixed English (US) locale keeps month names the same whatever the system locale is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMM d, yyyy"));
}

QLineEdit *addField(DarkDialog *dialog, const QString &label, const QString &objectName, const QString &text,
                    const QFont &labelFont) {
    auto *caption = new QLabel(label, dialog);
    caption->setFont(labelFont);
    // The caption's name is the field's plus "Label"; addQuantityAndAmount finds the amount
    // caption by exactly this name.
    caption->setObjectName(objectName + QStringLiteral("Label"));
    auto *field = new QLineEdit(text, dialog);
    field->setObjectName(objectName);
    field->setStyleSheet(kFieldStyle);
    dialog->body()->addWidget(caption);
    dialog->body()->addWidget(field);
    return field;
}

QLineEdit *addDateField(DarkDialog *dialog, RecordDrafts *drafts, bool isAdmin) {
    // The caption stays above the field: a placeholder would vanish behind the day.
    auto *caption = new QLabel(QStringLiteral("Date"), dialog);
    caption->setObjectName(QStringLiteral("dateFieldLabel"));
    caption->setFont(fonts::montserrat(14));
    dialog->body()->addWidget(caption);
    auto *row = new QHBoxLayout;
    // The field shows the draft's day and is read-only; only the picker below changes it, through
    // the drafts.
    auto *field = new QLineEdit(shownDay(drafts->day), dialog);
    field->setObjectName(QStringLiteral("dateField"));
    field->setReadOnly(true);
    field->setPlaceholderText(QStringLiteral("Date"));
    field->setStyleSheet(kFieldStyle);
    // The calendar belongs to the picker: a day nobody can change shows none.
    if (isAdmin) {
        QLabel *icon = glyphLabel(dialog, icons::Figure::Calendar);
        icon->setObjectName(QStringLiteral("dateIcon"));
        row->addWidget(icon);
    }
    row->addWidget(field, 1);
    if (isAdmin) {
        auto *pick = new QToolButton(dialog);
        pick->setObjectName(QStringLiteral("datePicker"));
        pick->setToolTip(QStringLiteral("Choose a day"));
        pick->setStyleSheet(kFieldStyle);
        setGlyph(pick, icons::Figure::ChevronDown);
        // The drafts are held weakly: if they are gone when a day is picked, nothing is written.
        QPointer<RecordDrafts> d(drafts);
        QObject::connect(pick, &QToolButton::clicked, dialog, [dialog, field, d] {
            // Opens on the current day; CANCEL or Escape changes nothing.
            const std::optional<QDate> picked = DatePicker::pick(dialog, QDate::currentDate(), QDate(1900, 1, 1),
                                                                 QDate(2100, 1, 1), QStringLiteral("datePickerDialog"));
            // The day goes into the drafts first and the field then shows the drafts' day, so the
            // two never disagree.
            if (picked && d) {
                d->day = *picked;
                field->setText(shownDay(d->day));
            }
        });
        row->addWidget(pick);
    }
    dialog->body()->addLayout(row);
    return field;
}

QComboBox *addChoice(QWidget *parent, const QStringList &choices, const QString &current, const QString &objectName) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->addItems(choices);
    combo->setStyleSheet(kFieldStyle);
    combo->setFont(fonts::montserrat(17));
    // Never narrower than its longest choice (up to a long branch name), so
    // that "+1.00" or "-0.25" is read whole at the dialog's size.
    qsizetype longest = 1;
    for (const QString &c : choices)
        longest = qMax(longest, c.size());
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Capped at 24 characters plus one: "-0.25" (5) asks for 6, a 40-character branch asks for 25.
    combo->setMinimumContentsLength(int(qMin<qsizetype>(longest, 24)) + 1); // average widths run narrow
    const auto at = int(choices.indexOf(current));
    // A `current` not among the choices falls back to the first entry.
    combo->setCurrentIndex(at < 0 ? 0 : at);
    return combo;
}

QComboBox *addBranchChoice(DarkDialog *dialog, const QStringList &choices, const QString &current) {
    auto *row = new QHBoxLayout;
    QLabel *icon = glyphLabel(dialog, icons::Figure::House);
    // An empty `current` lands the dropdown on index 0, the placeholder; a real branch is set just
    // below.
    QComboBox *combo = addChoice(dialog, choices, QString(), QStringLiteral("branchChoice"));
    // The placeholder stands first: a branch is looked for after it, so one
    // that bears the placeholder's name is shown as itself.
    if (!current.isEmpty())
        combo->setCurrentIndex(qMax(0, int(choices.indexOf(current, 1))));
    row->addWidget(icon);
    row->addWidget(combo, 1);
    dialog->body()->addLayout(row);
    return combo;
}

// Index 0 is the placeholder, so it reads as no branch.
QString chosenBranch(const QComboBox *combo) { return combo->currentIndex() > 0 ? combo->currentText() : QString(); }

void keepOfferedBranch(RecordDrafts *drafts, const QStringList &choices) {
    // The search starts past the placeholder; a remembered branch no longer offered is cleared, so
    // the dropdown opens on the placeholder.
    if (drafts && choices.indexOf(drafts->entryBranch, 1) < 0)
        drafts->entryBranch.clear();
}

void Actions::setBusy(bool busy) {
    // A default Actions has no dialog, and then setBusy does nothing.
    if (dialog) {
        dialog->setRefuseClose(busy); // no Escape or close while the save runs
        dialog->setBusy(busy);        // the spinner stands where the actions stood
    }
}

Actions addCancelSubmit(DarkDialog *dialog, std::function<void()> cancel, std::function<void()> submit,
                        const QString &submitText) {
    Actions a;
    a.dialog = dialog;
    a.cancel = dialog->addAction(QStringLiteral("CANCEL"), std::move(cancel));
    a.submit = dialog->addAction(submitText, std::move(submit));
    a.spinner = dialog->busySpinner();
    return a;
}

void present(DarkDialog *dialog, QWidget *record) {
    // The dialog is not reparented or placed here; closing it deletes it.
    Q_UNUSED(record);
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    dialog->show();
}

void messageBar(QWidget *record, const QString &text, bool defaultFont) {
    // Without a record the navigator carries the bar; when neither exists no bar is shown.
    QWidget *context = record ? record : static_cast<QWidget *>(Navigator::instance());
    if (!context)
        return;
    if (defaultFont) {
        // A default-constructed QFont is the application's default font, passed instead of the
        // bar's own.
        const QFont font;
        showMessageBar(context, text, &font);
    } else {
        showMessageBar(context, text);
    }
}

SaleDialog::SaleDialog(QWidget *record, RecordContext context, const QString &title, const QString &objectName)
    : DarkDialog(record, title,
                 Options{.upperCaseTitle = false, .closeOnOutsideClick = true, .opensChildWindows = true}),
      _context(std::move(context)), _drafts(_context.drafts) {
    setObjectName(objectName);
    addDateField(this, _drafts, _context.isAdmin);
    // The stale branch is dropped before the dropdown is built, so it opens on the placeholder
    // rather than on a branch it does not list.
    keepOfferedBranch(_drafts, _context.branchChoices);
    _branch = addBranchChoice(this, _context.branchChoices, _drafts->entryBranch);
}

QToolButton *SaleDialog::makeSearchButton(const QString &objectName) {
    auto *search = new QToolButton(this);
    search->setObjectName(objectName);
    search->setToolTip(QStringLiteral("Search"));
    search->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    record_dialog_parts::setGlyph(search, icons::Figure::Magnifier);
    // The lookup's task is started and not kept; the click handler returns without waiting for it.
    connect(search, &QToolButton::clicked, this, [this] { lookUp(); });
    return search;
}

void SaleDialog::addNotFound(const QString &text, const QString &objectName) {
    _notFound = new QLabel(text, this);
    _notFound->setObjectName(objectName);
    _notFound->setFont(fonts::montserrat(17, QFont::DemiBold));
    body()->addWidget(_notFound);
}

void SaleDialog::addQuantityAndAmount(const QString &prefix, const QString &quantity, const QString &amount,
                                      bool filterAmount) {
    const QFont labelFont = fonts::montserrat(14);
    // Quantity keeps whatever is typed: the sale reads it and says when it is
    // no quantity, so no digit goes unnoticed.
    _quantity =
        addField(this, QStringLiteral("Quantity"), prefix + QStringLiteral("QuantityField"), quantity, labelFont);
    _amount =
        addField(this, QStringLiteral("Amount Charged"), prefix + QStringLiteral("AmountField"), amount, labelFont);
    // The amount filter is applied only when asked, with the user's administrator flag.
    if (filterAmount)
        installRecordAmountFilter(_amount, _context.isAdmin);
    // The amount is filled in from the quantity: typing over it replaces it.
    selectProposedOnFocus(_amount);
    // Found by the caption name addField built; it may be null, which showLookup checks.
    _amountLabel = findChild<QLabel *>(prefix + QStringLiteral("AmountFieldLabel"));
}

void SaleDialog::showLookup(bool current, bool found, bool missShown) {
    // The "not found" line shows only for a lookup that is current and missed.
    _notFound->setVisible(current && !found);
    _notFound->setStyleSheet(
        QStringLiteral("color: %1;").arg(missShown ? AppColors::mainColorFix().name() : QStringLiteral("white")));
    // The amount and its caption appear only while the lookup found the item.
    _amount->setVisible(found);
    if (_amountLabel)
        _amountLabel->setVisible(found);
}

void SaleDialog::fitHeight() {
    // Activating the layout first makes sizeHint account for widgets just hidden.
    layout()->activate();
    const int wanted = sizeHint().height();
    // The dialog only shrinks here; one already shorter than its hint keeps its height.
    if (height() > wanted)
        resize(width(), wanted);
}

void SaleDialog::fillAmount(const QString &quantity, std::optional<Money> unitPrice) {
    if (quantity.isEmpty() || !unitPrice)
        return;
    const auto q = parseQuantity(quantity);
    // An unparseable quantity leaves the amount as it was.
    if (!q)
        return;
    // In whole cents, as the sale charges it: 5 at 19.99 is 99.95. A product
    // beyond any amount is written whole all the same (the amount rule refuses
    // it at SUBMIT): its cents may pass what a Money holds, so it is written
    // from the wider product.
    const qint64 cents = unitPrice->cents();
    // cents != 0 keeps the division defined; the product overflows exactly when |q| exceeds max /
    // |cents|, and is then written from 128 bits.
    if (cents != 0 && std::llabs(qint64(*q)) > std::numeric_limits<qint64>::max() / std::llabs(cents)) {
        _amount->setText(wideProductText(*q, cents));
        return;
    }
    // Otherwise Money multiplies: quantity 5 at 1999 cents gives 9995 cents, written "99.95".
    _amount->setText((*unitPrice * *q).text(Money::AtLeastOne));
}

QCoro::Task<void> SaleDialog::refuseBlanks() { co_await showNotice(this, record_actions::msg::fillUpBlanks); }

QCoro::Task<void> SaleDialog::endSale(record_actions::Outcome out) {
    // A patient who is gone closes the dialog before leaving the record.
    if (out.patientGone) {
        close();
        leaveGonePatient(out.message);
        co_return;
    }
    if (!out.ok) {
        // On failure the dialog stops being busy, so it can close again, and the refusal shows
        // over it.
        _actions.setBusy(false);
        co_await showNotice(this, out.message);
        co_return;
    }
    // The context is copied before close(), so reload runs from the copy and not from the closing
    // dialog's member.
    const RecordContext context = _context;
    _drafts->entryBranch.clear();
    // Busy is lifted before close(), since a busy dialog refuses to close.
    _actions.setBusy(false);
    close();
    if (context.reload)
        context.reload();
}

void SaleDialog::afterSaleWithoutDialog(const QPointer<RecordDrafts> &drafts, const RecordContext &context,
                                        const record_actions::Outcome &out) {
    // With no dialog left there is nothing to close; only the record is left.
    if (out.patientGone)
        leaveGonePatient(out.message);
    if (!out.ok)
        return;
    // The drafts may have gone with the record; only live drafts lose their branch.
    if (drafts)
        drafts->entryBranch.clear();
    if (context.reload)
        context.reload();
}

} // namespace record_dialog_parts

// ---------------------------------------------------------------------------
// What the dialogs take from the record

namespace {

QCoro::Task<void> reloadRecord(QPointer<ViewRecordState> state) {
    // The record reports its own load failures.
    if (!state)
        co_return;
    co_await state->getPatientRecord();
    if (!state)
        co_return;
    // Branches reload only after the record itself has reloaded.
    co_await state->getBranches();
}

} // namespace

RecordContext recordContextOf(ViewRecord &record) {
    ViewRecordState *s = record.state();
    RecordContext c;
    c.department = s->department;
    c.patientID = s->pxID;
    // The encoder's name comes from the stored preference "name".
    c.userName = Preferences::store().textOrNull(QStringLiteral("name"));
    c.role = s->role;
    c.isAdmin = s->isAdmin;
    c.branchChoices = s->branchChoices;
    // The dialogs share the state's drafts rather than a copy of them.
    c.drafts = s->drafts();
    QPointer<ViewRecordState> state(s);
    // The callback holds the state weakly; reloadRecord returns at once once the record is gone,
    // and runs detached with the record's log.
    c.reload = [state] { runDetached(reloadRecord(state), logs::record()); };
    return c;
}

PatientInfoValues patientInfoOf(const ViewRecordState &s) {
    PatientInfoValues v;
    v.patient = s.patient;
    v.birthdate = s.pxBirthdate;
    v.ageText = s.pxAgeText;
    bool ok = false;
    const int age = s.pxAgeText.toInt(&ok);
    // A non-numeric age text leaves v.age unset, while the text itself is still copied.
    if (ok)
        v.age = age;
    v.type = s.pxType;
    return v;
}

} // namespace velmora
