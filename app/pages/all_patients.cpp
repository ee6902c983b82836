/*
 * Builds the patient list page and keeps it in step with an AllPatientsState that holds the search
 * text, branch choice, loaded pages and load status. User actions go to the state: typing,
 * searching, choosing a branch, tapping rows and retrying. Its loads run through runLoad without
 * being awaited, and each changed signal calls showState, which copies the state into the
 * dropdown, search field, model and stacked view. Paging is pulled by the view: when the model's
 * trailing loader row is on screen, maybeLoadMore asks for the next page. Guard flags and blocked
 * signals keep these copies from feeding back into the state.
 */
#include "app/pages/all_patients.h"

#include "app/pages/patient_row_delegate.h"
#include "app/pages/view_record/view_record.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/key_press.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/popup_inside.h"
#include "app/utils/ui/row_keys.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "engine/logs/log.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

// The default constructor loads as soon as the page is built.
AllPatients::AllPatients(QWidget *parent) : AllPatients(parent, true) {}

AllPatients::AllPatients(QWidget *parent, bool start) : QWidget(parent) {
    page_parts::setUpWhitePage(this, QStringLiteral("allPatients"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setPlaceholderText(QStringLiteral("Search"));
    _search->setFont(fonts::montserrat(15));
    _search->setMinimumHeight(40);
    _search->setTextMargins(8, 0, 8, 0);
    _searchButton = new QPushButton(this);
    _searchButton->setObjectName(QStringLiteral("searchButton"));
    _searchButton->setToolTip(QStringLiteral("Search"));
    _searchButton->setCursor(Qt::PointingHandCursor);
    _searchButton->setFixedSize(40, 40);
    pressOnEnter(_searchButton);
    {
        // A magnifier.
        QPixmap pm(QSize(24, 24) * devicePixelRatioF());
        // Drawn at the screen's pixel ratio so the icon stays sharp. At ratio 2 the pixmap is 48
        // by 48 device pixels, while painting still uses 24-unit coordinates.
        pm.setDevicePixelRatio(devicePixelRatioF());
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x42, 0x42, 0x42), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
        p.end();
        _searchButton->setIcon(QIcon(pm));
        _searchButton->setIconSize(QSize(24, 24));
    }
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_searchButton);
    // With stretch 2 here against 1 for the branch group, the search takes two thirds of the top
    // row's spare width.
    top->addLayout(searchRow, 2);

    auto *branchRow = new QHBoxLayout;
    auto *branchLabel = new QLabel(QStringLiteral("Branch: "), this);
    branchLabel->setObjectName(QStringLiteral("branchLabel"));
    branchLabel->setFont(fonts::poppins(15));
    _branches = new QComboBox(this);
    _branches->setObjectName(QStringLiteral("branchDropdown"));
    _branches->setAccessibleName(QStringLiteral("Branch")); // read by its caption, also while empty
    _branches->setFont(fonts::poppins(14));
    _branches->setMinimumHeight(40);
    keepPopupInsideWindow(_branches);
    _branchRetry = tryAgainButton(this, QStringLiteral("branchRetry"));
    _branchRetry->setToolTip(QStringLiteral("The branches could not be read"));
    branchRow->addWidget(branchLabel);
    branchRow->addWidget(_branches, 1);
    branchRow->addWidget(_branchRetry);
    top->addLayout(branchRow, 1);
    column->addLayout(top);

    _stack = new QStackedLayout;
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    _spinner = new Spinner(spinnerBox, AppColors::mainColor());
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("patientList"));
    _list->setFrameShape(QFrame::NoFrame);
    // Rows may differ in height, so the view asks the delegate about each row instead of assuming
    // one size.
    _list->setUniformItemSizes(false);
    _list->setMouseTracking(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setItemDelegate(new PatientRowDelegate(_list));
    // A grey handle on a light track, so the position in a long list shows.
    _list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: #f0f0f0; width: 10px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: #9e9e9e; border-radius: 5px; min-height: 32px; }"
                       "QScrollBar::handle:vertical:hover { background: #757575; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    _model = new PatientListModel(this);
    _list->setModel(_model);
    // A first page that could not be read says so, with TRY AGAIN: no empty list.
    _failed = new QWidget(this);
    auto *failedLayout = new QVBoxLayout(_failed);
    failedLayout->addStretch(1);
    _failedText = ScreenStack::makeFailedText(_failed, messages::genericError());
    failedLayout->addWidget(_failedText);
    QPushButton *retry = tryAgainButton(_failed, QStringLiteral("retryButton"));
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    // The spinner page is added first, so it is current until showState chooses.
    _stack->addWidget(spinnerBox);
    _stack->addWidget(_list);
    _stack->addWidget(_failed);
    column->addLayout(_stack, 1);

    _state = new AllPatientsState(this, false);

    connect(_state, &AllPatientsState::changed, this, &AllPatients::showState);
    connect(_state, &AllPatientsState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    // Typing only passes the text on; within this page, searchPatients is called only by Enter or
    // the magnifier through the lambda below.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _state->setSearchFieldText(text); });
    auto search = [this] {
        _state->setSearchFieldText(_search->text());
        // Away from the field: the keyboard waits on the magnifier and goes on
        // to the first patient found.
        _searchButton->setFocus(Qt::OtherFocusReason);
        _focusResults = true;
        _state->searchPatients();
    };
    connect(_search, &QLineEdit::returnPressed, this, search);
    connect(_searchButton, &QPushButton::clicked, this, search);
    connect(_branches, &QComboBox::activated, this, [this](int index) {
        // Ignores activations while showState refills the combo, and any negative index.
        if (_syncingBranches || index < 0)
            return;
        const QString branch = _branches->itemText(index);
        // The field is cleared with signals blocked so the textChanged handler does not send an
        // empty text; only the branch choice reaches the state.
        _search->blockSignals(true);
        _search->clear();
        _search->blockSignals(false);
        _state->chooseBranch(branch);
    });
    connect(_list, &QListView::clicked, this, &AllPatients::chooseRow);
    // Enter or Space on the framed row does what a click does.
    auto *keys = new RowKeys(_list);
    // The row number is turned back into a model index, so keys and clicks share chooseRow.
    keys->onTap = [this](int row) { chooseRow(_model->index(row)); };
    // The failed first page retries with loadPatients(true); a failed loader row retries with
    // loadPatients() instead.
    connect(retry, &QPushButton::clicked, this, [this] { runLoad(_state->loadPatients(true)); });
    connect(_branchRetry, &QPushButton::clicked, this, [this] { runLoad(_state->rereadBranches()); });
    // Each scroll checks whether the loader row has come into view.
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &AllPatients::maybeLoadMore);

    showState();
    if (start)
        runLoad(_state->init());
}

void AllPatients::showState() {
    // The combo is rebuilt only when its options or selection differ from those last shown. The
    // optionals start empty, so the first call always rebuilds.
    if (_shownChoices != _state->branchOptions() || _shownChoice != _state->selectedBranch()) {
        _syncingBranches = true;
        page_parts::showChoices(_branches, _state->branchOptions(), _state->selectedBranch());
        _syncingBranches = false;
        _shownChoices = _state->branchOptions();
        _shownChoice = _state->selectedBranch();
    }
    // Written with signals blocked, so showing the state's text does not come back through
    // textChanged.
    if (_search->text() != _state->searchFieldText()) {
        _search->blockSignals(true);
        _search->setText(_state->searchFieldText());
        _search->blockSignals(false);
    }

    // The model is synced before the stack switches, so the list already holds the new rows when
    // it becomes current.
    _model->sync(*_state);
    if (_state->firstPageFailed())
        _failedText->setText(_state->failureText());
    // Loading takes precedence over a failure. The spinner's parent is the spinnerBox page added
    // to the stack.
    _stack->setCurrentWidget(_state->isLoading()         ? _spinner->parentWidget()
                             : _state->firstPageFailed() ? _failed
                                                         : static_cast<QWidget *>(_list));
    // Once loading ends, the flag is cleared. Focus moves to the list only when the keyboard still
    // rests on the magnifier and there are rows, so a user who moved on during the search keeps
    // their place.
    if (_focusResults && !_state->isLoading()) {
        _focusResults = false;
        if (_searchButton->hasFocus() && _model->rowCount() > 0)
            _list->setFocus(Qt::TabFocusReason);
    }
    _branchRetry->setVisible(_state->branchesFailed());
    // The loader row asks for the next page once it is on screen; after layout.
    if (_model->hasLoaderRow() && !_state->isLoading() && !_state->isFetching())
        QTimer::singleShot(0, this, &AllPatients::maybeLoadMore);
}

void AllPatients::maybeLoadMore() {
    // Nothing is requested without a loader row, while a page or the first load is running, after
    // a failure that waits for its retry, when no pages are left, or while the list is hidden.
    if (!_model->hasLoaderRow() || _state->isFetching() || _state->isLoading() || _state->loadFailed() ||
        !_state->hasMore() || !_list->isVisible())
        return;
    // The loader is the model's last row. A request goes out only when its rectangle meets the
    // viewport; a row at y 900 in a 700-pixel viewport waits for scrolling.
    const QModelIndex loader = _model->index(_model->rowCount() - 1);
    if (_list->visualRect(loader).intersects(_list->viewport()->rect()))
        runLoad(_state->loadPatients());
}

void AllPatients::runLoad(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::patients(), this, [this](const QString &text) { showMessageBar(this, text); });
}

void AllPatients::chooseRow(const QModelIndex &index) {
    if (!index.isValid())
        return;
    // A tap on the loader row never opens a record. Only its failed form reloads, and a pending
    // one ignores the tap.
    if (index.data(PatientListModel::LoaderRole).toBool()) {
        if (index.data(PatientListModel::FailedRole).toBool())
            runLoad(_state->loadPatients()); // the same page again
        return;
    }
    openPatient(index.row());
}

void AllPatients::openPatient(int row) {
    // An empty id from selectPatient stops here, and no record opens.
    const QString id = _state->selectPatient(row);
    if (id.isEmpty())
        return;
    // Over the main screen; the list stays as it is when the record closes.
    if (Navigator *nav = Navigator::instance())
        nav->push(new ViewRecord);
}

void AllPatients::mousePressEvent(QMouseEvent *event) {
    // A click on the page itself takes the focus off the fields before the usual handling.
    page_parts::takeFocus(this);
    QWidget::mousePressEvent(event);
}

} // namespace velmora
