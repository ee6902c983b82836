/*
 * Builds the new-patient form and mirrors a NewPatientState. The form has text fields, gender and,
 * for dental, patient-type radio rows, a birthdate with a picker, and a branch drop-down with a
 * spinner and a retry button. It sits in a scroll area above a fixed SUBMIT button, with a spinner
 * page stacked behind it. Input goes straight into state members as the user types or chooses. The
 * state's `changed` signal brings everything back through showState, which sets _syncing so the
 * widgets' own signals do not write values back. Loading branches and submitting run as the
 * state's tasks; their outcomes arrive as signals that show a message bar, a success dialog
 * leading to the patient list, or a register-again confirmation. markFaults outlines the entries
 * the state names as faulty.
 */
#include "app/pages/new_patient.h"

#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/date_picker.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/word_capitals.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace velmora {

namespace {

// A form caption in 15-pt Montserrat.
QLabel *formLabel(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setFont(fonts::montserrat(15));
    return l;
}

// Maps the icon kind of a field to a grey figure drawn at the screen's pixel ratio. Any kind other
// than "person", "mobile" or "phone", such as "mail", gets the envelope.
QPixmap glyph(const QString &kind, qreal dpr) {
    using icons::Figure;
    const Figure figure = kind == QLatin1String("person")   ? Figure::FieldPerson
                          : kind == QLatin1String("mobile") ? Figure::Mobile
                          : kind == QLatin1String("phone")  ? Figure::Phone
                                                            : Figure::Envelope;
    return icons::pixmap(figure, QColor(0x61, 0x61, 0x61), 0, dpr);
}

} // namespace

// The English locale keeps month names independent of the system language. Example: 5 March 2024
// gives "Mar / 5 / 2024". The year is padded to four digits, so year 987 reads "0987".
QString NewPatient::birthdateText(const QDate &date) {
    return QLocale(QLocale::English).toString(date, QStringLiteral("MMM")) + QStringLiteral(" / ") +
           QString::number(date.day()) + QStringLiteral(" / ") + QString::number(date.year()).rightJustified(4, u'0');
}

// The public constructor passes `start` as true, so the branches are requested as soon as the form
// is built.
NewPatient::NewPatient(QWidget *parent) : NewPatient(parent, true) {}

NewPatient::NewPatient(QWidget *parent, bool start) : QWidget(parent) {
    page_parts::setUpWhitePage(this, QStringLiteral("newPatient"));

    _state = new NewPatientState(this, false);

    // The form page is added at index 0 and the busy page at index 1. showState switches between
    // them by these indices.
    _stack = new QStackedLayout(this);
    auto *formPage = new QWidget(this);
    auto *formColumn = new QVBoxLayout(formPage);
    formColumn->setContentsMargins(0, 0, 0, 12);
    auto *scroll = new QScrollArea(formPage);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own, where nothing would show the focus: the keyboard
    // goes to the controls inside, and the area scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("form"));
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(24, 20, 24, 20);
    fields->setSpacing(12);
    scroll->setWidget(form);
    formColumn->addWidget(scroll, 1);

    const QString orange = AppColors::mainColorFix().name();
    const qreal dpr = devicePixelRatioF();
    // Makes one text field wired to a state member through a pointer to member, so one lambda
    // serves every field. It registers the edit in _faultMarks under its object name minus
    // "Field"; for example "nameField" becomes "name".
    auto field = [&](const QString &objectName, const QString &label, QString NewPatientState::*member, bool capitals,
                     const QString &icon = {}) {
        auto *edit = new QLineEdit(form);
        edit->setObjectName(objectName);
        edit->setPlaceholderText(label);
        edit->setToolTip(label);
        edit->setFont(fonts::montserrat(15));
        edit->setMinimumHeight(40);
        if (capitals)
            edit->setValidator(new WordCapitals(edit));
        // The room a leading icon takes (the line edit's own small icon, its
        // 6 px frame and a quarter icon of gap), so that every text of the
        // form starts at the same place.
        const int side = edit->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, edit);
        // Example: with a 16 px small icon, textStart is 16 + 6 + 4 = 26. Fields without an icon
        // get that as their left text margin. Fields with one get 0, because the icon action takes
        // the room itself.
        const int textStart = side + 6 + side / 4;
        if (!icon.isEmpty())
            edit->addAction(QIcon(glyph(icon, dpr)), QLineEdit::LeadingPosition);
        // The text sits a little low, under the small caption that names the
        // field once the placeholder has gone.
        edit->setTextMargins(icon.isEmpty() ? textStart : 0, 9, 0, 0);
        auto *caption = new QLabel(label, edit);
        caption->setObjectName(objectName + QStringLiteral("Caption"));
        caption->setFont(fonts::montserrat(10));
        caption->setStyleSheet(QStringLiteral("color: #757575; background: transparent;"));
        caption->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        caption->adjustSize();
        // The caption sits at textStart + 4 px from the left and 2 px from the top, inside the 9
        // px top margin set above.
        caption->move(textStart + 4, 2);
        caption->setVisible(!edit->text().isEmpty());
        connect(edit, &QLineEdit::textChanged, caption,
                [caption](const QString &text) { caption->setVisible(!text.isEmpty()); });
        // textChanged is used rather than textEdited, so text set any other way reaches the state
        // too.
        connect(edit, &QLineEdit::textChanged, this, [this, member](const QString &text) { _state->*member = text; });
        fields->addWidget(edit);
        QString key = objectName;
        // Relies on every object name passed in ending in "Field", as all the calls below do.
        key.chop(5); // "Field"
        _faultMarks.insert(key, edit);
        return edit;
    };
    // Builds a captioned pair of radio buttons. The caption is the fault mark under `prefix`, and
    // the buttons are named prefix plus label, e.g. "genderMale". The button group makes the pair
    // exclusive.
    auto choiceRow = [&](const QString &label, const QString &first, const QString &second, QRadioButton **a,
                         QRadioButton **b, const QString &prefix) {
        auto *row = new QHBoxLayout;
        QLabel *caption = formLabel(label, form);
        row->addWidget(caption);
        _faultMarks.insert(prefix, caption);
        *a = new QRadioButton(first, form);
        *b = new QRadioButton(second, form);
        for (QRadioButton *r : {*a, *b}) {
            r->setFont(fonts::montserrat(15));
            r->setStyleSheet(QStringLiteral("QRadioButton::indicator:checked { background: %1; border: 2px solid %1;"
                                            " border-radius: 7px; width: 10px; height: 10px; }")
                                 .arg(orange));
            row->addWidget(r);
        }
        (*a)->setObjectName(prefix + first);
        (*b)->setObjectName(prefix + second);
        auto *group = new QButtonGroup(form);
        group->addButton(*a);
        group->addButton(*b);
        row->addStretch(1);
        fields->addLayout(row);
    };

    field(QStringLiteral("nameField"), QStringLiteral("Name"), &NewPatientState::name, true, QStringLiteral("person"));
    field(QStringLiteral("nicknameField"), QStringLiteral("Nickname"), &NewPatientState::nickname, true);
    choiceRow(QStringLiteral("Gender:"), QStringLiteral("Male"), QStringLiteral("Female"), &_male, &_female,
              QStringLiteral("gender"));
    // toggled fires both when a button turns on and when it turns off. Only turning on writes, and
    // never while showState is syncing.
    connect(_male, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !_syncing)
            _state->gender = QStringLiteral("Male");
    });
    connect(_female, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !_syncing)
            _state->gender = QStringLiteral("Female");
    });

    auto *dateRow = new QHBoxLayout;
    QLabel *birthdateCaption = formLabel(QStringLiteral("Birthdate:"), form);
    _faultMarks.insert(QStringLiteral("birthdate"), birthdateCaption);
    dateRow->addWidget(birthdateCaption);
    _birthdateLabel = formLabel(QString(), form);
    _birthdateLabel->setObjectName(QStringLiteral("birthdateText"));
    // As wide as the widest date, so "Select" stays put when the date changes.
    int widest = 0;
    // The widest of the twelve month names is measured on day 28 of 2000, a day every month has.
    // The 8 px added is spare room.
    for (int month = 1; month <= 12; ++month)
        widest =
            std::max(widest, _birthdateLabel->fontMetrics().horizontalAdvance(birthdateText(QDate(2000, month, 28))));
    _birthdateLabel->setMinimumWidth(widest + 8);
    dateRow->addWidget(_birthdateLabel);
    auto *select = new QPushButton(QStringLiteral("Select"), form);
    select->setObjectName(QStringLiteral("selectBirthdate"));
    select->setFont(fonts::montserrat(14));
    select->setCursor(Qt::PointingHandCursor);
    dateRow->addWidget(select);
    dateRow->addStretch(1);
    fields->addLayout(dateRow);
    connect(select, &QPushButton::clicked, this, &NewPatient::pickBirthdate);
    pressOnEnter(select);

    auto *ageField = field(QStringLiteral("ageField"), QStringLiteral("Age"), &NewPatientState::age, false);
    ageField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field(QStringLiteral("nationalityField"), QStringLiteral("Nationality"), &NewPatientState::nationality, true);
    field(QStringLiteral("addressField"), QStringLiteral("Home Address"), &NewPatientState::address, true);
    field(QStringLiteral("mobileField"), QStringLiteral("Mobile Number"), &NewPatientState::mobile, false,
          QStringLiteral("mobile"))
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(QStringLiteral("telephoneField"), QStringLiteral("Telephone Number"), &NewPatientState::telephone, true,
          QStringLiteral("phone"));
    field(QStringLiteral("emailField"), QStringLiteral("E-mail Address"), &NewPatientState::email, false,
          QStringLiteral("mail"))
        ->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    // The patient-type row exists only for a dental state. _ortho and _nonOrtho are created only
    // there.
    if (_state->dental()) {
        choiceRow(QStringLiteral("Type:"), QStringLiteral("Ortho"), QStringLiteral("Non-ortho"), &_ortho, &_nonOrtho,
                  QStringLiteral("type"));
        connect(_ortho, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !_syncing)
                _state->patientType = QStringLiteral("O");
        });
        connect(_nonOrtho, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !_syncing)
                _state->patientType = QStringLiteral("N-O");
        });
    }

    auto *branchRow = new QHBoxLayout;
    QLabel *branchCaption = formLabel(QStringLiteral("Branch: "), form);
    _faultMarks.insert(QStringLiteral("branch"), branchCaption);
    branchRow->addWidget(branchCaption);
    _branches = new QComboBox(form);
    _branches->setObjectName(QStringLiteral("branchDropdown"));
    _branches->setAccessibleName(QStringLiteral("Branch")); // read by its caption, also while empty
    _branches->setFont(fonts::poppins(14));
    _branches->setMinimumWidth(180);
    _branchSpinner = new Spinner(form, AppColors::mainColor());
    _branchSpinner->setFixedSize(24, 24);
    _branchRetry = tryAgainButton(form, QStringLiteral("branchRetry"));
    _branchRetry->setToolTip(QStringLiteral("The branches could not be read"));
    // Retrying asks the state to read the branches again, reporting any text in a message bar like
    // the first load.
    connect(_branchRetry, &QPushButton::clicked, this, [this] {
        runDetached(_state->getBranches(), logs::patients(), this,
                    [this](const QString &text) { showMessageBar(this, text); });
    });
    branchRow->addWidget(_branches);
    branchRow->addWidget(_branchSpinner);
    branchRow->addWidget(_branchRetry);
    branchRow->addStretch(1);
    fields->addLayout(branchRow);
    fields->addStretch(1);
    // activated fires only on the user's choice, so filling the list in showState does not
    // overwrite the chosen branch. A negative index is ignored.
    connect(_branches, &QComboBox::activated, this, [this](int index) {
        if (!_syncing && index >= 0)
            _state->selectedBranch = _branches->itemText(index);
    });

    _submit = new QPushButton(QStringLiteral("SUBMIT"), formPage);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setFont(fonts::montserrat(16, QFont::DemiBold));
    _submit->setMinimumHeight(48);
    _submit->setCursor(Qt::PointingHandCursor);
    pressOnEnter(_submit);
    _submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }").arg(orange));
    auto *submitRow = new QHBoxLayout;
    submitRow->setContentsMargins(24, 0, 24, 0);
    submitRow->addWidget(_submit);
    formColumn->addLayout(submitRow);
    connect(_submit, &QPushButton::clicked, this, [this] {
        runDetached(_state->internetSubmit(), logs::patients(), this,
                    [this](const QString &text) { showMessageBar(this, text); });
    });

    auto *busy = new QWidget(this);
    auto *busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new Spinner(busy, AppColors::mainColor()), 0, Qt::AlignCenter);
    _stack->addWidget(formPage);
    _stack->addWidget(busy);

    connect(_state, &NewPatientState::changed, this, &NewPatient::showState);
    connect(_state, &NewPatientState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    connect(_state, &NewPatientState::created, this, &NewPatient::showAlertDialogSuccess);
    connect(_state, &NewPatientState::repeatAsked, this, &NewPatient::showAlertDialogRepeat);
    // The bar that tells the outcome rests above SUBMIT, which stays in place.
    keepFreeOfMessageBar(_submit);

    showState();
    // The branches are loaded only when `start` is set. The form itself is complete either way.
    if (start)
        runDetached(_state->getBranches(), logs::patients(), this,
                    [this](const QString &text) { showMessageBar(this, text); });
}

void NewPatient::showState() {
    // While _syncing is set, the radio and drop-down handlers leave the state alone.
    _syncing = true;
    _birthdateLabel->setText(birthdateText(_state->birthdate));
    page_parts::showChoices(_branches, _state->branchOptions(), _state->selectedBranch);
    // The spinner stands in for the choices until they are read.
    _branches->setVisible(_state->branchesRead() && !_state->branchesFailed());
    _branchSpinner->setVisible(!_state->branchesRead());
    _branchRetry->setVisible(_state->branchesFailed());
    _syncing = false;
    // Switched after _syncing is cleared. Index 1 is the spinner page and index 0 the form.
    _stack->setCurrentIndex(_state->isLoading() ? 1 : 0);
    markFaults();
}

void NewPatient::pickBirthdate() {
    // The fields give up the keyboard: it stands on "Select", and comes back
    // there when the picker closes.
    if (auto *select = findChild<QPushButton *>(QStringLiteral("selectBirthdate")))
        select->setFocus(Qt::OtherFocusReason);
    // Checked after the picker returns, because the page may have been deleted while it was open.
    // Only a picked date on a live page reaches the state.
    QPointer<NewPatient> self(this);
    // Dates are limited to 1 January 1900 through 1 January 2100.
    const std::optional<QDate> picked = DatePicker::pick(this, _state->birthdate, QDate(1900, 1, 1), QDate(2100, 1, 1),
                                                         QStringLiteral("birthdatePicker"));
    if (picked && self) {
        _state->birthdate = *picked;
        showState();
    }
}

void NewPatient::showAlertDialogSuccess() {
    DarkDialog::Options options;
    options.upperCaseTitle = false;
    options.closeOnOutsideClick = true;
    auto *dialog = new DarkDialog(this, QStringLiteral("Success"), options);
    dialog->setObjectName(QStringLiteral("successDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("New patient created!"));
    // OK closes the dialog, then asks the navigator for the patient list. Without a navigator the
    // dialog only closes.
    QPushButton *ok = dialog->addAction(QStringLiteral("OK"), [dialog] {
        dialog->accept();
        // The patient list, as the main screen's page beside the side menu.
        if (Navigator *nav = Navigator::instance())
            nav->showPatientList();
    });
    ok->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColorFix().name()));
    dialog->setDefaultAction(ok);
    dialog->open();
}

void NewPatient::showAlertDialogRepeat() {
    // Guards the state in the same way: the confirm callback runs submitAgain only if the state
    // still exists.
    QPointer<NewPatientState> state(_state);
    DarkDialog *dialog = kit::confirmDialog(
        this, QStringLiteral("repeatDialog"), QStringLiteral("REGISTER AGAIN?"),
        QStringLiteral("This patient has just been registered. Register the same patient a second time?"),
        DarkDialog::Options{}, [this, state] {
            if (state)
                runDetached(state->submitAgain(), logs::patients(), this,
                            [this](const QString &text) { showMessageBar(this, text); });
        });
    dialog->open();
}

void NewPatient::markFaults() {
    // The entries that keep the form from being sent, or the one text the
    // database found too long for its column.
    QStringList faulty;
    // An Invalid outcome marks every field the state lists. Otherwise only a too-long field is
    // marked, and with neither the list is empty, clearing all marks.
    if (_state->lastOutcome() == NewPatientState::Outcome::Invalid)
        faulty = _state->faultyFields();
    else if (!_state->tooLongField().isEmpty())
        faulty << _state->tooLongField();
    for (auto it = _faultMarks.cbegin(); it != _faultMarks.cend(); ++it) {
        QWidget *w = it.value();
        const bool fault = faulty.contains(it.key());
        // Widgets whose mark is unchanged are skipped, so style sheets change only when a fault
        // comes or goes.
        if (w->property("fault").toBool() == fault)
            continue;
        w->setProperty("fault", fault);
        // Line edits get a coloured border, and captions get coloured text, both in the expenses
        // colour. An empty style sheet removes the mark.
        if (qobject_cast<QLineEdit *>(w))
            w->setStyleSheet(fault ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 3px;"
                                                    " padding: 1px; }")
                                         .arg(AppColors::expensesColor().name())
                                   : QString());
        else
            w->setStyleSheet(fault ? QStringLiteral("color: %1;").arg(AppColors::expensesColor().name()) : QString());
    }
}

void NewPatient::mousePressEvent(QMouseEvent *event) {
    // A click on the page's empty space takes the keyboard from the fields before the normal
    // handling.
    page_parts::takeFocus(this);
    QWidget::mousePressEvent(event);
}

} // namespace velmora
