#include "pages/view_record/dental_forms/dental_chart.h"

#include "pages/view_record/dental_forms/elided_form_label.h"

#include "utils/ui/title_bar.h"
#include "utils/app_colors.h"
#include "utils/navigator.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/message_bar.h"
#include "utils/ui/messages.h"
#include "utils/ui/spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kCellWidth = 30;
constexpr int kCellHeight = 30;
constexpr int kSaveRoom = 16; // under SAVE while no message bar shows

QString groupName(ToothGroupId id) { return toothGroup(id).key; }

void whiteBackground(QWidget *w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

} // namespace

DentalChart::DentalChart(const QString &pxName, int pxID, QWidget *parent, bool start)
    : QWidget(parent), _pxName(pxName) {
    fonts::load();
    setObjectName(QStringLiteral("dentalChart"));
    // White backgrounds through the palette: a style sheet here would put each
    // of the chart's few hundred widgets through style-sheet styling.
    whiteBackground(this);
    setFocusPolicy(Qt::StrongFocus);
    _pages = new QStackedLayout(this);
    _pages->setContentsMargins(0, 0, 0, 0);
    _spinnerPage = new QWidget(this);
    auto *spinnerColumn = new QVBoxLayout(_spinnerPage);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(new Spinner(_spinnerPage, AppColors::mainColor()), 0, Qt::AlignCenter);
    spinnerColumn->addStretch(1);
    _pages->addWidget(_spinnerPage);
    _state = new DentalChartState(pxID, this, false);
    connect(_state, &DentalChartState::changed, this, &DentalChart::rebuild);
    connect(_state, &DentalChartState::message, this, [this](const QString &text) {
        const QFont font = fonts::montserrat(14);
        showMessageBar(this, text, &font);
    });
    rebuild();
    watchMessageBar(this, [this] { keepSaveAboveBar(); });
    if (start)
        _state->startLoad();
    // The cells are made while the load waits for the server; the load then
    // only gives them their values.
    if (_state->isLoading && !_chartPage) {
        _chartOrder = cellOrder();
        buildChart();
    }
}

QStringList DentalChart::cellOrder() const {
    QStringList keys;
    for (const ToothGroupInfo &group : toothGroups()) {
        const ToothGroup &rows = _state->teeth[size_t(group.id)];
        for (int r = 0; r < rows.size(); ++r) {
            for (const auto &cell : rows[r].cells)
                keys << cell.first;
            keys << QString(); // the end of a row
        }
    }
    return keys;
}

void DentalChart::keepSaveAboveBar() {
    QScrollArea *scroll = _scroll;
    if (!scroll || !scroll->widget() || !scroll->widget()->layout())
        return;
    // The room under SAVE grows by what the bar covers of the chart, so that
    // SAVE stands clear above it; a chart scrolled to its end stays there.
    QScrollBar *bar = scroll->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    const int lift = messageBarLift(scroll, scroll->geometry().bottom());
    QMargins margins = scroll->widget()->layout()->contentsMargins();
    margins.setBottom(kSaveRoom + lift);
    scroll->widget()->layout()->setContentsMargins(margins);
    scroll->widget()->layout()->activate();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void DentalChart::rebuild() {
    if (_state->isLoading) {
        _pages->setCurrentWidget(_spinnerPage);
        return;
    }
    if (_state->loadFailed) {
        dropChart(); // nothing can be edited or saved
        if (!_errorPage)
            _errorPage = buildError();
        _pages->setCurrentWidget(_errorPage);
        return;
    }
    const QStringList order = cellOrder();
    if (!_chartPage || order != _chartOrder) {
        _chartOrder = order;
        buildChart();
    }
    for (const Cell &cell : std::as_const(_cells)) {
        const QString value = _state->teeth[size_t(cell.group)][cell.row].value(cell.key);
        if (cell.input->text() != value) {
            const QSignalBlocker block(cell.input);
            cell.input->setText(value);
        }
        cell.input->setProperty("lastValue", value);
    }
    _pages->setCurrentWidget(_chartPage);
    // A bar may already show: once the chart is laid out.
    QMetaObject::invokeMethod(this, &DentalChart::keepSaveAboveBar, Qt::QueuedConnection);
}

QWidget *DentalChart::buildError() {
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildHeader(page));
    column->addStretch(1);
    auto *text = new QLabel(_state->loadError.isEmpty() ? messages::genericError() : _state->loadError, page);
    text->setObjectName(QStringLiteral("chartError"));
    text->setFont(fonts::montserrat(16));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setContentsMargins(40, 0, 40, 0);
    column->addWidget(text);
    column->addStretch(2);
    _pages->addWidget(page);
    return page;
}

void DentalChart::dropChart() {
    if (!_chartPage)
        return;
    _pages->removeWidget(_chartPage);
    _chartPage->hide();
    _chartPage->setParent(nullptr); // out of the screen's children at once
    _chartPage->deleteLater();
    _chartPage = nullptr;
    _cells.clear();
}

void DentalChart::buildChart() {
    dropChart();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("chartScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("chartBody"));
    whiteBackground(inner);
    auto *body = new QVBoxLayout(inner);
    body->setContentsMargins(0, 0, 16, kSaveRoom);
    body->setSpacing(14);
    body->addWidget(buildHeader(inner));
    for (const ToothGroupInfo &group : toothGroups())
        body->addWidget(buildGroup(inner, group), 0, Qt::AlignHCenter);
    body->addStretch(1);
    auto *save = new QPushButton(QStringLiteral("SAVE"), inner);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setFont(fonts::montserrat(14, QFont::DemiBold));
    save->setCursor(Qt::PointingHandCursor);
    save->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: #212121; border: none;"
                                       " border-radius: 4px; padding: 10px 22px; }"
                                       "QPushButton:hover { background-color: #383838; }"));
    connect(save, &QPushButton::clicked, this, &DentalChart::onSave);
    body->addWidget(save, 0, Qt::AlignRight);
    scroll->setWidget(inner);
    _chartPage = scroll;
    _scroll = scroll;
    _pages->addWidget(scroll);
}

QWidget *DentalChart::buildHeader(QWidget *parent) {
    auto [header, row, back] = title_bar::make(parent, QStringLiteral("chartHeader"), QMargins(12, 12, 16, 4));
    connect(back, &QToolButton::clicked, this, &DentalChart::leave);
    auto *title = new QLabel(QStringLiteral("DENTAL CHART"), header);
    title->setObjectName(QStringLiteral("chartTitle"));
    title->setFont(fonts::poppins(17, QFont::Light));
    row->addWidget(title);
    auto *name = new ElidedFormLabel(_pxName, header, 17, Qt::black, QFont::Light);
    name->setObjectName(QStringLiteral("pxName"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(name, 1);
    return header;
}

QWidget *DentalChart::buildGroup(QWidget *parent, const ToothGroupInfo &group) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("group_") + group.key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *title = new QLabel(group.title, box);
    title->setObjectName(QStringLiteral("groupTitle_") + group.key);
    title->setFont(fonts::poppins(15, QFont::Light));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *table = new QVBoxLayout;
    table->setSpacing(0);
    const ToothGroup &rows = _state->teeth[size_t(group.id)];
    for (int r = 0; r < rows.size(); ++r) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        // A row's cells in the order its stored row object has them.
        for (const auto &cell : rows[r].cells)
            line->addWidget(_editableCell(box, group.id, r, cell.first, cell.second));
        table->addLayout(line);
    }
    column->addLayout(table);
    column->addWidget(_buildToothLabels(box, group.teeth));
    return box;
}

QWidget *DentalChart::_editableCell(QWidget *parent, ToothGroupId group, int row, const QString &key,
                                    const QString &value) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("cellBox"));
    frame->setFixedSize(kCellWidth, kCellHeight);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain); // a 1-pixel grey line
    frame->setLineWidth(1);
    QPalette framePalette = frame->palette();
    framePalette.setColor(QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
    framePalette.setColor(QPalette::Window, Qt::white);
    frame->setPalette(framePalette);
    frame->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *input = new QLineEdit(value, frame);
    input->setObjectName(QStringLiteral("cell_") + groupName(group) + QLatin1Char('_') + key);
    input->setProperty("cellKey", key);
    input->setFrame(false);
    QPalette inputPalette = input->palette();
    inputPalette.setColor(QPalette::Base, Qt::transparent);
    input->setPalette(inputPalette);
    input->setAlignment(Qt::AlignCenter);
    input->setFont(fonts::montserrat(15));
    input->setProperty("lastValue", value);
    QPointer<DentalChartState> state(_state);
    connect(input, &QLineEdit::textChanged, this, [input, state, group, row, key](const QString &typed) {
        const QString before = input->property("lastValue").toString();
        const QString kept = DentalChartState::fitCell(before, typed);
        if (kept != typed) {
            const QSignalBlocker block(input);
            input->setText(kept);
            input->setCursorPosition(int(kept.size()));
        }
        input->setProperty("lastValue", kept);
        if (state && kept != before)
            state->edit(group, row, key, kept);
    });
    layout->addWidget(input);
    _cells.append({group, row, key, input});
    return frame;
}

QWidget *DentalChart::_buildToothLabels(QWidget *parent, const QStringList &teeth) {
    auto *labels = new QWidget(parent);
    labels->setObjectName(QStringLiteral("toothLabels"));
    auto *line = new QHBoxLayout(labels);
    line->setContentsMargins(0, 2, 0, 0);
    line->setSpacing(0);
    for (const QString &tooth : teeth) {
        auto *label = new QLabel(tooth, labels);
        label->setObjectName(QStringLiteral("tooth_") + tooth);
        label->setFont(fonts::montserrat(12));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(kCellWidth);
        line->addWidget(label);
    }
    return labels;
}

void DentalChart::onSave() {
    if (_state->save() == DentalChartState::SaveStart::NoChanges)
        showAlertDialogNoChanges();
}

void DentalChart::leave() {
    if (!_state->loadFailed && !_state->isLoading && _state->changesMade()) {
        showAlertDialogUnsaved();
        return;
    }
    close();
}

void DentalChart::close() { Navigator::leave(this); }

void DentalChart::showAlertDialogUnsaved() {
    DarkDialog::Options options;
    options.closeOnOutsideClick = true;
    auto *dialog = new DarkDialog(this, QStringLiteral("UNSAVED CHANGES"), options);
    dialog->setObjectName(QStringLiteral("unsavedChangesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    dialog->addText(QStringLiteral("Do you want to go back without saving your changes?"));
    dialog->addAction(QStringLiteral("Cancel"));
    QPointer<DentalChart> self(this);
    QPushButton *yes = dialog->addAction(QStringLiteral("Yes"), [dialog, self] {
        dialog->close();
        if (self)
            self->close();
    });
    yes->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppColors::mainColor().name()));
    dialog->open();
}

void DentalChart::showAlertDialogNoChanges() {
    DarkDialog::Options options;
    options.closeOnOutsideClick = true;
    auto *dialog = new DarkDialog(this, QString(), options);
    dialog->setObjectName(QStringLiteral("noChangesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    dialog->addText(QStringLiteral("No changes were made."));
    QPushButton *ok = dialog->addAction(QStringLiteral("OK"));
    ok->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppColors::mainColor().name()));
    dialog->open();
}

// The keyboard's and the mouse's own "back" run the same test as the arrow.
void DentalChart::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DentalChart::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::BackButton) {
        event->accept();
        leave();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace velmora
