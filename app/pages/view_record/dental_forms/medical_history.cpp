/*
 * Builds the medical history screen: a title bar with save and send controls over a stack that
 * shows a spinner, a failure text or the scrolling form. The form's rows are made once from the
 * answer table, and each mark, text field and follow-up row is stored by its entry's column, so
 * that refreshForm can set all of them from the state. Taps and edits go straight to the
 * MedicalHistoryState; its changed signal calls refresh, which redraws the header and, once
 * loaded, the form. The state reaches the signature pad only through two callbacks holding a
 * guarded pointer.
 */
#include "app/pages/view_record/dental_forms/medical_history.h"

#include "app/pages/view_record/dental_forms/choice_mark.h"
#include "app/pages/view_record/dental_forms/elided_form_label.h"

#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/fresh_press.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/signature_pad.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/title_bar.h"
#include "engine/texts/messages.h"
#include "engine/utils/ui/fonts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace velmora {

namespace {

using medical_history::Answer;
using medical_history::Entry;
using medical_history::Group;
using medical_history::Kind;

// The left inset of follow-up rows, of the questions in the women's group and of the allergy and
// condition blocks.
constexpr int kIndent = 20;

QFont labelFont(int size = 16) { return fonts::poppins(size); }

// Only the height is fixed, so the bar spans whatever width its layout gives it.
QFrame *divider(QWidget *parent, const QColor &color, int thickness) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(thickness);
    line->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(color.name()));
    return line;
}

// The size matches the header's icons, so a spinner can stand where a button stood.
QWidget *spinner20(QWidget *parent) {
    auto *s = new Spinner(parent, AppColors::mainColor());
    s->setFixedSize(20, 20);
    return s;
}

// A row of the form, named after its entry's column, with the entry's
// caption first (named `captionPrefix` + the column).
struct EntryRow {
    QWidget *row;
    QHBoxLayout *line;
    ElidedFormLabel *caption;
};
// The layout starts `indent` pixels in. The caption is made but not added, so each caller places
// it as its row needs.
EntryRow entryRow(QWidget *parent, const Entry &entry, int indent, int spacing, const QString &captionPrefix) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("row_") + entry.column);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(indent, 0, 0, 0);
    line->setSpacing(spacing);
    auto *caption = new ElidedFormLabel(entry.label, row);
    caption->setObjectName(captionPrefix + entry.column);
    return {row, line, caption};
}

} // namespace

// With `start` false no load is begun here, and the screen shows whatever the state holds when it
// is built.
MedicalHistory::MedicalHistory(MedicalHistoryState::Patient patient, QWidget *parent, bool start) : QWidget(parent) {
    fonts::load();
    setObjectName(QStringLiteral("medicalHistory"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("velmora--MedicalHistory { background-color: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made before the header, since buildHeader hands its buttons to this guard.
    _pressGuard = new FreshPressGuard(this);
    // Made before the header, which reads the patient's name from it.
    _state = new MedicalHistoryState(std::move(patient), this, false);

    layout->addWidget(buildHeader());
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("historyBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(divider(body, AppColors::mainColor(), 2));
    _stack = new ScreenStack(body, AppColors::mainColor());
    // The failed page loses its margins and spacing, and its error text wraps inside 40 pixel side
    // margins.
    QVBoxLayout *failed = _stack->failedLayout();
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(0);
    failed->setStretch(2, 2);
    QLabel *error = _stack->failedText();
    error->setObjectName(QStringLiteral("historyError"));
    error->setWordWrap(true);
    error->setContentsMargins(40, 0, 40, 0);
    _scroll = new QScrollArea(_stack);
    _scroll->setObjectName(QStringLiteral("historyScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own, where nothing would show the focus: the keyboard
    // goes to the controls inside, and the area scrolls to the one it reaches.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // buildForm sets _pad and every other field that refreshForm uses, so it has to run before the
    // first refresh below.
    _scroll->setWidget(buildForm(_scroll));
    _stack->setContent(_scroll);
    column->addWidget(_stack, 1);
    layout->addWidget(body, 1);

    // The guarded pointer lets the state's callbacks answer "empty" and an empty PNG once the pad
    // has been destroyed, rather than reach a dead widget.
    QPointer<SignaturePad> pad(_pad);
    _state->pad.isEmpty = [pad] { return !pad || pad->isEmpty(); };
    _state->pad.toPng = [pad] { return pad ? pad->toPng() : QByteArray(); };
    // From here on every change of the state redraws the screen.
    connect(_state, &MedicalHistoryState::changed, this, &MedicalHistory::refresh);
    connect(_state, &MedicalHistoryState::message, this, [this](const QString &text) {
        const QFont font = fonts::montserrat(14);
        showMessageBar(this, text, &font);
    });
    // The first draw shows the state as it stands before any load has begun.
    refresh();
    // Its widgets' colours the same objects at every opening: the style keeps
    // what it paints of a hovered or pressed button, a frame or a scroll bar
    // under the palette's identity, so new palettes kept new pictures each time.
    page_parts::sharePalettesWhenShown(this);
    // Begun only after the connections above, so whatever the state signals from the start reaches
    // this screen.
    if (start)
        _state->startLoad();
}

// The header follows the state in every case. The stack shows the spinner while loading, then
// either the failure (the state's error, or the generic short message when that is empty) or the
// form, filled before it is shown.
void MedicalHistory::refresh() {
    refreshHeader();
    if (_state->isLoading) {
        _stack->showLoading();
    } else if (_state->loadFailed) {
        _stack->showFailed(_state->loadError.isEmpty() ? messages::genericErrorShort() : _state->loadError);
    } else {
        refreshForm();
        _stack->showContent();
    }
}

QWidget *MedicalHistory::buildHeader() {
    // The title bar comes back as its widget, its row layout and its back arrow, to which the
    // title, the name and the buttons are added.
    auto [header, row, back] = title_bar::make(this, QStringLiteral("historyHeader"), QMargins(12, 10, 16, 8));
    connect(back, &QToolButton::clicked, this, &MedicalHistory::goBack);
    pressOnEscape(this, back); // Escape does what the arrow does
    auto *title = new QLabel(QStringLiteral("Medical History"), header);
    title->setObjectName(QStringLiteral("historyTitle"));
    title->setFont(labelFont(23));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    row->addWidget(title);
    row->addStretch(1);
    // It shares the free space with the stretch before it, and is cut with an ellipsis when the
    // row runs short.
    auto *name = new ElidedFormLabel(_state->patient().pxName, header, 18);
    name->setObjectName(QStringLiteral("pxName"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(name, 1);

    _primarySpinner = spinner20(header);
    _save = new QPushButton(QStringLiteral("SAVE"), header);
    _save->setObjectName(QStringLiteral("saveButton"));
    // A fixed width, so that switching between SAVE and UPDATE never moves the controls beside it.
    _save->setFixedWidth(105);
    _save->setFont(fonts::montserrat(14, QFont::DemiBold));
    _save->setCursor(Qt::PointingHandCursor);
    _save->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: none;"
                                        " border-radius: 5px; padding: 8px 0; border-bottom: 2px solid #c8c8c8; }"
                                        "QPushButton:hover { background: #fafafa; }"
                                        "QPushButton:pressed { background: #eeeeee; }")
                             .arg(AppColors::mainColor().name()));
    connect(_save, &QPushButton::clicked, this, &MedicalHistory::onSave);
    _secondarySpinner = spinner20(header);
    _send = new QToolButton(header);
    _send->setObjectName(QStringLiteral("sendButton"));
    // The program's own icons, made once: a new picture at every open left its
    // scaled copies in the pixmap cache each time the screen was shown.
    _send->setIcon(icons::icon(icons::Figure::Mail, AppColors::mainColor(), 28));
    _send->setIconSize(QSize(28, 28));
    _send->setAutoRaise(true);
    _send->setCursor(Qt::PointingHandCursor);
    _send->setToolTip(QStringLiteral("Send"));
    connect(_send, &QToolButton::clicked, this, &MedicalHistory::onSend);
    // The order fixes the two places described at refreshHeader: first spinner and SAVE, then
    // second spinner and send.
    for (QWidget *w :
         {_primarySpinner, static_cast<QWidget *>(_save), _secondarySpinner, static_cast<QWidget *>(_send)})
        row->addWidget(w);
    // The send button, which takes SAVE's place once the history is signed,
    // never takes a click that began on SAVE.
    _pressGuard->watch(_primarySpinner);
    _pressGuard->watch(_save);
    _pressGuard->watch(_secondarySpinner);
    _pressGuard->watch(_send, true);
    return header;
}

// The first place holds a spinner or the save button, the second a spinner or
// the send button; a signed history shows the save button to administrators only.
void MedicalHistory::refreshHeader() {
    const bool loading = _state->isLoading;
    const bool ready = !loading && !_state->loadFailed;
    const bool signedHistory = _state->isSigned;
    // Examples: a signed history opened by someone who is not an administrator shows only the
    // second spinner while loading and only the send button once ready. An unsigned one shows both
    // spinners while loading, then SAVE alone.
    const bool mayEdit = !signedHistory || _state->patient().isAdmin;
    _primarySpinner->setVisible(loading && mayEdit);
    _save->setText(signedHistory ? QStringLiteral("UPDATE") : QStringLiteral("SAVE"));
    _save->setVisible(ready && mayEdit);
    _secondarySpinner->setVisible(loading);
    _send->setVisible(ready && signedHistory);
}

// Every mark, text, follow-up row and the signature cell as the state holds
// them; a field already showing its text is left alone, with its cursor.
void MedicalHistory::refreshForm() {
    const bool locked = _state->isLocked();
    // A mark is lit only when the stored answer is that choice, so an unanswered question shows
    // neither Yes nor No.
    for (auto it = _questions.cbegin(); it != _questions.cend(); ++it) {
        const Answer a = _state->answer(it.key());
        it->yes->setSelected(a == Answer::Yes);
        it->no->setSelected(a == Answer::No);
        it->yes->setLocked(locked);
        it->no->setLocked(locked);
    }
    for (auto it = _checks.cbegin(); it != _checks.cend(); ++it) {
        it.value()->setSelected(_state->answer(it.key()) == Answer::Yes);
        it.value()->setLocked(locked);
    }
    for (auto it = _texts.cbegin(); it != _texts.cend(); ++it) {
        const QString text = _state->text(it.key());
        if (it.value()->text() != text)
            it.value()->setText(text);
        // Locked fields keep their text but take no typing.
        it.value()->setReadOnly(locked);
    }
    // A follow-up row shows only while its parent question is answered Yes. Hiding it leaves the
    // text the state holds for it untouched.
    for (const FollowUp &f : std::as_const(_followUps))
        f.row->setVisible(_state->answer(f.parentColumn) == Answer::Yes);

    const std::optional<QByteArray> &signature = _state->storedSignature;
    const bool stored = bool(signature);
    // The PNG is decoded only when the stored bytes differ from the last ones shown. The bytes are
    // remembered before the decode, so a picture that fails to decode is cleared once and not
    // tried again at every refresh.
    if (signature && _shownSignature != signature) {
        _shownSignature = signature;
        QPixmap pixmap;
        if (pixmap.loadFromData(*signature, "PNG"))
            _storedPicture->setPixmap(pixmap.scaled(250, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            _storedPicture->clear();
    }
    // A stored signature takes the pad's place, and a blank takes the clear button's place.
    _storedPicture->setVisible(stored);
    _clearPlace->setVisible(stored);
    _pad->setVisible(!stored);
    _clear->setVisible(!stored);
}

QWidget *MedicalHistory::buildForm(QWidget *parent) {
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("historyForm"));
    // The style sheet reaches every line edit in the form: an underline that turns into a 2 pixel
    // orange line while the field has the focus.
    form->setStyleSheet(QStringLiteral(
        "#historyForm { background: white; }"
        "QLineEdit { color: black; background: transparent; border: none; border-bottom: 1px solid #9e9e9e;"
        " padding: 2px 2px; font-family: Montserrat; font-size: 15px; }"
        "QLineEdit:focus { border-bottom: 2px solid #F57C00; }"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 14, 20, 24);
    column->setSpacing(8);

    // The table's order is the form's order, and each entry adds at most one row or block.
    const QList<Entry> &table = medical_history::answerTable();
    for (const Entry &entry : table) {
        if (entry.group == Group::Allergies || entry.group == Group::Conditions)
            continue; // laid out as blocks under their heading
        switch (entry.kind) {
        case Kind::YesNo: column->addWidget(yesNoRow(form, entry, entry.group == Group::Women ? kIndent : 0)); break;
        case Kind::Text:
            // A follow-up is remembered with its parent question's column, so that refreshForm can
            // show it or hide it.
            if (entry.followUp) {
                QWidget *row = textRow(form, entry, kIndent);
                _followUps.append({row, entry.parentColumn});
                column->addWidget(row);
            } else {
                column->addWidget(textRow(form, entry, 0));
            }
            break;
        case Kind::Heading: {
            auto *heading = new ElidedFormLabel(entry.label, form);
            heading->setObjectName(QStringLiteral("heading_") + entry.number);
            column->addSpacing(4);
            column->addWidget(heading);
            // The headings numbered 8 and 13 are each followed by the block of their group; any
            // other heading stands alone.
            const Group block = entry.number == QLatin1String("8")    ? Group::Allergies
                                : entry.number == QLatin1String("13") ? Group::Conditions
                                                                      : Group::None;
            if (block == Group::None)
                break;
            // Three columns at their own widths with the free space spread
            // evenly around them; the allergies two to a column, the
            // conditions twelve.
            auto *blockWidget = new QWidget(form);
            blockWidget->setObjectName(block == Group::Allergies ? QStringLiteral("allergyBlock")
                                                                 : QStringLiteral("conditionBlock"));
            auto *columns = new QHBoxLayout(blockWidget);
            columns->setContentsMargins(kIndent, 0, 0, 0);
            columns->setSpacing(8);
            const QList<Entry> entries = medical_history::groupEntries(block);
            // For example, 36 entries would give 12 per column, with columns opening at the
            // entries 0, 12 and 24.
            const int perColumn = int(entries.size()) / 3;
            QVBoxLayout *current = nullptr;
            for (int i = 0; i < entries.size(); ++i) {
                // A stretch before each column and one after the last spread the spare width
                // evenly around the columns.
                if (i % perColumn == 0) {
                    columns->addStretch(1);
                    current = new QVBoxLayout;
                    current->setSpacing(2);
                    columns->addLayout(current);
                }
                QWidget *mark = checkMark(blockWidget, entries[i]);
                // The "others" allergy gets its text field beside its mark, in one cell that takes
                // the mark's place in the column.
                if (entries[i].column == QLatin1String("alrgOthers")) {
                    auto *cell = new QWidget(blockWidget);
                    auto *line = new QHBoxLayout(cell);
                    line->setContentsMargins(0, 0, 0, 0);
                    line->setSpacing(6);
                    line->addWidget(mark);
                    line->addWidget(textInput(cell, QStringLiteral("alrgOthersText"), true));
                    mark = cell;
                }
                current->addWidget(mark);
            }
            columns->addStretch(1);
            column->addWidget(blockWidget);
            break;
        }
        // Check entries outside the two blocks get no row of their own.
        case Kind::Check: break;
        }
    }
    column->addSpacing(16);
    column->addWidget(signatureRow(form));
    // The final stretch keeps the rows at the top when the form is taller than its content.
    column->addStretch(1);
    return form;
}

QWidget *MedicalHistory::yesNoRow(QWidget *parent, const Entry &entry, int indent) {
    // The question takes all the spare width, which pushes the Yes and No marks to the right edge.
    const auto [row, line, question] = entryRow(parent, entry, indent, 12, QStringLiteral("question_"));
    line->addWidget(question, 1);
    const QString column = entry.column;
    // The guarded pointer turns a tap into a no-op once the state is gone.
    QPointer<MedicalHistoryState> state(_state);
    // A tap on the mark of the choice already made does nothing; on its text it
    // makes the same choice again.
    auto *yes = new ChoiceMark(row, QStringLiteral("Yes"), ChoiceMark::Kind::Choice, false, false,
                               [state, column](bool onMark) {
                                   // The answer is read at the moment of the tap, not when the row
                                   // is built.
                                   if (state && !(onMark && state->answer(column) == Answer::Yes))
                                       state->chooseYes(column);
                               });
    yes->setObjectName(QStringLiteral("yes_") + column);
    auto *no =
        new ChoiceMark(row, QStringLiteral("No"), ChoiceMark::Kind::Choice, false, false, [state, column](bool onMark) {
            if (state && !(onMark && state->answer(column) == Answer::No))
                state->chooseNo(column);
        });
    no->setObjectName(QStringLiteral("no_") + column);
    // Read out with their question: "1. Are you in good health? Yes".
    yes->setAccessibleName(entry.label + QStringLiteral(" Yes"));
    no->setAccessibleName(entry.label + QStringLiteral(" No"));
    line->addWidget(yes);
    line->addWidget(no);
    // Kept by column for refreshForm, which sets both marks from one answer.
    _questions.insert(column, {yes, no});
    return row;
}

QWidget *MedicalHistory::textRow(QWidget *parent, const Entry &entry, int indent) {
    const auto [row, line, label] = entryRow(parent, entry, indent, 8, QStringLiteral("label_"));
    QLineEdit *input = textInput(row, entry.column, entry.shortInput);
    // A short field stays 150 wide right after its label, with the spare room going to the
    // stretch. A long one takes all the room its label leaves.
    if (entry.shortInput) {
        line->addWidget(label);
        line->addWidget(input);
        line->addStretch(1);
    } else {
        // The label cannot grow past its text's width, so the spare width goes to the field.
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        line->addWidget(label);
        line->addWidget(input, 1);
    }
    return row;
}

QWidget *MedicalHistory::checkMark(QWidget *parent, const Entry &entry) {
    const QString column = entry.column;
    QPointer<MedicalHistoryState> state(_state);
    // A check toggles the same way whether its mark or its text was tapped.
    auto *mark = new ChoiceMark(parent, entry.label, ChoiceMark::Kind::Check, false, false, [state, column](bool) {
        if (state)
            state->tapCheck(column);
    });
    mark->setObjectName(QStringLiteral("check_") + column);
    mark->setAccessibleName(entry.label);
    _checks.insert(column, mark);
    return mark;
}

// The text field of `column`, its edits kept by the state; a short one is 150
// wide with its text centred.
QLineEdit *MedicalHistory::textInput(QWidget *parent, const QString &column, bool isShort) {
    auto *input = new QLineEdit(parent);
    input->setObjectName(QStringLiteral("text_") + column);
    if (isShort) {
        input->setFixedWidth(150);
        input->setAlignment(Qt::AlignCenter);
    }
    QPointer<MedicalHistoryState> kept(_state);
    // Only textEdited is sent to the state. It fires on typing, not on setText, so refreshForm
    // filling a field never sends the text back. With the input as context, the connection ends
    // when the input is destroyed.
    connect(input, &QLineEdit::textEdited, input, [kept, column](const QString &t) {
        if (kept)
            kept->setText(column, t);
    });
    _texts.insert(column, input);
    return input;
}

// The stretch pushes the signature cell and its button to the right. The stored picture and the
// pad share the cell, and refreshForm shows one of them at a time.
QWidget *MedicalHistory::signatureRow(QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("signatureRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addStretch(1);
    auto *cell = new QWidget(row);
    cell->setObjectName(QStringLiteral("signatureCell"));
    cell->setFixedWidth(250);
    auto *stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    _storedPicture = new QLabel(cell);
    _storedPicture->setObjectName(QStringLiteral("storedSignature"));
    _storedPicture->setFixedSize(250, 100);
    _storedPicture->setAlignment(Qt::AlignCenter);
    stack->addWidget(_storedPicture);
    _pad = new SignaturePad(cell, QSize(250, 100));
    _pad->setObjectName(QStringLiteral("signaturePad"));
    _pad->setAccessibleName(QStringLiteral("Signature"));
    _pad->setFixedSize(250, 100);
    stack->addWidget(_pad);
    stack->addWidget(divider(cell, AppColors::mainColor(), 1));
    auto *caption = new ElidedFormLabel(QStringLiteral("Signature"), cell, 16, AppColors::mainColor());
    caption->setObjectName(QStringLiteral("signatureCaption"));
    caption->setAlignment(Qt::AlignCenter);
    stack->addWidget(caption);
    line->addWidget(cell);

    auto *clear = new QPushButton(row);
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setFixedWidth(40);
    clear->setIcon(icons::icon(icons::Figure::Close, AppColors::mainColor(), 20));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; border-radius: 4px;"
                                        " padding: 8px 0; border-bottom: 2px solid #c8c8c8; }"
                                        "QPushButton:pressed { background: #eeeeee; }"));
    // Clearing goes to the pad alone; the state sees the result only through its isEmpty and toPng
    // callbacks.
    connect(clear, &QPushButton::clicked, _pad, &SignaturePad::clear);
    // Held to the top, so the button stands beside the pad and not beside its caption.
    line->addWidget(clear, 0, Qt::AlignTop);
    _clear = clear;
    // A blank of the clear button's width, so that a stored signature stands
    // where the pad stood: the row's spacing applies to it as to the button.
    _clearPlace = new QWidget(row);
    _clearPlace->setObjectName(QStringLiteral("clearButtonPlace"));
    _clearPlace->setFixedWidth(40);
    line->addWidget(_clearPlace);
    return row;
}

// Saving and sending are left to the state, and the screen learns their outcome through its
// changed and message signals.
void MedicalHistory::onSave() { _state->save(); }

void MedicalHistory::onSend() { _state->send(); }

// The navigator decides what showing the previous screen means.
void MedicalHistory::goBack() { Navigator::leave(this); }

} // namespace velmora
