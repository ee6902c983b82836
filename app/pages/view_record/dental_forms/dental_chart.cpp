#include "app/pages/view_record/dental_forms/dental_chart.h"

#include "app/pages/view_record/dental_forms/dental_chart_cells.h"
#include "engine/infra/connection_worker.h"

#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/title_bar.h"
#include "engine/texts/messages.h"
#include "engine/utils/ui/fonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace velmora {

namespace {

constexpr int kSaveRoom = 16; // under SAVE

void whiteBackground(QWidget *w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

// The patient's name at the right of the header, in black, cut with an
// ellipsis at a character boundary when its room is short (the whole name in
// its tool tip); it keeps a room of at least 40 pixels and asks for its whole
// text's width. The name is measured once and cut only when it does not fit.
class NameLabel : public QLabel {
public:
    NameLabel(const QString &name, QWidget *parent) : QLabel(parent), _full(name) {
        setFont(fonts::poppins(17, QFont::Light));
        setTextFormat(Qt::PlainText);
        QPalette ink = palette();
        ink.setColor(QPalette::WindowText, Qt::black);
        setPalette(ink);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setToolTip(name);
        _fullWidth = fontMetrics().horizontalAdvance(name);
        setText(name);
    }
    QSize sizeHint() const override { return {_fullWidth + 2, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        setText(width() >= _fullWidth ? _full : fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
    int _fullWidth = 0;
};

const QString kSaveSheet = QStringLiteral("QPushButton { color: white; background-color: #212121; border: none;"
                                          " border-radius: 4px; padding: 10px 22px; }"
                                          "QPushButton:hover { background-color: #383838; }");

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
    connect(_state, &DentalChartState::changed, this, &DentalChart::showState);
    connect(_state, &DentalChartState::message, this, [this](const QString &text) {
        const QFont font = fonts::montserrat(14);
        showMessageBar(this, text, &font);
    });
    showState();
    // One palette object per colour set at every opening (see page_parts).
    page_parts::sharePalettesWhenShown(this);
    if (start) {
        // The load's answer comes through the event loop, so that this
        // thread builds the chart while the server works on the load.
        AnswerLater buildMeanwhile;
        _state->startLoad();
    }
    // The chart is made and styled while the load waits for the server; the
    // cells paint the state's values, so the load and each save only show
    // and repaint them.
    if (_state->isLoading && !_chartPage) {
        buildChart();
        _chartPage->ensurePolished();
    }
}

void DentalChart::showState() {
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
    if (!_chartPage)
        buildChart();
    for (ToothCells *cells : _cells)
        cells->update();
    placeEditor();
    _pages->setCurrentWidget(_chartPage);
}

DentalChart::~DentalChart() {
    // The editor loses the focus while the widgets below go: this screen no
    // longer hears of it.
    if (_editor)
        disconnect(_editor, nullptr, this, nullptr);
}

QWidget *DentalChart::buildError() {
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(buildHeader(page));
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
    _cells = {};
    _editor = nullptr; // one of the cells' children
    _editRow = -1;
}

void DentalChart::buildChart() {
    dropChart();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("chartScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own, where nothing would show the focus: the keyboard
    // goes to the controls inside, and the area scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("chartBody"));
    // Placed while empty: placing it moves it under the area's viewport, and
    // a moved widget hands its fonts and colours down to every child again.
    // The area fills it with the screen's white.
    scroll->setWidget(inner);
    _stamp = std::make_unique<CellStamp>(inner);
    auto *body = new QVBoxLayout(inner);
    body->setContentsMargins(0, 0, 16, kSaveRoom);
    body->setSpacing(14);
    body->addLayout(buildHeader(inner));
    for (const ToothGroupInfo &group : toothGroups())
        body->addWidget(buildGroup(inner, group), 0, Qt::AlignHCenter);
    body->addStretch(1);
    // Style sheets are read and matched again for every widget that carries
    // one, and make its children styled by them too: none here.
    auto *save = new SheetButton(QStringLiteral("SAVE"), fonts::montserrat(14, QFont::DemiBold), kSaveSheet, inner);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setCursor(Qt::PointingHandCursor);
    connect(save, &QPushButton::clicked, this, &DentalChart::onSave);
    keepFreeOfMessageBar(save); // a message never moves or covers it
    body->addWidget(save, 0, Qt::AlignRight);
    _chartPage = scroll;
    _scroll = scroll;
    _pages->addWidget(scroll);
    if (isVisible())
        page_parts::sharePalettes(scroll);
}

QLayout *DentalChart::buildHeader(QWidget *parent) {
    // A row of the page's own column, not a widget of its own: one widget
    // fewer to make, lay out and paint.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 16, 4);
    row->setSpacing(10);
    QToolButton *back = title_bar::backArrow(parent);
    connect(back, &QToolButton::clicked, this, &DentalChart::leave);
    row->addWidget(back);
    auto *title = new StillLabel(QStringLiteral("DENTAL CHART"), fonts::poppins(17, QFont::Light),
                                 Qt::AlignLeft | Qt::AlignVCenter, parent);
    title->setObjectName(QStringLiteral("chartTitle"));
    row->addWidget(title);
    auto *name = new NameLabel(_pxName, parent);
    name->setObjectName(QStringLiteral("pxName"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(name, 1);
    return row;
}

QWidget *DentalChart::buildGroup(QWidget *parent, const ToothGroupInfo &group) {
    auto *cells = new ToothCells(_state, group.id, _stamp.get(), parent);
    connect(cells, &ToothCells::cellPressed, this, [this](ToothCells *c, int row, int col, QPoint inCell) {
        openEditor(c, row, col, Qt::MouseFocusReason, inCell);
    });
    // The whole chart is one Tab stop: the first group's cells stand for it.
    if (group.id == toothGroups().front().id)
        connect(cells, &ToothCells::tabbedInto, this, [this](ToothCells *, bool next) { enterCells(next); });
    else
        cells->setFocusPolicy(Qt::NoFocus);
    _cells[size_t(group.id)] = cells;
    return cells;
}

void DentalChart::enterCells(bool next) {
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (_editor && _editRow >= 0) {
        const int column = int(_state->teeth[size_t(_editGroup)][_editRow].keys().indexOf(_editKey));
        if (column >= 0) {
            openEditor(cellsOf(_editGroup), _editRow, column, reason);
            return;
        }
    }
    ToothCells *cells = cellsOf(next ? toothGroups().front().id : toothGroups().back().id);
    const int row = next ? 0 : 1;
    openEditor(cells, row, next ? 0 : int(_state->teeth[size_t(cells->group())][row].cells.size()) - 1, reason);
}

void DentalChart::openEditor(ToothCells *cells, int row, int column, Qt::FocusReason reason, QPoint inCell) {
    const ToothGroup &rows = _state->teeth[size_t(cells->group())];
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].cells.size())
        return;
    if (!_editor) {
        _editor = new CellEditor(cells);
        connect(_editor, &QLineEdit::textChanged, this, &DentalChart::onEditorText);
        connect(_editor, &CellEditor::moveAsked, this, &DentalChart::moveEditor);
        connect(_editor, &CellEditor::focusShown, this, [this](bool shown) {
            if (ToothCells *c = cellsOf(_editGroup); c && _editRow >= 0)
                c->setFocusShown(shown);
        });
    } else if (_editor->parentWidget() != cells) {
        if (ToothCells *before = cellsOf(_editGroup)) {
            before->setFocusShown(false);
            before->setEditing(-1, -1);
        }
        _editor->setParent(cells);
    }
    _editGroup = cells->group();
    _editRow = row;
    _editKey = rows[row].cells[column].first;
    _editBefore = rows[row].cells[column].second;
    {
        const QSignalBlocker block(_editor);
        _editor->setText(_editBefore);
    }
    _editor->setGeometry(cells->editorRect(row, column));
    // Read out as its tooth and row: "Tooth 55, upper".
    _editor->setAccessibleName(QStringLiteral("Tooth %1, %2")
                                   .arg(_editKey.chopped(1), _editKey.endsWith(QLatin1Char('u'))
                                                                 ? QStringLiteral("upper")
                                                                 : QStringLiteral("lower")));
    cells->setEditing(row, column);
    _editor->show();
    _editor->setFocus(reason);
    cells->setFocusShown(_editor->hasFocus());
    if (reason == Qt::MouseFocusReason)
        _editor->setCursorPosition(_editor->cursorPositionAt(inCell - QPoint(1, 1)));
    else
        _editor->selectAll();
    if (_scroll)
        _scroll->ensureWidgetVisible(_editor, 0, 0);
}

void DentalChart::moveEditor(CellEditor::Move move) {
    if (!_editor || _editRow < 0)
        return;
    using Move = CellEditor::Move;
    if (move == Move::Out || move == Move::OutBack) {
        leaveCells(move == Move::Out);
        return;
    }
    const auto &groups = toothGroups();
    int g = 0;
    while (groups[size_t(g)].id != _editGroup)
        ++g;
    auto columnsOf = [this, &groups](int group, int r) {
        return int(_state->teeth[size_t(groups[size_t(group)].id)][r].cells.size());
    };
    int row = _editRow;
    int column = int(_state->teeth[size_t(_editGroup)][row].keys().indexOf(_editKey));
    switch (move) {
    case Move::Left: column = qMax(0, column - 1); break;
    case Move::Right: column = qMin(columnsOf(g, row) - 1, column + 1); break;
    case Move::RowStart: column = 0; break;
    case Move::RowEnd: column = columnsOf(g, row) - 1; break;
    case Move::Up:
    case Move::Down: {
        const bool down = move == Move::Down;
        int toGroup = g;
        int toRow = row + (down ? 1 : -1);
        if (toRow < 0 || toRow > 1) {
            toGroup += down ? 1 : -1;
            if (toGroup < 0 || toGroup >= int(groups.size()))
                return; // the top or the bottom row: the editor stays
            toRow = down ? 0 : 1;
        }
        // The cell whose middle stands nearest under or over this one's.
        ToothCells *from = cellsOf(_editGroup);
        ToothCells *to = cellsOf(groups[size_t(toGroup)].id);
        const int x = from->mapTo(window(), from->cellRect(row, column).center()).x();
        int best = 0;
        int bestDistance = INT_MAX;
        for (int c = 0; c < columnsOf(toGroup, toRow); ++c) {
            const int d = qAbs(to->mapTo(window(), to->cellRect(toRow, c).center()).x() - x);
            if (d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
        g = toGroup;
        row = toRow;
        column = best;
        break;
    }
    case Move::Out:
    case Move::OutBack: break;
    }
    openEditor(cellsOf(groups[size_t(g)].id), row, column, Qt::TabFocusReason);
}

void DentalChart::leaveCells(bool next) {
    // The focus goes on along the chain from the first or the last cells, as
    // it would from the first or the last cell.
    QWidget *from = cellsOf(next ? toothGroups().back().id : toothGroups().front().id);
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (qobject_cast<ToothCells *>(w) || w == _editor)
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(window())) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void DentalChart::onEditorText(const QString &typed) {
    if (!_editor || _editRow < 0)
        return;
    const QString kept = DentalChartState::fitCell(_editBefore, typed);
    if (kept != typed) {
        const QSignalBlocker block(_editor);
        _editor->setText(kept);
        _editor->setCursorPosition(int(kept.size()));
    }
    const QString before = _editBefore;
    _editBefore = kept;
    if (kept != before)
        _state->edit(_editGroup, _editRow, _editKey, kept);
}

void DentalChart::placeEditor() {
    if (!_editor || _editRow < 0)
        return;
    ToothCells *cells = cellsOf(_editGroup);
    const ToothRow &row = _state->teeth[size_t(_editGroup)][_editRow];
    const int column = int(row.keys().indexOf(_editKey));
    if (column < 0)
        return;
    const QString value = row.cells[column].second;
    if (_editor->text() != value) {
        const QSignalBlocker block(_editor);
        _editor->setText(value);
    }
    _editBefore = value;
    _editor->setGeometry(cells->editorRect(_editRow, column));
    cells->setEditing(_editRow, column);
}

QString DentalChart::cellText(ToothGroupId group, const QString &key) const {
    if (_editor && _editRow >= 0 && group == _editGroup && key == _editKey)
        return _editor->text();
    for (const ToothRow &row : _state->teeth[size_t(group)])
        for (const auto &cell : row.cells)
            if (cell.first == key)
                return cell.second;
    return {};
}

QRect DentalChart::cellRect(ToothGroupId group, const QString &key) const {
    ToothCells *cells = cellsOf(group);
    if (!cells)
        return {};
    const ToothGroup &rows = _state->teeth[size_t(group)];
    for (int r = 0; r < rows.size(); ++r) {
        const int column = int(rows[r].keys().indexOf(key));
        if (column >= 0) {
            const QRect local = cells->cellRect(r, column);
            return {cells->mapTo(this, local.topLeft()), local.size()};
        }
    }
    return {};
}

bool DentalChart::editCell(ToothGroupId group, const QString &key) {
    ToothCells *cells = cellsOf(group);
    if (!cells || _pages->currentWidget() != _chartPage)
        return false;
    const ToothGroup &rows = _state->teeth[size_t(group)];
    for (int r = 0; r < rows.size(); ++r) {
        const int column = int(rows[r].keys().indexOf(key));
        if (column >= 0) {
            openEditor(cells, r, column, Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

QLineEdit *DentalChart::editor() const { return _editor; }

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
