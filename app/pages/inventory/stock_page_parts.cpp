/*
 * Builds the widgets the stock pages share: the search field and button, edit-dialog lines of a
 * label with a text or a quantity field, add-dialog fields under a caption with a glyph, and dark
 * dropdowns. Every dialog piece is parented to the dialog and appended to its body layout as it is
 * made, so the order of calls is the order on screen. The two start overloads run a page's task
 * detached, logging a failure to the stock log and showing its text in that page's message bar.
 */
#include "app/pages/inventory/stock_page_parts.h"

#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/message_bar.h"
#include "engine/logs/log.h"
#include "engine/pages/inventory/stock_rules.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::stock_parts {

namespace {

// A field is an underline on a transparent background that thickens on focus; the dropdown and its
// popup list share one dark background.
const QString kDarkField =
    QStringLiteral("QLineEdit { color: white; background: transparent; border: none; border-bottom: 1px solid #9e9e9e;"
                   " padding: 6px 2px; }"
                   "QLineEdit:focus { border-bottom: 2px solid white; }");
const QString kDarkChoice = QStringLiteral(
    "QComboBox { color: white; background: #2c2c2c; border: 1px solid #555; padding: 4px 8px; }"
    "QComboBox QAbstractItemView { color: white; background: #2c2c2c; selection-background-color: #424242; }");

// The glyphs in front of the add fields: "#", "Aa" and a peso sign, drawn white.
QIcon fieldGlyph(FieldKind kind) {
    // Number gives the hash, Letters the letters, and any other kind, Money, the peso sign.
    return icons::icon(kind == FieldKind::Number    ? icons::Figure::Hash
                       : kind == FieldKind::Letters ? icons::Figure::Letters
                                                    : icons::Figure::Peso,
                       Qt::white);
}

// The labels of the edit dialog's lines share one width, so their texts align.
QLabel *lineLabel(DarkDialog *dialog, const QString &text) {
    auto *l = new QLabel(text, dialog);
    l->setFont(fonts::montserrat(15, QFont::DemiBold));
    // The width of "Quantity: " plus 8 pixels is a minimum, so shorter labels such as "Type: "
    // leave their texts at the same x while a longer one still widens.
    l->setMinimumWidth(QFontMetrics(l->font()).horizontalAdvance(QStringLiteral("Quantity: ")) + 8);
    return l;
}

} // namespace

void start(QWidget *page, QCoro::Task<void> task) {
    // The page is both the context given to runDetached and the widget whose message bar shows the
    // failure text.
    runDetached(std::move(task), logs::stock(), page, [page](const QString &text) { showMessageBar(page, text); });
}

void start(QWidget *page, QCoro::Task<bool> task) {
    runDetached(std::move(task), logs::stock(), page, [page](const QString &text) { showMessageBar(page, text); });
}

QLineEdit *searchField(QWidget *page) {
    auto *field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("searchField"));
    field->setPlaceholderText(QStringLiteral("Search"));
    field->setFont(fonts::montserrat(15));
    field->setMinimumHeight(40);
    field->setTextMargins(8, 0, 8, 0);
    return field;
}

QToolButton *searchButton(QWidget *page) {
    auto *button = new QToolButton(page);
    button->setObjectName(QStringLiteral("searchButton"));
    button->setToolTip(QStringLiteral("Search"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIcon(icons::icon(icons::Figure::Magnifier));
    button->setIconSize(QSize(24, 24));
    // 40 pixels square, matching the search field's minimum height so the two line up.
    button->setFixedSize(40, 40);
    return button;
}

void addInfoLine(DarkDialog *dialog, const QString &label, const QString &text) {
    auto *row = new QHBoxLayout;
    QLabel *l = lineLabel(dialog, label);
    auto *t = new QLabel(text, dialog);
    // Plain text, so a row value with markup characters shows as stored; word wrap lets a long
    // value take more lines instead of widening the dialog.
    t->setTextFormat(Qt::PlainText);
    t->setFont(fonts::montserrat(15));
    t->setWordWrap(true);
    row->addWidget(l);
    // Stretch 1 gives the text all the room beyond the label.
    row->addWidget(t, 1);
    dialog->body()->addLayout(row);
}

QLineEdit *addQuantityLine(DarkDialog *dialog, const QString &objectName) {
    auto *row = new QHBoxLayout;
    QLabel *l = lineLabel(dialog, QStringLiteral("Quantity: "));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(objectName);
    field->setPlaceholderText(QStringLiteral("Quantity"));
    field->setFont(fonts::montserrat(15));
    // Styled like the add fields, but no input filter is installed, so any text reaches the
    // caller.
    field->setStyleSheet(kDarkField);
    row->addWidget(l);
    row->addWidget(field, 1);
    dialog->body()->addLayout(row);
    return field;
}

QLineEdit *addField(DarkDialog *dialog, const QString &label, const QString &objectName, FieldKind kind) {
    auto *caption = new QLabel(label, dialog);
    caption->setFont(fonts::montserrat(13));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(objectName);
    field->setFont(fonts::montserrat(15));
    field->setStyleSheet(kDarkField);
    // The glyph sits inside the field, before the text.
    field->addAction(fieldGlyph(kind), QLineEdit::LeadingPosition);
    // Digits and one point, as every amount field takes them: a paste that is
    // no price is refused in words and the field keeps its text; how many
    // digits is the amount rule's, told at SUBMIT.
    if (kind == FieldKind::Money)
        installAmountFilter(field, &stock::filterPrice);
    // Caption first, then the field, both appended to the body, so fields appear in the order
    // addField is called.
    dialog->body()->addWidget(caption);
    dialog->body()->addWidget(field);
    return field;
}

QComboBox *choice(QWidget *parent, const QStringList &choices, const QString &current, const QString &objectName) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->addItems(choices);
    combo->setFont(fonts::montserrat(15));
    combo->setStyleSheet(kDarkChoice);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // indexOf matches exactly and case-sensitively; a current text not in the list selects the
    // first choice.
    const auto at = int(choices.indexOf(current));
    combo->setCurrentIndex(at < 0 ? 0 : at);
    return combo;
}

} // namespace velmora::stock_parts
