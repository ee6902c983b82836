/*
 * Shows one patient's record: a header with the name and balance, a table of entries, and a
 * floating action button whose dial opens sale dialogs, charts and forms. ViewRecordState loads
 * the record (firstInit, started in the constructor) and emits changed. refresh then redraws the
 * page from it, switching the ScreenStack between its loading, failed and content faces. The
 * dial's menu is built once, on the first refresh that shows content, and only when no department
 * is given. Screens from the dial open through openLater, which closes the dial and waits 250 ms,
 * then pushScreen hands them to the Navigator or shows them as their own windows.
 */
#include "app/pages/view_record/view_record.h"

#include "app/pages/view_record/action_button.h"
#include "app/pages/view_record/dental_forms/dental_chart.h"
#include "app/pages/view_record/dental_forms/medical_history.h"
#include "app/pages/view_record/image_paint/image_paint.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/pages/view_record/record_entries_model.h"
#include "app/pages/view_record/record_form_screen.h"
#include "app/pages/view_record/signed_form/signed_form_page.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/focus_return.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/keyboard_inside.h"
#include "app/utils/ui/long_press.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/rounded_mask.h"
#include "app/utils/ui/row_keys.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/title_bar.h"
#include "engine/infra/mysql_service.h"
#include "engine/logs/log.h"
#include "engine/model/patient_tables.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// What a form screen is made with, from the record as loaded.
FormPatient formPatientOf(const ViewRecordState &s) {
    // The age is held as text; toInt gives 0 for any text that is not a whole number, an empty age
    // included.
    return FormPatient{ViewRecordState::shown(s.patient.name), ViewRecordState::shown(s.patient.email), s.pxID,
                       s.pxAgeText.toInt()};
}

// A header button opening one of the record's dialogs.
QToolButton *dialogButton(ViewRecord *record, QWidget *header, const QString &objectName, icons::Figure kind,
                          const QColor &color, void (*open)(ViewRecord &)) {
    // The tooltip is chosen from the object name: only "infoButton" gets "Patient Info", and any
    // other name gets "Delete patient".
    auto *button = new QToolButton(header);
    button->setObjectName(objectName);
    button->setToolTip(objectName == QLatin1String("infoButton") ? QStringLiteral("Patient Info")
                                                                 : QStringLiteral("Delete patient"));
    button->setIcon(icons::icon(kind, color, 28));
    button->setIconSize(QSize(28, 28));
    button->setAutoRaise(true);
    // The record is the connection's context, so the lambda stops firing once the record is
    // destroyed; open is a plain function pointer called with that record.
    QObject::connect(button, &QToolButton::clicked, record, [record, open] { open(*record); });
    return button;
}

// The record's dialogs, with its values as loaded.
void openAddRecord(ViewRecord &r) { showAddRecordDialog(&r, recordContextOf(r)); }
void openFrameSale(ViewRecord &r) {
    // The speed dial opens the frame dialog with an empty number and quantity.
    RecordDrafts *d = r.state()->drafts();
    // Clearing the amount and the lookup as well means the dialog carries nothing over from an
    // earlier frame sale.
    d->frameNumber.clear();
    d->frameQuantity.clear();
    d->frameAmount.clear();
    d->clearFrameLookup();
    showFrameSaleDialog(&r, recordContextOf(r));
}
void openLensSale(ViewRecord &r) { showLensSaleDialog(&r, recordContextOf(r)); }
// The entry deleted is the one in selTreatmentID, which onLongPress sets through selectEntry just
// before this call.
void openDeleteEntry(ViewRecord &r) { showDeleteEntryDialog(&r, recordContextOf(r), r.state()->selTreatmentID); }
void openDeletePatient(ViewRecord &r) { showDeletePatientDialog(&r, recordContextOf(r)); }
void openPatientInfo(ViewRecord &r) { showPatientInfoDialog(&r, recordContextOf(r), patientInfoOf(*r.state())); }

} // namespace

ViewRecord::ViewRecord(QWidget *parent, std::optional<QString> department)
    : QWidget(parent), _department(std::move(department)) {
    // Fonts are loaded before any label below asks for poppins or montserrat.
    fonts::load();
    setObjectName(QStringLiteral("viewRecord"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The header's buttons show the keyboard's focus with the shared ring.
    setStyleSheet(QStringLiteral("velmora--ViewRecord { background-color: white; }"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);

    // The state is made before buildHeader and createTable, because both read isAdmin: one to add
    // the delete button, the other for the table's tooltip.
    _state = new ViewRecordState(_department, this);
    _entries = new RecordEntriesModel(this);
    buildHeader();
    _layout->addWidget(_header);

    _stack = new ScreenStack(this, AppColors::mainColor());
    _layout->addWidget(_stack, 1);
    // The failed face stands under the header as the content does: its text a
    // third of the way down the free space, in the record's own name.
    QVBoxLayout *failed = _stack->failedLayout();
    // spacing() can be negative when the layout takes its spacing from the style; qMax keeps the
    // top margin at 0 in that case.
    failed->setContentsMargins(0, qMax(failed->spacing(), 0), 0, 0);
    failed->setStretch(2, 2);
    _stack->failedText()->setObjectName(QStringLiteral("recordError"));
    auto *content = new QWidget(_stack);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    // The table is made after _entries, since createTable sets that model on it.
    _table = createTable();
    column->addWidget(_table, 1);
    _stack->setContent(content);

    // Every change of the state redraws the whole page through refresh; there is no finer update
    // path.
    connect(_state, &ViewRecordState::changed, this, &ViewRecord::refresh);
    // A failure report shows its message in a bar over the page and leaves the face shown as it
    // is.
    connect(_state, &ViewRecordState::failed, this, [this](const QString &message) {
        const QFont font = fonts::montserrat(14);
        showMessageBar(this, message, &font);
    });

    // The button floats over the table as a child of the page, outside the layout;
    // placeActionButton pins it to the lower right corner.
    _actionButton = new RecordActionButton(this);
    _actionButton->hide();
    // The dial's open state is kept in the state so that the next refresh, which calls setOpen,
    // keeps it. The button is placed again because its size changes with the dial.
    connect(_actionButton, &RecordActionButton::openChanged, this, [this](bool open) {
        _state->isDialOpen = open;
        placeActionButton();
    });

    keepFreeOfMessageBar(_actionButton); // a message never moves or covers it
    // A reload hides the header, the table and the button: the keyboard comes back to them.
    for (QWidget *control : {_header, static_cast<QWidget *>(_table), static_cast<QWidget *>(_actionButton)})
        returnFocusAfterHide(control);
    // One palette object per colour set at every opening (see page_parts).
    page_parts::sharePalettesWhenShown(this);

    // This first refresh runs before the load starts, so the page shows the state's initial face
    // before any result arrives.
    refresh();
    // Started here and not awaited: the state reports its own failures.
    runDetached(_state->firstInit(), logs::record());
}

void ViewRecord::refresh() {
    // The table takes the new rows. A press in progress ends with the rows it
    // was made on.
    _entries->setEntries(_state->entries);
    // Each refresh scrolls the table back to its first row.
    _table->scrollToTop();
    // Replacing the LongPress drops a press begun on the old rows. The new one maps the press's y
    // position to a row, and rowAt gives -1 below the last row, which onLongPress rejects.
    delete _press;
    _press = new LongPress(_table->viewport(), [this](QPoint at) { onLongPress(_table->rowAt(at.y())); });
    // While loading, the whole header is hidden, back arrow included. A failure shows the header
    // again with only its back arrow (showHeader(false)), so the page can still be left.
    if (_state->isLoading) {
        _header->hide();
        _stack->showLoading();
        _actionButton->hide();
    } else if (_state->loadFailed) {
        showHeader(false);
        _stack->showFailed(_state->failureText);
        _actionButton->hide();
    } else {
        const QString fullName = ViewRecordState::shown(_state->patient.name);
        _name->setToolTip(fullName);
        // The full name is stored on the label as fullText so that elideName can cut it anew on
        // every resize.
        _name->setProperty("fullText", fullName);
        elideName();
        _balance->setText(QStringLiteral("Balance: ") + _state->balanceText);
        showHeader(true);
        _stack->showContent();
        // When a department is given, the page shows no action button at all.
        if (!_department) {
            buildActions();
            page_parts::sharePalettes(_actionButton);
            _actionButton->setOpen(_state->isDialOpen);
            _actionButton->show();
            _actionButton->raise();
            placeActionButton();
        } else {
            _actionButton->hide();
        }
    }
    // The button is raised once more at the end, so nothing shown during this refresh sits above
    // it.
    if (_actionButton->isVisible())
        _actionButton->raise();
}

void ViewRecord::buildHeader() {
    auto [header, row, back] =
        title_bar::make(this, QStringLiteral("recordHeader"), QMargins(12, 12, 16, 4), Qt::AlignTop);
    _header = header;
    _headerRow = row;
    connect(back, &QToolButton::clicked, this, &ViewRecord::goBack);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _name = new QLabel(header);
    _name->setObjectName(QStringLiteral("pxName"));
    _name->setFont(fonts::poppins(23));
    _name->setTextFormat(Qt::PlainText);
    _name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    _name->setMinimumWidth(50);
    // An Ignored width lets the layout shrink the name below its text width. The 50-pixel minimum
    // keeps some of it visible, and elideName fits the text to whatever width is left.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _name->installEventFilter(this); // elided to its width on every resize
    texts->addWidget(_name);
    _balance = new QLabel(header);
    _balance->setObjectName(QStringLiteral("balanceText"));
    _balance->setFont(fonts::poppins(17, QFont::DemiBold));
    _balance->setTextFormat(Qt::PlainText);
    texts->addWidget(_balance);
    row->addLayout(texts, 1);

    _info = dialogButton(this, header, QStringLiteral("infoButton"), icons::Figure::Info, QColor(0x42, 0x42, 0x42),
                         openPatientInfo);
    row->addWidget(_info, 0, Qt::AlignVCenter);
    // Only administrators get the delete button; otherwise _delete is never set here, and
    // showHeader skips null buttons.
    if (_state->isAdmin) {
        _delete = dialogButton(this, header, QStringLiteral("deleteButton"), icons::Figure::Delete,
                               QColor(0xE5, 0x39, 0x35), openDeletePatient);
        row->addWidget(_delete, 0, Qt::AlignVCenter);
    }
    // The spacer stays empty and fixed while the patient shows. Once the patient's widgets are
    // hidden it expands and takes the row's free room, keeping the back arrow at the left.
    _headerEnd = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(_headerEnd);
}

void ViewRecord::showHeader(bool withPatient) {
    for (QWidget *w : {static_cast<QWidget *>(_name), static_cast<QWidget *>(_balance), static_cast<QWidget *>(_info),
                       static_cast<QWidget *>(_delete)})
        if (w)
            w->setVisible(withPatient);
    // Fixed keeps the spacer at zero width; Expanding makes it fill the row once the patient's
    // widgets are hidden.
    _headerEnd->changeSize(0, 0, withPatient ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Minimum);
    // invalidate makes the row apply the spacer's new policy on the next layout pass instead of
    // keeping the old sizes.
    _headerRow->invalidate();
    _header->show();
}

void ViewRecord::elideName() {
    // Whole until the label has its width; from then on cut to it.
    const QString full = _name->property("fullText").toString();
    // A hidden label may not have its final width yet, so it gets the whole name. The next resize,
    // caught in eventFilter, cuts it to the label's width.
    _name->setText(_name->isVisible() ? _name->fontMetrics().elidedText(full, Qt::ElideRight, _name->width()) : full);
}

QTableView *ViewRecord::createTable() {
    auto *table = new QTableView;
    table->setObjectName(QStringLiteral("entriesTable"));
    // Rows can be neither edited nor selected; a row is chosen only by a long press or through
    // RowKeys.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setWordWrap(true);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->hide();
    table->setShowGrid(true);
    // The widget spans the window; the padding keeps the cells off its edges,
    // and the room below the last row lets it scroll clear of the action
    // button (56 high, 24 above the window's edge) that floats over the table.
    table->setStyleSheet(QStringLiteral("QTableView { background: white; color: #212121; border: none;"
                                        " gridline-color: #e0e0e0; padding: 0 16px 96px 16px; }"
                                        "QHeaderView::section { background: white; color: #212121; border: none;"
                                        " border-bottom: 1px solid #e0e0e0; padding: 8px; }"));
    table->setModel(_entries);
    // From the keyboard, Delete stands for an administrator's long press.
    table->setItemDelegate(new RowFrameDelegate(table));
    auto *keys = new RowKeys(table);
    // RowKeys reports its row through the same onLongPress, so the administrator check there
    // covers the keyboard too.
    keys->onLongPress = [this](int row) { onLongPress(row); };
    table->viewport()->setToolTip(_state->isAdmin ? QStringLiteral("Long-press an entry to delete it") : QString());
    QHeaderView *header = table->horizontalHeader();
    // Every column stretches by default and is never narrower than 110. The lines below then fix
    // column 1 at 155, start column 0 at 180 as draggable, and fit columns 2 and 3 to their
    // contents.
    header->setMinimumSectionSize(110);
    header->setSectionResizeMode(QHeaderView::Stretch);
    // The procedure wraps within 135 pixels of text.
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    table->setColumnWidth(1, 155);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    table->setColumnWidth(0, 180);
    // The amounts show whole, the largest (9999999999.99) too: never elided.
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    QHeaderView *rows = table->verticalHeader();
    // Rows grow with their wrapped text but are never shorter than 80 pixels.
    rows->setMinimumSectionSize(80);
    rows->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

void ViewRecord::buildActions() {
    // refresh calls this every time it shows content; the built flag on the button makes the menu
    // be added only once per page.
    if (_actionButton->property("built").toBool())
        return;
    _actionButton->setProperty("built", true);
    using icons::Figure;
    const QColor white = Qt::white;
    // dialog wraps a dialog opener: it closes the dial and places the button again, then opens the
    // dialog at once, with no delay.
    auto dialog = [this](void (*open)(ViewRecord &)) {
        return [this, open] {
            _state->isDialOpen = false;
            _actionButton->setOpen(false);
            placeActionButton();
            open(*this);
        };
    };
    // form opens a record form after openLater's pause. The FormPatient is taken from the state
    // when the timer fires, not when the menu was built.
    auto form = [this](const RecordForm &which) {
        return
            [this, which] { openLater([this, which] { pushScreen(makeRecordForm(which, formPatientOf(*_state))); }); };
    };
    // Dental records get Add Record, the chart, the history, the listed dental forms and the forms
    // dialog. Other records get the optical forms, Lens, Frame and an Add entry with no label.
    if (_state->isDental()) {
        _actionButton->addAction(QStringLiteral("addRecord"), QStringLiteral("Add Record"),
                                 icons::icon(Figure::Add, white), dialog(openAddRecord));
        _actionButton->addAction(
            QStringLiteral("dentalChart"), QStringLiteral("Dental Chart"), icons::icon(Figure::Table, white), [this] {
                openLater([this] {
                    pushScreen(new DentalChart(ViewRecordState::shown(_state->patient.name), _state->pxID));
                });
            });
        _actionButton->addAction(QStringLiteral("medicalHistory"), QStringLiteral("Medical History"),
                                 icons::icon(Figure::Bust, white), [this] {
                                     openLater([this] {
                                         pushScreen(new MedicalHistory(MedicalHistoryState::Patient{
                                             _state->pxID, ViewRecordState::shown(_state->patient.name),
                                             ViewRecordState::shown(_state->patient.sex),
                                             ViewRecordState::shown(_state->patient.email), _state->isAdmin}));
                                     });
                                 });
        // formsInMenu decides which forms the dial lists and in what order; each row gives the
        // action's key, title and form.
        for (const FormRow &row : formsInMenu(true, FormMenu::ActionButton))
            _actionButton->addAction(row.key, row.title, icons::icon(Figure::Document, white), form(row.form));
        _actionButton->addAction(QStringLiteral("contractsAndForms"), QStringLiteral("Contracts and Forms"),
                                 icons::icon(Figure::File, white),
                                 [this] { openLater([this] { showFormsDialog(); }); });
    } else {
        for (const FormRow &row : formsInMenu(false, FormMenu::ActionButton))
            _actionButton->addAction(row.key, row.title, icons::icon(Figure::File, white), form(row.form));
        _actionButton->addAction(QStringLiteral("lens"), QStringLiteral("Lens"),
                                 icons::picture(QStringLiteral(":/images/lens.svg")), dialog(openLensSale));
        // The frame dialog starts with an empty frame number and quantity.
        _actionButton->addAction(QStringLiteral("frame"), QStringLiteral("Frame"),
                                 icons::picture(QStringLiteral(":/images/frame.svg")), dialog(openFrameSale));
        _actionButton->addAction(QStringLiteral("opticalAdd"), QString(), icons::icon(Figure::Add, white),
                                 dialog(openAddRecord));
    }
}

void ViewRecord::openLater(std::function<void()> open) {
    // The dial closes first. The screen opens 250 ms later on a timer owned by the page, so it is
    // never opened if the page is destroyed in between.
    _state->isDialOpen = false;
    _actionButton->setOpen(false);
    placeActionButton();
    QTimer::singleShot(250, this, [open = std::move(open)] { open(); });
}

void ViewRecord::pushScreen(QWidget *screen) {
    if (!screen)
        return;
    if (Navigator *navigator = Navigator::instance()) {
        navigator->push(screen);
    } else {
        // Without a Navigator, the screen becomes its own window and is deleted when it is closed.
        screen->setAttribute(Qt::WA_DeleteOnClose, true);
        screen->show();
    }
}

void ViewRecord::showFormsDialog() {
    // As a Qt::Popup, the dialog closes on a click outside it; WA_DeleteOnClose then frees it.
    auto *dialog = new QDialog(this, Qt::Popup | Qt::FramelessWindowHint);
    dialog->setObjectName(QStringLiteral("formsDialog"));
    keepKeyboardInside(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    dialog->setAttribute(Qt::WA_TranslucentBackground, true);
    dialog->setAttribute(Qt::WA_NoMouseReplay, true); // the click outside closes it and goes no further
    keepRoundedMask(dialog, 16);                      // round without a compositor too
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(dialog);
    panel->setObjectName(QStringLiteral("formsPanel"));
    panel->setFixedWidth(600);
    panel->setStyleSheet(
        QStringLiteral("#formsPanel { background-color: %1; border-radius: 16px; }"
                       "QPushButton { background-color: white; color: #212121; border: 1px solid rgba(48, 48, 48, 128);"
                       " border-radius: 8px; padding: 10px; text-align: left; }"
                       "QPushButton:hover { background-color: #fafafa; }"
                       "QPushButton:disabled { color: #9e9e9e; }")
            .arg(AppColors::lightGrey().name()));
    outer->addWidget(panel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);

    struct FormButton {
        QString key;
        QString label;
        std::optional<RecordForm> form; // absent: the treatment-plan pad
    };
    QList<FormButton> buttons;
    for (const FormRow &row : formsInMenu(true, FormMenu::FormsDialog))
        buttons.append({row.key, row.title, row.form});
    // The TX Plan button comes last and has no form; its click opens the image pad instead of a
    // form screen.
    buttons.append({QStringLiteral("txPlan"), QStringLiteral("TX Plan"), std::nullopt});
    const QIcon fileIcon = icons::icon(icons::Figure::File, QColor(0x30, 0x30, 0x30), 20);
    // close deletes the dialog through WA_DeleteOnClose, so the click handler reaches it only
    // through this guard, which turns null once the dialog is gone.
    QPointer<QDialog> guard(dialog);
    for (int i = 0; i < buttons.size(); ++i) {
        const FormButton &b = buttons.at(i);
        auto *button = new QPushButton(fileIcon, b.label, panel);
        button->setObjectName(QStringLiteral("form_") + b.key);
        button->setFont(fonts::poppins(14));
        button->setIconSize(QSize(20, 20));
        button->setCursor(Qt::PointingHandCursor);
        const std::optional<RecordForm> which = b.form;
        connect(button, &QPushButton::clicked, this, [this, guard, which] {
            if (guard)
                guard->close();
            if (!which) {
                // The returned task is not awaited here; the coroutine logs its own failure and
                // shows its own message.
                openTreatmentPlan();
                return;
            }
            pushScreen(makeRecordForm(*which, formPatientOf(*_state)));
        });
        // Buttons fill a two-column grid row by row, so the fifth one (i = 4) goes to row 2,
        // column 0.
        grid->addWidget(button, i / 2, i % 2);
    }
    page_parts::sharePalettes(dialog);
    dialog->adjustSize();
    if (QWidget *w = window()) {
        // A popup is a top-level window, so the page's window centre is mapped to global
        // coordinates before the dialog is moved there.
        const QPoint centre = w->mapToGlobal(w->rect().center());
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->show();
}

// Only the treatment-plan pad answers: true after its upload.
QCoro::Task<void> ViewRecord::openTreatmentPlan() {
    // self watches the page across the await, since the page may be gone by the time the pad
    // returns.
    QPointer<ViewRecord> self(this);
    bool uploaded = false;
    try {
        // An exception from the pad is logged and counts as not uploaded, so no message is shown.
        uploaded = co_await openImagePaint(this, ViewRecordState::shown(_state->patient.name), _state->pxID);
    } catch (const std::exception &e) {
        qCWarning(logs::record, "the treatment plan failed: %s", e.what());
    }
    if (!self || !uploaded)
        co_return;
    const QFont font = fonts::montserrat(14);
    showMessageBar(this, QStringLiteral("Uploaded to Google Drive"), &font);
}

void ViewRecord::placeActionButton() {
    if (!_actionButton)
        return;
    // adjustSize is called first so that sizeHint reflects the dial's current open or closed
    // items.
    _actionButton->adjustSize();
    const QSize size = _actionButton->sizeHint();
    _actionButton->resize(size);
    // The button sits 24 pixels from the right and bottom edges: on an 800×600 page, a 56×56
    // button lands at (720, 520).
    _actionButton->move(width() - size.width() - 24, height() - 24 - size.height());
    _actionButton->raise();
}

void ViewRecord::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The button is outside the layout, so every resize of the page must place it again.
    placeActionButton();
}

bool ViewRecord::eventFilter(QObject *watched, QEvent *event) {
    // Only resizes of the name label are handled here; every event still goes on to the base
    // filter, so none is consumed.
    if (event->type() == QEvent::Resize && watched == _name)
        elideName();
    return QWidget::eventFilter(watched, event);
}

// Only an administrator's long press chooses an entry for deletion.
void ViewRecord::onLongPress(int row) {
    // A row of -1 from a press outside any row, a row past the current entries, or a press by
    // anyone who is not an administrator is ignored.
    if (!_state->isAdmin || row < 0 || row >= _state->entries.size())
        return;
    // selectEntry must come first, because the delete dialog reads selTreatmentID from the state.
    _state->selectEntry(row);
    openDeleteEntry(*this);
}

void ViewRecord::goBack() { Navigator::leave(this); }

} // namespace velmora
