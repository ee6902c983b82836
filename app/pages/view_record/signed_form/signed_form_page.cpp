/*
 * Builds the screen of one signed form over a SignedFormState that the page owns. The header holds
 * a back arrow, the title, an optional patient name, and an action slot that shows a spinner,
 * Save, Send or nothing. Below it is a scrolling column of texts, fields and a signature row, made
 * from the state's text blocks. The state's changed signal runs update, which picks the face and
 * the action, rebuilds the column when the texts' key changes, and calls refresh to copy values,
 * stored signatures and locks into the widgets. Edits flow back through fieldEdited. Load, save
 * and send run as detached tasks, and their failures go to the message bar.
 */
#include "app/pages/view_record/signed_form/signed_form_page.h"

#include "app/pages/view_record/signed_form/limited_box.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/fresh_press.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/signature_pad.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/title_bar.h"
#include "engine/logs/log.h"
#include "engine/pages/view_record/signed_form/signed_form_pdf.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora {

using signed_form::Cell;
using signed_form::MessageFont;
using signed_form::TextBlock;

namespace {

// A stored signature is scaled into the same 250x100 box as the pad, so switching between the two
// never moves the row.
constexpr int kSignatureWidth = 250;
constexpr int kPadHeight = 100;
constexpr int kValueCellWidth = 150;
constexpr int kClearWidth = 40;

// A one-line heading that ends with an ellipsis when it is wider than its room.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A zero width hint lets the layout shrink the label below its text; paintEvent then elides
    // whatever no longer fits.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        // The full text stays in text(), and only the painted copy is cut. For example, a long
        // name in 120 px shows as many characters as fit, followed by an ellipsis.
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// A text for a wrapping label: a word longer than kLongWord characters (a name
// or a field typed without blanks) may break anywhere, so that it wraps within
// the label's width instead of widening the form.
constexpr int kLongWord = 24;
// Counts the current run of non-blank characters and inserts a zero-width space before every
// character past the 24th. Example: a 30-letter word gets six, one before each of its 25th to 30th
// letters. The result no longer equals the source text, so callers compare texts after breaking
// them.
QString breakable(const QString &text) {
    QString out;
    out.reserve(text.size());
    int run = 0;
    for (const QChar c : text) {
        const bool blank = c.isSpace();
        run = blank ? 0 : run + 1;
        if (run > kLongWord)
            out += QChar(0x200B); // a break opportunity that prints nothing
        out += c;
    }
    return out;
}

// Plain-text format makes a name or field that holds markup show exactly as typed.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// A plain QFrame paints its window colour only with auto-fill on, which is what makes this a solid
// rule in the main colour.
QFrame *line(int thickness, QWidget *parent = nullptr) {
    auto *f = new QFrame(parent);
    f->setFixedHeight(thickness);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, AppColors::mainColor());
    f->setPalette(pal);
    return f;
}

// A block's own size wins when it is positive; otherwise the form's screen heading size and weight
// apply.
QFont headingFont(const signed_form::Description &form, int size = 0) {
    return fonts::poppins(size > 0 ? size : form.screenHeadingSize,
                          form.screenHeadingBold ? QFont::Bold : QFont::Normal);
}
// The fixed 18 pt heading font, used by elided headings and by the name in the header.
QFont headingFont() { return fonts::poppins(18); }
QFont bodyFont(int size = 0) { return fonts::poppins(size > 0 ? size : 16); }

} // namespace

// Making the page the state's parent means the state is destroyed with the page.
SignedFormPage::SignedFormPage(SignedFormState *state, QWidget *parent) : QWidget(parent), _state(state) {
    _state->setParent(this);
    page_parts::setUpWhitePage(this, QStringLiteral("signedForm_") + _state->form().key);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header row: back arrow, title, space, (name,) action slot.
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 16, 8);
    row->setSpacing(10);
    QToolButton *back = title_bar::backArrow(header);
    connect(back, &QToolButton::clicked, this, &SignedFormPage::goBack);
    pressOnEscape(this, back); // Escape does what the arrow does
    row->addWidget(back, 0, Qt::AlignVCenter);
    QLabel *title = label(_state->texts().title, fonts::poppins(23), AppColors::mainColor(), header);
    title->setObjectName(QStringLiteral("formTitle"));
    _title = title;
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The name can go on a second row indented 45 px below the title, on a second row that also
    // takes the action slot, or beside the title.
    const signed_form::HeaderName namePlace = _state->form().headerName;
    // The action slot starts on the header row; WithAction moves it to the second row, beside the
    // name.
    QHBoxLayout *actionRow = row;
    QWidget *secondRow = nullptr;
    if (namePlace == signed_form::HeaderName::BelowTitle || namePlace == signed_form::HeaderName::WithAction) {
        secondRow = new QWidget(this);
        auto *second = new QHBoxLayout(secondRow);
        second->setContentsMargins(namePlace == signed_form::HeaderName::BelowTitle ? 45 : 16, 0, 16, 8);
        auto *name = new ElidedLabel(secondRow);
        name->setText(_state->patient().pxName);
        name->setFont(headingFont());
        name->setToolTip(_state->patient().pxName);
        name->setObjectName(QStringLiteral("headerName"));
        second->addWidget(name, 1, Qt::AlignVCenter);
        if (namePlace == signed_form::HeaderName::WithAction)
            actionRow = second;
    }
    if (namePlace == signed_form::HeaderName::BesideTitle) {
        auto *name = new ElidedLabel(header);
        name->setObjectName(QStringLiteral("headerName"));
        name->setText(_state->patient().pxName);
        name->setFont(headingFont());
        name->setToolTip(_state->patient().pxName);
        // Up to its width (at most 300) beside the action slot; a long name
        // gives way to the title, never the title to the name.
        name->setMinimumWidth(80);
        // Example: a name 180 px wide gets a maximum of 184 px, a 20 px name still gets 80 px, and
        // a 500 px name gets 300 px.
        name->setMaximumWidth(std::clamp(name->fontMetrics().horizontalAdvance(name->text()) + 4, 80, 300));
        name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Setting the title's minimum to its full width makes the layout squeeze the name, not the
        // title.
        title->setMinimumWidth(title->sizeHint().width());
        // The name takes the room first, up to its width; the space before it the rest.
        row->setStretch(row->count() - 1, 0);
        row->addWidget(name, 1, Qt::AlignVCenter);
    }

    // The slot's pages are, in order: the spinner (index 0, chosen by update while loading), Save,
    // Send and an empty page. The fixed 90x40 size keeps the header still as the pages change.
    _action = new QStackedWidget(header);
    _action->setObjectName(QStringLiteral("actionSlot"));
    _actionSpinner = new Spinner(_action);
    _actionSpinner->setObjectName(QStringLiteral("actionSpinner"));
    _actionSpinner->setFixedSize(20, 20);
    auto *spinnerBox = new QWidget(_action);
    auto *spinnerLayout = new QHBoxLayout(spinnerBox);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(_actionSpinner, 0, Qt::AlignCenter);
    _save = new QPushButton(QStringLiteral("Save"), _action);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setCursor(Qt::PointingHandCursor);
    _save->setFont(fonts::poppins(16));
    _save->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                        " border-radius: 5px; padding: 4px 14px; }"
                                        "QPushButton:hover { background: rgba(0, 0, 0, 12); }")
                             .arg(AppColors::mainColor().name()));
    connect(_save, &QPushButton::clicked, this, &SignedFormPage::pressSave);
    _send = new QToolButton(_action);
    _send->setObjectName(QStringLiteral("sendButton"));
    _send->setIcon(icons::icon(icons::Figure::Mail, AppColors::mainColor(), 28));
    _send->setIconSize(QSize(28, 28));
    _send->setAutoRaise(true);
    _send->setCursor(Qt::PointingHandCursor);
    _send->setToolTip(QStringLiteral("Send to the patient's e-mail"));
    connect(_send, &QToolButton::clicked, this, &SignedFormPage::pressSend);
    _actionEmpty = new QWidget(_action);
    _action->addWidget(spinnerBox);
    _action->addWidget(_save);
    _action->addWidget(_send);
    _action->addWidget(_actionEmpty);
    _action->setFixedSize(90, 40);
    // The send button never takes a click that began on "Save".
    auto *guard = new FreshPressGuard(this);
    for (QWidget *w : {static_cast<QWidget *>(_save), spinnerBox, _actionEmpty, static_cast<QWidget *>(_actionSpinner)})
        guard->watch(w);
    guard->watch(_send, true);
    actionRow->addWidget(_action, 0, Qt::AlignVCenter);
    outer->addWidget(header);
    if (secondRow)
        outer->addWidget(secondRow);
    outer->addWidget(line(2, this));

    _body = new ScreenStack(this);
    _body->setObjectName(QStringLiteral("formFaces"));
    // The form does not apply to this patient: one centred line, nothing to do.
    QLabel *none = _body->failedText();
    none->setObjectName(QStringLiteral("notApplicable"));
    none->setFont(bodyFont());
    none->setWordWrap(true);
    QPalette nonePalette = none->palette();
    nonePalette.setColor(QPalette::WindowText, Qt::black);
    none->setPalette(nonePalette);
    _scroll = new QScrollArea(_body);
    _scroll->setObjectName(QStringLiteral("formBody"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // A Tab stop, so that a signed form, which has no field left, still
    // scrolls from the keyboard: its focus shows as the shared ring.
    _scroll->setProperty("focusRing", true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_parts::shareScrollBarPalettes(_scroll);
    _body->setContent(_scroll);
    outer->addWidget(_body, 1);

    // changed drives update for every state change. message passes the state's text and font
    // straight to the message bar.
    connect(_state, &SignedFormState::changed, this, &SignedFormPage::update);
    connect(_state, &SignedFormState::message, this, &SignedFormPage::showMessage);
    // The mail program may take a while to answer: one press at a time, and it shows.
    connect(_state, &SignedFormState::sendingChanged, this, [this](bool sending) {
        _send->setEnabled(!sending);
        _send->setCursor(sending ? Qt::BusyCursor : Qt::PointingHandCursor);
    });
    // The column is built and refreshed before the load starts, so the first frame already matches
    // the state.
    buildContent();
    update();
    // One palette object per colour set at every opening (see page_parts).
    page_parts::sharePalettesWhenShown(this);
    start(_state->load());
}

// A pad counts only when its cell exists, the form applies and the pad is shown. A cell that shows
// a stored picture yields null.
SignaturePad *SignedFormPage::patientPad() const {
    const SignatureCell *cell = cellOf(false);
    return cell && cell->pad && !cell->pad->isHidden() ? cell->pad.data() : nullptr;
}

SignaturePad *SignedFormPage::dentistPad() const {
    const SignatureCell *cell = cellOf(true);
    return cell && cell->pad && !cell->pad->isHidden() ? cell->pad.data() : nullptr;
}

const SignedFormPage::SignatureCell *SignedFormPage::cellOf(bool dentist) const {
    // A form that does not apply has no usable cells, whatever widgets the column still holds.
    if (!_state->applies)
        return nullptr;
    // The first cell of the requested kind is returned.
    for (const SignatureCell &c : _cells)
        if (c.dentist == dentist)
            return &c;
    return nullptr;
}

void SignedFormPage::update() {
    // While loading, only the spinner and the loading face show, and nothing else is touched.
    if (_state->isLoading) {
        _action->setCurrentIndex(0);
        _body->showLoading();
        return;
    }
    // Send wins over Save when both are allowed. With neither, the empty page keeps the slot's
    // room.
    _action->setCurrentWidget(_state->canSend()   ? static_cast<QWidget *>(_send)
                              : _state->canSave() ? static_cast<QWidget *>(_save)
                                                  : _actionEmpty);
    if (!_state->applies) {
        _body->showFailed(_state->form().notApplicable);
        return;
    }
    // The column is rebuilt only when the texts' key differs from the one it was built from. An
    // ordinary change refreshes the widgets in place, which keeps typed text and the scroll
    // position.
    if (_builtTexts != _state->texts().key) {
        // Another wording: its own column of texts, scrolled to its top.
        _title->setText(_state->texts().title);
        buildContent();
    }
    refresh();
    _body->showContent();
    // What the loaded form set may have styled its boxes anew (a text box
    // made read-only takes new colours from its style sheet).
    if (isVisible())
        page_parts::sharePalettes(this);
}

// Elided labels get the filled text as it is, since they elide themselves, plus a matching
// tooltip. Wrapping labels get the text with break points. An unchanged text is left alone, which
// avoids a relayout.
void SignedFormPage::refreshText(const LiveText &t) {
    if (!t.label)
        return;
    const QString text = t.elided ? _state->filled(t.text) : breakable(_state->filled(t.text));
    if (t.label->text() == text)
        return;
    t.label->setText(text);
    if (t.elided)
        t.label->setToolTip(text);
}

void SignedFormPage::refresh() {
    for (const LiveText &t : std::as_const(_liveTexts))
        refreshText(t);
    // Signed, or not read at all: the fields show what they have and take no input.
    const bool locked = _state->isSigned || _state->loadFailed;
    for (const FieldWidgets &f : std::as_const(_fields)) {
        const QString value = _state->fieldValue(f.column);
        QWidget *edit = f.line ? static_cast<QWidget *>(f.line.data()) : static_cast<QWidget *>(f.box.data());
        if (!edit)
            continue;
        // The line edit's signals are blocked while its text is set, so writing the state's value
        // back does not run fieldEdited. The box is not blocked: its own handler skips text equal
        // to the state's, and LimitedBox cuts it to its limit.
        if (f.line) {
            if (f.line->text() != value) {
                const QSignalBlocker block(f.line.data());
                f.line->setText(value);
            }
            f.line->setReadOnly(locked);
        } else {
            if (f.box->toPlainText() != value)
                f.box->setPlainText(value); // cut to its limit, as typed
            f.box->setReadOnly(locked);
        }
        edit->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
        edit->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
        if (f.counter) {
            // The counter reads length/limit, for example 37/200. It exists only for boxes with a
            // limit above 0.
            f.counter->setText(QStringLiteral("%1/%2").arg(f.box->toPlainText().size()).arg(f.limit));
            f.counter->setVisible(!locked); // signed: no counters
        }
    }
    // Stored pictures where they exist, empty pads elsewhere: strokes given
    // before a load or a failed save are gone with it.
    for (const SignatureCell &c : std::as_const(_cells)) {
        // A stored picture, scaled into the pad's box with its shape kept, replaces the pad. With
        // no stored picture, the empty pad shows.
        const std::optional<QByteArray> &stored = c.dentist ? _state->dentistSignature : _state->patientSignature;
        if (stored) {
            QPixmap pixmap;
            pixmap.loadFromData(*stored);
            c.picture->setPixmap(
                pixmap.scaled(kSignatureWidth, kPadHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        c.picture->setVisible(bool(stored));
        c.pad->setVisible(!stored);
        c.pad->clear();
        // A form that could not be read is never signed over: no strokes, no clear button.
        c.pad->setEnabled(!_state->loadFailed);
        c.pad->setAttribute(Qt::WA_TransparentForMouseEvents, _state->loadFailed);
        c.clear->setVisible(!stored && !_state->loadFailed);
    }
    if (_dateText) {
        _dateText->setText(breakable(signed_form::formatSignDate(_state->signDate)));
        // The minimum height is the text's wrapped height at the cell width, so a long date keeps
        // all its lines.
        _dateText->setMinimumHeight(std::max(0, _dateText->heightForWidth(kValueCellWidth)));
    }
}

// Every widget list is emptied first, because its entries point into the column being replaced.
// _builtTexts records the key that update compares against.
void SignedFormPage::buildContent() {
    _builtTexts = _state->texts().key;
    _liveTexts.clear();
    _fields.clear();
    _cells.clear();
    _dateText = nullptr;
    // The content widget is made without a parent; the scroll area takes it over in setWidget.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("formContent"));
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, Qt::white);
    content->setPalette(pal);
    auto *column = new QVBoxLayout(content);
    // Room at the end, so that the signature row can be scrolled above the message bar.
    column->setContentsMargins(20, 20, 20, 70);
    column->setSpacing(0);
    const signed_form::Description &form = _state->form();
    // index counts every block, shown or hidden, so a text_<n> name keeps the block's place in the
    // texts. For example, the third block is text_3 even when the second is hidden.
    int index = 0;
    for (const TextBlock &b : _state->texts().blocks) {
        ++index;
        if (!b.onScreen)
            continue;
        if (b.screenGap > 0)
            column->addSpacing(int(b.screenGap));
        switch (b.kind) {
        case TextBlock::Kind::Text: {
            const bool heading = b.style != TextBlock::Style::Body;
            QLabel *l = nullptr;
            const bool elided = heading && form.elideHeadings;
            if (elided) {
                l = new ElidedLabel(content);
                l->setText(_state->filled(b.text));
                l->setFont(headingFont());
                l->setToolTip(l->text());
            } else {
                l = label(breakable(_state->filled(b.text)),
                          heading ? headingFont(form, b.screenSize) : bodyFont(b.screenSize), Qt::black, content);
                l->setWordWrap(true);
            }
            l->setObjectName(QStringLiteral("text_%1").arg(index));
            // Only texts that hold a placeholder are kept for refreshing; plain texts never
            // change.
            if (b.text.contains(QLatin1Char('{')))
                _liveTexts.append({l, b.text, elided});
            // A positive indent wraps the label in a box with that left margin.
            if (b.indent > 0) {
                auto *box = new QWidget(content);
                auto *h = new QHBoxLayout(box);
                h->setContentsMargins(int(b.indent), 0, 0, 0);
                h->addWidget(l);
                column->addWidget(box);
            } else {
                column->addWidget(l);
            }
            break;
        }
        case TextBlock::Kind::Field: column->addWidget(buildField(b, content)); break;
        case TextBlock::Kind::Signatures: column->addWidget(buildSignatureRow(content)); break;
        }
    }
    column->addStretch(1);
    // takeWidget detaches the old column so that setWidget does not delete it at once. deleteLater
    // frees it only after control returns to the event loop.
    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(content);
    if (old)
        old->deleteLater();
    // Palettes are shared here only when the page is visible.
    if (isVisible())
        page_parts::sharePalettes(content);
}

// Stores the text, then refreshes only the live texts that hold "{field:<column>}" for this
// column.
void SignedFormPage::fieldEdited(const QString &column, const QString &text) {
    _state->setFieldValue(column, text);
    for (const LiveText &t : std::as_const(_liveTexts))
        if (t.text.contains(QStringLiteral("{field:%1}").arg(column)))
            refreshText(t);
}

QWidget *SignedFormPage::buildField(const TextBlock &b, QWidget *content) {
    const signed_form::Description &form = _state->form();
    const signed_form::Field *field = nullptr;
    // The last field with the block's column wins. With no match, the block still gets a line
    // edit, but without a placeholder, limit or width.
    for (const signed_form::Field &f : form.fields)
        if (f.column == b.field)
            field = &f;
    auto *box = new QWidget(content);
    // An inline label sits left of a line edit on one row. Otherwise the label goes above the
    // edit, 4 px apart.
    QBoxLayout *layout = b.inlineLabel ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                       : static_cast<QBoxLayout *>(new QVBoxLayout(box));
    layout->setContentsMargins(int(b.indent), 0, 0, 0);
    layout->setSpacing(b.inlineLabel ? 0 : 4);
    if (!b.text.isEmpty()) {
        QLabel *l = label(breakable(_state->filled(b.text)), bodyFont(), Qt::black, box);
        l->setObjectName(QStringLiteral("label_") + b.field);
        l->setWordWrap(!b.inlineLabel);
        if (b.text.contains(QLatin1Char('{')))
            _liveTexts.append({l, b.text, false});
        layout->addWidget(l, 0, b.inlineLabel ? Qt::AlignVCenter : Qt::Alignment());
    }
    const QString column = b.field;
    FieldWidgets widgets{column, nullptr, nullptr, nullptr, field ? field->maxLength : 0};
    // A field with lines above 0 gets a multi-line LimitedBox. Every other block, with or without
    // a matching field, gets a line edit.
    if (field && field->lines > 0) {
        auto *edit = new LimitedBox(field->maxLength, box);
        edit->setFont(bodyFont());
        // Exactly that many visible lines; a longer text scrolls inside.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * field->lines + 16);
        edit->setPlainText(_state->fieldValue(column));
        edit->setPlaceholderText(field->label);
        edit->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #9E9E9E; border-radius: 4px; }"
                                           "QPlainTextEdit:focus { border: 2px solid %1; }")
                                .arg(AppColors::mainColor().name()));
        QLabel *count = nullptr;
        // A counter is made only when the field asks for one and has a limit.
        if (field->counter && field->maxLength > 0) {
            count = label(QString(), fonts::poppins(12), QColor(0x61, 0x61, 0x61), box);
            count->setObjectName(QStringLiteral("counter_") + column);
            count->setAlignment(Qt::AlignRight);
        }
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, count, column, limit = field->maxLength] {
            if (count)
                count->setText(QStringLiteral("%1/%2").arg(edit->toPlainText().size()).arg(limit));
            // Only text that differs from the state's value reaches fieldEdited, so refresh
            // writing the state's own value back does not loop.
            if (_state->fieldValue(column) != edit->toPlainText())
                fieldEdited(column, edit->toPlainText());
        });
        edit->setObjectName(QStringLiteral("field_") + column);
        layout->addWidget(edit);
        if (count)
            layout->addWidget(count);
        widgets.box = edit;
        widgets.counter = count;
        _fields.append(widgets);
        return box;
    }
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("field_") + column);
    edit->setFont(bodyFont());
    edit->setText(_state->fieldValue(column));
    if (field) {
        if (b.inlineLabel)
            edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid #9E9E9E;"
                                               " background: transparent; padding: 2px 0; }"
                                               "QLineEdit:focus { border-bottom: 1px solid #616161; }"));
        else
            edit->setPlaceholderText(field->label);
        if (field->maxLength > 0)
            edit->setMaxLength(field->maxLength);
        if (field->width > 0)
            edit->setFixedWidth(field->width);
    }
    // Keys typed one by one keep the leading amount; a paste that is no
    // amount is refused whole, as in every other money field.
    if (field && field->money)
        installAmountFilter(edit, &signed_form::moneyPrefix);
    // Every change, whether typed or set by refresh, would reach fieldEdited; refresh blocks the
    // signals while it sets the text.
    connect(edit, &QLineEdit::textChanged, this, [this, column](const QString &text) { fieldEdited(column, text); });
    layout->addWidget(edit, 0, b.inlineLabel ? Qt::AlignVCenter : Qt::Alignment());
    if (b.inlineLabel)
        layout->addStretch(1);
    widgets.line = edit;
    _fields.append(widgets);
    return box;
}

QWidget *SignedFormPage::buildSignatureRow(QWidget *parent) {
    const signed_form::SignatureRow &spec = _state->form().signatureRow;
    auto *rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("signatureRow"));
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const Qt::Alignment align = spec.alignTop ? Qt::AlignTop : Qt::AlignBottom;
    row->addStretch(1);
    for (qsizetype i = 0; i < spec.cells.size(); ++i) {
        if (i > 0) {
            // The outer stretches centre the cells. If gaps is empty, equal stretches separate the
            // cells; otherwise the spacing is gaps[i-1], and a missing entry gives 0. Example:
            // three cells with gaps {40} give 40 px between the first two cells and 0 px between
            // the last two.
            if (spec.gaps.isEmpty())
                row->addStretch(1);
            else
                row->addSpacing(spec.gaps.value(i - 1));
        }
        QWidget *cell = nullptr;
        switch (spec.cells[i]) {
        case Cell::PatientName:
            cell = valueCell(_state->patient().pxName, QStringLiteral("Patient Name"),
                             QStringLiteral("patientNameText"), rowWidget);
            break;
        case Cell::Date:
            cell = valueCell(signed_form::formatSignDate(_state->signDate), QStringLiteral("Date"),
                             QStringLiteral("signDateText"), rowWidget);
            break;
        case Cell::PatientSignature: cell = signatureCell(false, rowWidget); break;
        case Cell::DentistSignature: cell = signatureCell(true, rowWidget); break;
        }
        row->addWidget(cell, 0, align);
    }
    row->addStretch(1);
    return rowWidget;
}

QWidget *SignedFormPage::signatureCell(bool dentist, QWidget *parent) {
    const signed_form::Description &form = _state->form();
    // On two-signature forms the patient's caption allows a parent or guardian to sign.
    const QString caption = dentist              ? QStringLiteral("Dentist Signature")
                            : form.twoSignatures ? QStringLiteral("Patient/Parent/Guardian Signature")
                                                 : QStringLiteral("Patient's Signature");
    auto *group = new QWidget(parent);
    group->setObjectName(dentist ? QStringLiteral("dentistCell") : QStringLiteral("patientCell"));
    auto *h = new QHBoxLayout(group);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *cell = new QWidget(group);
    cell->setFixedWidth(kSignatureWidth);
    auto *v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The stored picture and the pad take the same place; one of them shows.
    auto *picture = new QLabel(cell);
    picture->setObjectName(dentist ? QStringLiteral("dentistSignature") : QStringLiteral("patientSignature"));
    picture->setFixedSize(kSignatureWidth, kPadHeight);
    picture->setAlignment(Qt::AlignCenter);
    v->addWidget(picture);
    // Both the picture and the pad are added to the cell; refresh hides one of them.
    auto *pad = new SignaturePad(cell, QSize(kSignatureWidth, kPadHeight));
    pad->setObjectName(dentist ? QStringLiteral("dentistPad") : QStringLiteral("patientPad"));
    pad->setAccessibleName(caption);
    v->addWidget(pad);
    v->addSpacing(3);
    v->addWidget(line(1, cell));
    v->addSpacing(2);
    QLabel *c = label(caption, bodyFont(), AppColors::mainColor(), cell);
    c->setAlignment(Qt::AlignHCenter);
    c->setWordWrap(true);
    v->addWidget(c);
    v->addSpacing(15);
    h->addWidget(cell, 0, Qt::AlignTop);
    if (form.signatureRow.clearButtonGap > 0)
        h->addSpacing(form.signatureRow.clearButtonGap);
    auto *clear = new QToolButton(group);
    clear->setObjectName(dentist ? QStringLiteral("clearDentistPad") : QStringLiteral("clearPatientPad"));
    clear->setIcon(icons::icon(icons::Figure::Close, AppColors::mainColor()));
    clear->setIconSize(QSize(22, 22));
    clear->setFixedSize(kClearWidth, kClearWidth);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 5px; background: transparent; }"
                                        "QToolButton:hover { background: rgba(0, 0, 0, 16); }"));
    // Hidden (a stored picture, a form not read), it keeps its room: the cell never moves.
    QSizePolicy keep = clear->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    clear->setSizePolicy(keep);
    connect(clear, &QToolButton::clicked, pad, &SignaturePad::clear);
    h->addWidget(clear, 0, Qt::AlignTop);
    // The record is read by cellOf, the pad getters and refresh. buildContent empties the list
    // when the column is replaced.
    _cells.append({pad, picture, clear, dentist});
    return group;
}

QWidget *SignedFormPage::valueCell(const QString &value, const QString &caption, const QString &name, QWidget *parent) {
    auto *cell = new QWidget(parent);
    cell->setFixedWidth(kValueCellWidth);
    auto *v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // A fixed 83 px space above the text pushes the text and its rule toward the bottom of the
    // cell.
    v->addSpacing(83);
    QLabel *text = label(breakable(value), bodyFont(), AppColors::mainColor(), cell);
    text->setObjectName(name);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    text->setWordWrap(true);
    // All its lines: a long name makes the cell taller, never loses its start.
    text->setMinimumHeight(std::max(0, text->heightForWidth(kValueCellWidth)));
    v->addWidget(text);
    v->addWidget(line(1, cell));
    v->addSpacing(2);
    QLabel *c = label(caption, bodyFont(), AppColors::mainColor(), cell);
    c->setAlignment(Qt::AlignHCenter);
    v->addWidget(c);
    v->addSpacing(15);
    // The date label is kept so refresh can rewrite it after a load changes the sign date; the
    // name cell gets no such update.
    if (name == QLatin1String("signDateText"))
        _dateText = text;
    return cell;
}

// The steps are: check canSave, work out which pads are empty, let validate report a problem
// first, then turn the pads into PNGs and start the save.
void SignedFormPage::pressSave() {
    if (!_state->canSave())
        return;
    const bool two = _state->form().twoSignatures;
    // A cell that shows a stored signature has its signature: only the pads shown count.
    const bool patientEmpty = !patientPad() || patientPad()->isEmpty();
    // The dentist side counts as empty only on two-signature forms with no stored dentist
    // signature and with no pad shown or an empty pad.
    const bool dentistEmpty = two && !_state->dentistSignature && (!dentistPad() || dentistPad()->isEmpty());
    if (auto problem = _state->validate(patientEmpty, dentistEmpty)) {
        showMessage(*problem, _state->form().messages.checkFont);
        return;
    }
    const QByteArray patient = patientPad()->toPng();
    std::optional<QByteArray> dentist;
    // The dentist picture comes from the shown pad, or else from the stored signature.
    // One-signature forms pass no dentist picture.
    if (two)
        dentist = dentistPad() ? dentistPad()->toPng() : _state->dentistSignature.value_or(QByteArray());
    start(_state->save(patient, dentist)); // runs on by itself; a second press meanwhile is ignored
}

void SignedFormPage::pressSend() { start(_state->send()); }

// Load, save and send all run detached, tied to this page and logged to the forms log. An error's
// text goes to the message bar in the Montserrat style.
void SignedFormPage::start(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::forms(), this,
                [this](const QString &text) { showMessage(text, MessageFont::Montserrat); });
}

// Montserrat uses the bar's own font, MontserratBlack uses a 14 pt black Montserrat, and any other
// value uses the application font.
void SignedFormPage::showMessage(const QString &text, MessageFont font) {
    if (font == MessageFont::Montserrat) {
        showMessageBar(this, text);
    } else if (font == MessageFont::MontserratBlack) {
        const QFont black = fonts::montserrat(14, QFont::Black);
        showMessageBar(this, text, &black);
    } else {
        const QFont plain = QApplication::font();
        showMessageBar(this, text, &plain);
    }
}

// The back arrow and Escape both end here.
void SignedFormPage::goBack() { Navigator::leave(this); }

} // namespace velmora
