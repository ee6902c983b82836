/*
 * Provides a page for day lists: a header row above a stacked area with three faces, a spinner, a
 * scrolling list of rows, and an error text with a retry button. Callers pick the face with
 * showPhase, empty the list with clearRows and add branch or patient rows through startRow, which
 * puts a thin divider between rows and keeps a trailing stretch last. Each row reports its index
 * through rowClicked. openRecord pushes a record view onto the navigator and runs a reload once
 * that view is destroyed.
 */
#include "pages/day_list_page.h"

#include "utils/ui/elided_label.h"
#include "utils/ui/layout_kit.h"
#include "pages/view_record/view_record.h"
#include "utils/navigator.h"
#include "utils/ui/title_bar.h"
#include "utils/app_colors.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/icons.h"
#include "texts/messages.h"
#include "utils/ui/page_parts.h"
#include "utils/ui/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace velmora {

namespace {

// A list row that reports a click (press and release on it).
class ClickRow : public QWidget {
public:
    ClickRow(QWidget *parent, std::function<void()> onClick) : QWidget(parent), _onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        // A plain QWidget paints a style sheet background, including the hover colour, only with
        // WA_StyledBackground set.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("ClickRow:hover { background: #F5F5F5; }"));
    }

protected:
    // Remembers whether the press was with the left button.
    void mousePressEvent(QMouseEvent *e) override { _down = e->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent *e) override {
        // A click needs a left press and a left release inside the row. Pressing and then dragging
        // out before releasing gives no click, and every release clears the pressed flag.
        const bool click = _down && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        _down = false;
        if (click && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
    bool _down = false;
};

QFrame *thinDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("listDivider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1); // 0.6 rounds up to one device pixel
    line->setStyleSheet(QStringLiteral("background-color: rgba(66, 66, 66, 153); border: none;"));
    return line;
}

} // namespace

DayListPage::DayListPage(QWidget *parent, const QString &objectName, const QColor &spinnerColor) : QWidget(parent) {
    page_parts::setUpWhitePage(this, objectName);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 8);
    outer->setSpacing(8);

    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("dayListHeader"));
    _headerLayout = new QHBoxLayout(_header);
    _headerLayout->setContentsMargins(0, 0, 0, 0);
    _headerLayout->setSpacing(10);
    outer->addWidget(_header);

    // Faces are added in the order 0 spinner, 1 list, 2 error, which showPhase relies on.
    _stack = new QStackedLayout;
    outer->addLayout(_stack, 1);

    auto *spinner = new Spinner(this, spinnerColor);
    _stack->addWidget(kit::centred(this, spinner));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dayList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _listPage = new QWidget(scroll);
    _listPage->setObjectName(QStringLiteral("dayListRows"));
    _listLayout = new QVBoxLayout(_listPage);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    // The stretch stays last and keeps the rows at the top. startRow inserts in front of it.
    _listLayout->addStretch(1);
    scroll->setWidget(_listPage);
    _stack->addWidget(scroll);

    auto *error = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(error);
    errorLayout->addStretch(1);
    _errorText = new QLabel(messages::genericError(), error);
    _errorText->setObjectName(QStringLiteral("loadError"));
    _errorText->setFont(fonts::montserrat(16));
    _errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(_errorText);
    auto *retry = new QPushButton(QStringLiteral("TRY AGAIN"), error);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setFont(fonts::montserrat(14, QFont::DemiBold));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 16px; }")
                             .arg(AppColors::mainColor().name()));
    connect(retry, &QPushButton::clicked, this, &DayListPage::retryRequested);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(2);
    _stack->addWidget(error);
}

void DayListPage::showPhase(bool loading, bool failed) {
    // The header is hidden only while loading, so it stays visible over the error face.
    _header->setVisible(!loading);
    // For example, loading gives 0, a failure gives 2, and loaded rows give 1.
    _stack->setCurrentIndex(loading ? 0 : failed ? 2 : 1);
}

void DayListPage::clearRows() {
    kit::clearLayout(_listLayout);
    // The ending stretch is added back so startRow can keep inserting in front of it.
    _listLayout->addStretch(1);
}

QWidget *DayListPage::startRow(int index, const QString &objectName) {
    // Before the stretch that ends the list.
    if (_listLayout->count() > 1)
        _listLayout->insertWidget(_listLayout->count() - 1, thinDivider(_listPage));
    // The index is captured by value, so each row reports its own position.
    auto *row = new ClickRow(_listPage, [this, index] { emit rowClicked(index); });
    row->setObjectName(objectName);
    row->setProperty("rowIndex", index);
    row->setMinimumHeight(60);
    _listLayout->insertWidget(_listLayout->count() - 1, row);
    return row;
}

QWidget *DayListPage::addBranchRow(int index, const QString &branch, const QString &trailing) {
    QWidget *row = startRow(index, QStringLiteral("branchRow"));
    row->setProperty("branch", branch);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(14);
    QLabel *icon = kit::rowIcon(row, icons::icon(icons::Figure::Home, QColor(0x42, 0x42, 0x42)), 28); // filled
    icon->setObjectName(QStringLiteral("branchIcon"));
    line->addWidget(icon);
    // A long name ends in an ellipsis, never cut mid-word (the whole name is the tool tip).
    auto *name = new ElidedLabel(branch, row);
    name->setObjectName(QStringLiteral("branchName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(fonts::poppins(20, QFont::Medium));
    line->addWidget(name, 1);
    // The trailing total is added only when there is text for it.
    if (!trailing.isEmpty()) {
        QLabel *total = kit::rowText(row, QStringLiteral("branchTotal"), trailing, fonts::poppins(18));
        line->addWidget(total);
    }
    return row;
}

QWidget *DayListPage::addPatientRow(int index, const QString &name, const QString &subtitle, const QString &trailing) {
    QWidget *row = startRow(index, QStringLiteral("patientRow"));
    row->setProperty("name", name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(14);
    line->addWidget(kit::rowIcon(row, icons::icon(icons::Figure::Person, QColor(0x42, 0x42, 0x42)), 30));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = kit::rowText(row, QStringLiteral("patientName"), name, fonts::poppins(17, QFont::Medium));
    QLabel *sub = kit::rowText(row, QStringLiteral("patientSubtitle"), subtitle, fonts::poppins(15, QFont::Bold));
    // With an Ignored horizontal policy, long names and subtitles shrink with the row instead of
    // widening it.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    QLabel *code = kit::rowText(row, QStringLiteral("patientTrailing"), trailing, fonts::poppins(16));
    line->addWidget(code);
    return row;
}

void DayListPage::openRecord(QObject *owner, std::function<void()> reload, std::optional<QString> department) {
    Navigator *nav = Navigator::instance();
    // Without a navigator, nothing opens and no reload runs.
    if (!nav)
        return;
    auto *record = new ViewRecord(nullptr, std::move(department));
    // `owner` is the connection's context, so the reload is dropped if the owner is destroyed
    // before the record view.
    connect(record, &QObject::destroyed, owner, std::move(reload));
    nav->push(record);
}

void DayListPage::leave() { Navigator::leave(this); }

// Asks the layout to recompute the list size after rows were added.
void DayListPage::finishRows() { _listPage->updateGeometry(); }

QToolButton *DayListPage::addBackArrow() {
    auto *back = title_bar::backArrow(_header);
    _headerLayout->addWidget(back);
    return back;
}

QLabel *DayListPage::addHeaderTitle(const QString &objectName) {
    auto *label = new QLabel(_header);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fonts::poppins(21));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    // The Ignored policy and the 40 pixel minimum let a long title shrink inside the header rather
    // than push the other header parts out.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(40);
    _headerLayout->addWidget(label, 1);
    return label;
}

void DayListPage::showNoPatientsDialog() {
    DarkDialog::Options options;
    options.upperCaseTitle = false;
    auto *dialog = new DarkDialog(this, QString(), options);
    dialog->setObjectName(QStringLiteral("noPatientsDialog"));
    // The dialog deletes itself when closed, since nothing else keeps a pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("No patients yet"));
    QPushButton *ok = dialog->addAction(QStringLiteral("OK"), [dialog] { dialog->accept(); });
    ok->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    dialog->setDefaultAction(ok);
    dialog->open();
}

} // namespace velmora
