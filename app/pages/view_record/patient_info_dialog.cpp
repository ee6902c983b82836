/*
 * Builds three dark dialogs opened over a patient record. Patient Info shows the patient's
 * details, lets five contact fields be edited and submitted, and in the dental department lets the
 * patient type be changed. Patient Branch lists the patient's branches and the ones that can be
 * added, each row with a remove or add button. Copy Patient asks before copying the patient to the
 * other department. Patient Info opens the other two, closing itself first and passing on its
 * record widget and context. Every request runs as a coroutine guarded by a QPointer, because the
 * dialog may close while the request is awaited.
 */
#include "app/pages/view_record/record_dialog_parts.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/action_list.h"
#include "app/utils/ui/keyboard_inside.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/notice.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/word_capitals.h"
#include "engine/texts/messages.h"
#include "engine/utils/ui/fonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

namespace velmora {

namespace {

using namespace record_dialog_parts;

// An absent SQL value reads as the text "null"; for example, a patient with no nickname shows
// "Nickname:  null".
QString shown(const SqlText &value) { return value.value_or(QStringLiteral("null")); }

// autoDefault is off, so pressing Enter in a field does not click the button; the border and the
// text take the given color.
QPushButton *smallButton(QWidget *parent, const QString &text, const QString &objectName, const QString &color) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                    " border-radius: 4px; padding: 3px 10px; font-family: Montserrat; }")
                         .arg(color));
    return b;
}

// ---------------------------------------------------------------------------
// "Patient Info"

class PatientInfoDialog : public DarkDialog {
public:
    // The record is held in a QPointer, so the handlers below can tell whether it still exists
    // after this dialog closes.
    PatientInfoDialog(QWidget *record, RecordContext context, PatientInfoValues values)
        : DarkDialog(record, QStringLiteral("Patient Info"), Options{false, false, false}), _record(record),
          _context(std::move(context)), _values(std::move(values)) {
        setObjectName(QStringLiteral("patientInfoDialog"));
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        // No stop of its own for Tab, where nothing shows the focus: the keyboard
        // goes to the controls inside, and the area scrolls to the one it reaches.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        scroll->setWidget(content);
        body()->addWidget(scroll);
        const bool dental = _context.department == Department::Dental;

        // Puts the label and the value in one word-wrapped label, with an optional widget at the
        // right. It returns the label so that the type line can be rewritten later.
        auto line = [&](const QString &label, const QString &value, QWidget *extra = nullptr) {
            auto *row = new QHBoxLayout;
            auto *l = new QLabel(label + value, content);
            l->setWordWrap(true);
            l->setFont(fonts::montserrat(15));
            row->addWidget(l, 1);
            if (extra)
                row->addWidget(extra);
            column->addLayout(row);
            return l;
        };
        line(QStringLiteral("Name:  "), shown(_values.patient.name));
        line(QStringLiteral("Nickname:  "), shown(_values.patient.nickname));
        if (dental) {
            auto *change = smallButton(content, QStringLiteral("Change"), QStringLiteral("changeType"), "white");
            connect(change, &QPushButton::clicked, this, [this] { changeType(); });
            _typeLine = line(QStringLiteral("Type:  "), _values.type, change);
            _typeLine->setObjectName(QStringLiteral("typeLine"));
        }
        QPushButton *edit = nullptr;
        // The branch Edit button exists only for the Admin, BranchHead and Supervisor roles.
        if (_context.role == Role::Admin || _context.role == Role::BranchHead || _context.role == Role::Supervisor) {
            edit = smallButton(content, QStringLiteral("Edit"), QStringLiteral("editBranches"), "white");
            connect(edit, &QPushButton::clicked, this, [this] {
                // The record, the context and the name are copied into locals before close(), so
                // the next dialog is opened without reading this one's members after it has
                // closed.
                QWidget *r = _record;
                const RecordContext c = _context;
                const QString name = shown(_values.patient.name);
                close();
                if (r)
                    showPatientBranchesDialog(r, c, name);
            });
        }
        line(QStringLiteral("Branch:  "), shown(_values.patient.branchText), edit);
        line(QStringLiteral("Sex:  "), shown(_values.patient.sex));
        line(QStringLiteral("Birthdate:  "), _values.birthdate);
        line(QStringLiteral("Age:  "), _values.ageText);
        // An absent occupation gets no line at all; the test is made on the shown text, so a
        // stored "null" is left out too.
        if (shown(_values.patient.occupation) != QLatin1String("null"))
            line(QStringLiteral("Occupation:  "), shown(_values.patient.occupation));
        line(QStringLiteral("Address:  "), shown(_values.patient.address));
        line(QStringLiteral("Nationality:  "), shown(_values.patient.nationality));
        line(QStringLiteral("Tel. #:  "), shown(_values.patient.telephone));

        // Builds an editable field from a stored value, with an absent value giving an empty
        // field. With beside set, the caption sits to the left of the field; otherwise it sits
        // above it.
        auto field = [&](const QString &label, const SqlText &value, const QString &name, bool beside) {
            auto *edit = new QLineEdit(value.value_or(QString()), content);
            edit->setObjectName(name);
            edit->setAccessibleName(QString(label).remove(u':').trimmed()); // its caption, read without the colon
            // Nothing is cut: a text too long for its column is refused in words at Submit.
            edit->setMaxLength(std::numeric_limits<int>::max());
            edit->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: none;"
                                               " border-bottom: 1px solid #9e9e9e; font-family: Montserrat;"
                                               " font-size: 15px; padding: 3px; }"
                                               // The thicker line takes a pixel of the padding: nothing moves.
                                               "QLineEdit:focus { border-bottom: 2px solid white;"
                                               " padding-bottom: 2px; }"));
            auto *l = new QLabel(label, content);
            l->setFont(fonts::montserrat(15));
            if (beside) {
                auto *row = new QHBoxLayout;
                row->addWidget(l);
                row->addWidget(edit, 1);
                column->addLayout(row);
            } else {
                column->addWidget(l);
                column->addWidget(edit);
            }
            return edit;
        };
        _mobile = field(QStringLiteral("Mobile #:  "), _values.patient.mobile, QStringLiteral("mobileField"), true);
        // The hints tell an on-screen keyboard which layout to offer.
        _mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        _email = field(QStringLiteral("E-mail:  "), _values.patient.email, QStringLiteral("emailField"), true);
        _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        _complaint =
            field(QStringLiteral("Complaint: "), _values.patient.complaint, QStringLiteral("complaintField"), false);
        _remarks = field(QStringLiteral("Remarks: "), _values.patient.remarks, QStringLiteral("remarksField"), false);
        _package = field(QStringLiteral("Package: "), _values.patient.package, QStringLiteral("packageField"), false);
        for (QLineEdit *words : {_complaint, _remarks, _package})
            words->setValidator(new WordCapitals(words)); // each word capitalised as it is typed

        // Copying is offered to admins only, and the button names the department the patient would
        // be copied to.
        if (_context.isAdmin) {
            const QString copyText =
                dental ? QStringLiteral("Copy to Optical   ") : QStringLiteral("Copy to Dental   ");
            QPushButton *copyButton = addAction(copyText, [this] {
                QWidget *r = _record;
                const RecordContext c = _context;
                // The copy carries the age from the shown values as well as the stored record.
                PatientRecord copy = _values.patient;
                copy.age = _values.age;
                close();
                if (r)
                    showCopyPatientDialog(r, c, copy);
            });
            copyButton->setAccessibleName(copyText.trimmed()); // read without the blanks that space it
        }
        addAction(QStringLiteral("Close"));
        _submit = addAction(QStringLiteral("Submit"), [this] { submit(); });
        _spinner = busySpinner(); // beside the actions: the dialog keeps its size
        resize(520, 640);
    }

private:
    // Submit is disabled while a request runs, so a second save cannot start before the first
    // returns.
    void setBusy(bool busy) {
        _spinner->setVisible(busy);
        _submit->setEnabled(!busy);
    }

    // The endings of a save that did not go through, true when the dialog
    // stays (or went meanwhile). A save that lost a race shows what is stored
    // now (`showStored` loads and shows it, false when it could not) and the
    // record reloads before the reason is shown; a refusal shows its reason.
    QCoro::Task<bool> endWithoutSave(record_actions::Outcome out, std::function<QCoro::Task<bool>()> showStored) {
        QPointer<PatientInfoDialog> self(this);
        // For a lost race: load and show the stored values. If the dialog is gone, stop. If
        // nothing could be loaded, show the generic error. Otherwise reload the record and then
        // show the reason. For example, stale with showStored giving false ends with the generic
        // error and returns true, so the caller keeps the dialog.
        if (out.stale) {
            const bool shown = co_await showStored();
            if (!self)
                co_return true;
            if (!shown) {
                co_await showNotice(this, messages::genericError());
                co_return true;
            }
            if (_context.reload)
                _context.reload();
            co_await showNotice(this, out.message);
            co_return true;
        }
        if (!out.ok) {
            co_await showNotice(this, out.message);
            co_return true;
        }
        // Only an outcome that is neither stale nor refused returns false, and the caller then
        // closes the dialog.
        co_return false;
    }

    QCoro::Task<void> submit() {
        QPointer<PatientInfoDialog> self(this);
        // The typed texts are read before anything is awaited, so edits made during the save do
        // not change what is sent.
        const record_actions::PatientContact typed{_mobile->text(), _email->text(), _complaint->text(),
                                                   _remarks->text(), _package->text()};
        setBusy(true);
        // The context is copied because it is still used after close(), and the reload lambda
        // needs it too.
        const RecordContext context = _context;
        const record_actions::Outcome out = co_await record_actions::savePatientInfo(
            context.department, context.patientID, record_actions::PatientContact::of(_values.patient), typed);
        if (!self)
            co_return;
        setBusy(false);
        // The field whose text was too long for its column is marked until edited.
        const QList<std::pair<QLatin1StringView, QLineEdit *>> columns{
            {QLatin1StringView("mobilenumber"), _mobile},
            {QLatin1StringView("emailaddress"), _email},
            {QLatin1StringView("chiefcomplaint"), _complaint},
            {QLatin1StringView("remarks"), _remarks},
            {QLatin1StringView("package"), _package}};
        // Only the field whose column name equals tooLongColumn, ignoring case, is marked, and
        // every other field is unmarked. For example, "EmailAddress" marks only the e-mail field.
        for (const auto &[column, field] : columns)
            kit::markField(field, out.tooLongColumn.compare(column, Qt::CaseInsensitive) == 0);
        // An unchanged submit closes with a message bar and neither saves nor reloads.
        if (out.message == record_actions::msg::noChanges) {
            QWidget *r = _record;
            close();
            messageBar(r, out.message);
            co_return;
        }
        // Lost a race with another copy of the program: show what is stored
        // now, so that the next Submit starts from it.
        const bool stays = co_await endWithoutSave(out, [this, context]() -> QCoro::Task<bool> {
            QPointer<PatientInfoDialog> alive(this);
            std::optional<record_actions::PatientContact> now;
            try {
                now = co_await record_actions::loadPatientContact(context.department, context.patientID);
            } catch (...) {
            }
            if (!alive || !now)
                co_return false;
            // The stored values replace both _values and the field texts, so the next Submit
            // compares against what is stored now.
            now->writeTo(_values.patient);
            _mobile->setText(now->mobile.value_or(QString()));
            _email->setText(now->email.value_or(QString()));
            _complaint->setText(now->complaint.value_or(QString()));
            _remarks->setText(now->remarks.value_or(QString()));
            _package->setText(now->package.value_or(QString()));
            co_return true;
        });
        if (stays)
            co_return;
        // A successful save closes the dialog, shows the message on the record and reloads it.
        QWidget *r = _record;
        close();
        messageBar(r, out.message, true);
        if (context.reload)
            context.reload();
    }

    QCoro::Task<void> changeType() {
        QPointer<PatientInfoDialog> self(this);
        setBusy(true);
        const RecordContext context = _context;
        // The current type is sent, and the server's outcome decides the rest through
        // endWithoutSave.
        const record_actions::Outcome out = co_await record_actions::changePatientType(context.patientID, _values.type);
        if (!self)
            co_return;
        setBusy(false);
        const bool stays = co_await endWithoutSave(out, [this, context]() -> QCoro::Task<bool> {
            QPointer<PatientInfoDialog> alive(this);
            std::optional<QString> now;
            try {
                now = co_await record_actions::loadPatientType(context.patientID);
            } catch (...) {
            }
            if (!alive || !now)
                co_return false;
            _values.type = *now;
            if (_typeLine)
                _typeLine->setText(QStringLiteral("Type:  ") + *now);
            co_return true;
        });
        if (stays)
            co_return;
        // If the record is still the top screen, it is replaced by a new ViewRecord and the
        // message shows on the navigator; if not, the message shows on the record, provided it
        // still exists.
        QPointer<QWidget> r = _record;
        close();
        Navigator *nav = Navigator::instance();
        if (r && nav && nav->top() == r) {
            nav->replace(new ViewRecord);
            messageBar(nav, out.message);
        } else if (r) {
            messageBar(r, out.message);
        }
    }

    QPointer<QWidget> _record;
    RecordContext _context;
    PatientInfoValues _values;
    QLineEdit *_mobile = nullptr;
    QLineEdit *_email = nullptr;
    QLineEdit *_complaint = nullptr;
    QLineEdit *_remarks = nullptr;
    QLineEdit *_package = nullptr;
    Spinner *_spinner = nullptr;
    QPushButton *_submit = nullptr;
    QLabel *_typeLine = nullptr;
};

// ---------------------------------------------------------------------------
// "Patient Branch"

class PatientBranchesDialog : public DarkDialog {
public:
    PatientBranchesDialog(QWidget *record, RecordContext context, QString pxName)
        : DarkDialog(record, QStringLiteral("Patient Branch"), Options{false, false, false}),
          _context(std::move(context)), _pxName(std::move(pxName)) {
        setObjectName(QStringLiteral("patientBranchesDialog"));
        // The stack gives loading, failed and content faces, and refresh chooses among them.
        _stack = new ScreenStack(this);
        _stack->failedText()->setFont(fonts::montserrat(15));
        _stack->setContent(buildLists());
        // The dialog is as large as the face it shows, never as the largest.
        connect(_stack, &QStackedWidget::currentChanged, this, [this] { fitToFace(); });
        fitToFace();
        body()->addWidget(_stack);
        addAction(QStringLiteral("Close"));
        load();
    }

private:
    // A list of branches, each row with its add or remove button.
    ActionList *branchList(QWidget *parent, const QString &objectName, bool remove) {
        ActionListLook look{.icon = icons::icon(icons::Figure::House, Qt::white),
                            .iconSize = 22,
                            .buttonIconSize = 16,
                            .buttonWidth = 38,
                            .rowHeight = 34,
                            .titleFont = fonts::montserrat(15),
                            .titleColor = Qt::white,
                            .dividerColor = QColor(0x55, 0x55, 0x55),
                            .background = QColor(0x21, 0x21, 0x21),
                            .sideMargin = 0};
        auto *list = new ActionList(parent, objectName, look);
        // A button in the patient's list removes its branch, and a button in the available list
        // adds it.
        list->onButton = [this, remove](const QString &name, const QString &) { change(name, remove); };
        return list;
    }

    QWidget *buildLists() {
        auto *content = new QWidget(_stack);
        auto *column = new QVBoxLayout(content);
        auto text = [&](const QString &t) {
            auto *l = new QLabel(t, content);
            l->setFont(fonts::montserrat(15));
            column->addWidget(l);
            return l;
        };
        text(QStringLiteral("Name:  ") + _pxName);
        text(QStringLiteral("Branches:"));
        _patientList = branchList(content, QStringLiteral("patientBranchRows"), true);
        column->addWidget(_patientList);
        text(QStringLiteral("Available Branches:"));
        _availableList = branchList(content, QStringLiteral("availableBranchRows"), false);
        column->addWidget(_availableList);
        _none = text(QStringLiteral("None"));
        return content;
    }

    // Remove rows get a red minus and add rows a green plus. The button name joins a prefix and
    // the branch, so a branch "North" gives the button "add_North" in the available list.
    static void showList(ActionList *list, const QStringList &names, bool remove) {
        const QString color = remove ? QStringLiteral("#e53935") : QStringLiteral("#43a047");
        const QIcon icon = icons::icon(remove ? icons::Figure::Minus : icons::Figure::Plus, QColor(color));
        QList<ActionListRow> rows;
        for (const QString &name : names)
            rows << ActionListRow{
                .key = name,
                .title = name,
                .buttons = {
                    ActionListButton{.name = (remove ? QStringLiteral("remove_") : QStringLiteral("add_")) + name,
                                     .icon = icon,
                                     .toolTip = remove ? QStringLiteral("Remove branch") : QStringLiteral("Add branch"),
                                     .frame = QColor(color)}}};
        list->showRows(rows);
    }

    // The face of the dialog's state: the spinner while a load or a change
    // runs, the lists once loaded, the failure while nothing could be read.
    void refresh() {
        // Busy comes first. The failed face shows only if no load has ever succeeded; after that,
        // a failed re-read keeps the last lists.
        if (_busy) {
            _stack->showLoading();
            return;
        }
        if (!_loaded) {
            _stack->showFailed(messages::genericError());
            return;
        }
        showList(_patientList, _branches.branches, true);
        showList(_availableList, _branches.available, false);
        // "None" shows when no branch is left to add.
        _none->setVisible(_branches.available.isEmpty());
        _stack->showContent();
    }

    void fitToFace() {
        // Pages other than the current one are set to Ignored, so their size hints do not count
        // and the stack follows only the face it shows.
        for (int i = 0; i < _stack->count(); ++i) {
            QWidget *page = _stack->widget(i);
            const QSizePolicy::Policy policy =
                page == _stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            page->setSizePolicy(policy, policy);
        }
        _stack->updateGeometry();
    }

    // The patient's branches as stored now; absent when they could not be read.
    static QCoro::Task<std::optional<record_actions::PatientBranches>> fetchBranches(RecordContext context) {
        // Any exception from the load becomes an empty result.
        try {
            co_return co_await record_actions::loadPatientBranches(context.department, context.patientID);
        } catch (...) {
            co_return std::nullopt;
        }
    }

    QCoro::Task<void> load() {
        QPointer<PatientBranchesDialog> self(this);
        _busy = true;
        refresh();
        const auto b = co_await fetchBranches(_context);
        if (!self)
            co_return;
        // A failed first load leaves _loaded false, and refresh then shows the failure.
        if (b) {
            _branches = *b;
            _loaded = true;
        }
        _busy = false;
        refresh();
    }

    QCoro::Task<void> change(QString name, bool remove) {
        QPointer<PatientBranchesDialog> self(this);
        // Clicks are ignored while a request runs or before anything has loaded.
        if (_busy || !_loaded)
            co_return;
        // The last branch cannot be removed; a notice explains this, and no request is made.
        if (remove && _branches.branches.size() == 1) {
            co_await showNotice(this, record_actions::msg::cannotEmptyBranches);
            co_return;
        }
        _busy = true;
        refresh();
        const RecordContext context = _context;
        // Both requests send the stored branch text along with the branch named on the row.
        const record_actions::Outcome out =
            remove ? co_await record_actions::removePatientBranch(context.department, context.patientID,
                                                                  _branches.branchText, name)
                   : co_await record_actions::addPatientBranch(context.department, context.patientID,
                                                               _branches.branchText, name);
        if (!self)
            co_return;
        // The lists shown are those of the row as it is now, after a change or a lost race.
        const auto b = co_await fetchBranches(context);
        if (!self)
            co_return;
        const bool reloaded = b.has_value();
        if (b)
            _branches = *b;
        _busy = false;
        refresh();
        // The record reloads only on success. The notice shows the outcome's message only when the
        // change succeeded and the re-read worked; for example, a change that succeeds but cannot
        // be re-read shows the generic error over the old lists.
        if (out.ok && context.reload)
            context.reload();
        co_await showNotice(this, out.ok && reloaded ? out.message : messages::genericError());
    }

    RecordContext _context;
    QString _pxName;
    ScreenStack *_stack = nullptr;
    QLabel *_none = nullptr;
    ActionList *_patientList = nullptr;
    ActionList *_availableList = nullptr;
    record_actions::PatientBranches _branches;
    bool _busy = false;
    bool _loaded = false;
};

// ---------------------------------------------------------------------------
// "Copy Patient"

class CopyPatientDialog : public DarkDialog {
public:
    CopyPatientDialog(QWidget *record, RecordContext context, PatientRecord copy)
        : DarkDialog(record, QStringLiteral("Copy Patient"), Options{false, false, false}), _record(record),
          _context(std::move(context)), _copy(std::move(copy)) {
        setObjectName(QStringLiteral("copyPatientDialog"));
        // The question names the department other than the record's own.
        const QString other = departmentText(otherDepartment(_context.department));
        _question = new QLabel(QStringLiteral("Duplicate this patient's information\nto the ") + other +
                                   QStringLiteral(" Department?"),
                               this);
        _question->setObjectName(QStringLiteral("dialogText"));
        _question->setFont(fonts::montserrat(15));
        body()->addWidget(_question);
        _spinner = new Spinner(this, Qt::white);
        _spinner->setVisible(false);
        _spinner->setFixedSize(28, 28);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(_spinner); // where the buttons stand while busy: the dialog keeps its size
        _no = smallButton(this, QStringLiteral("No"), QStringLiteral("action_No"), "white");
        _yes = smallButton(this, QStringLiteral("Yes"), QStringLiteral("action_Yes"), "white");
        row->addWidget(_no);
        row->addWidget(_yes);
        body()->addLayout(row);
        _no->setProperty(kClosesDialog, true); // where the focus rests when the question opens
        connect(_no, &QPushButton::clicked, this, [this] { close(); });
        connect(_yes, &QPushButton::clicked, this, [this] { submit(); });
    }

private:
    QCoro::Task<void> submit() {
        QPointer<CopyPatientDialog> self(this);
        // The question and both buttons are hidden and the spinner shows in their place until the
        // copy returns.
        for (QWidget *w : std::initializer_list<QWidget *>{_question, _no, _yes})
            w->setVisible(false);
        _spinner->setVisible(true);
        const record_actions::Outcome out = co_await record_actions::copyPatient(_context.department, _copy);
        if (!self)
            co_return;
        QWidget *r = _record;
        close();
        // The flag passed with the message is true unless the outcome is the generic error.
        messageBar(r, out.message, out.message != messages::genericError());
    }

    QPointer<QWidget> _record;
    RecordContext _context;
    PatientRecord _copy;
    QLabel *_question = nullptr;
    Spinner *_spinner = nullptr;
    QPushButton *_no = nullptr;
    QPushButton *_yes = nullptr;
};

} // namespace

void showPatientInfoDialog(QWidget *record, RecordContext context, PatientInfoValues values) {
    // Each show function builds its dialog over the record and hands it to present.
    present(new PatientInfoDialog(record, std::move(context), std::move(values)), record);
}

void showPatientBranchesDialog(QWidget *record, RecordContext context, QString pxName) {
    present(new PatientBranchesDialog(record, std::move(context), std::move(pxName)), record);
}

void showCopyPatientDialog(QWidget *record, RecordContext context, PatientRecord copy) {
    present(new CopyPatientDialog(record, std::move(context), std::move(copy)), record);
}

} // namespace velmora
