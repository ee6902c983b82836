#include "app/pages/reports/day_list_page.h"

#include "app/pages/view_record/view_record.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/elided_label.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/spinner.h"
#include "app/utils/ui/title_bar.h"
#include "engine/texts/messages.h"
#include "engine/utils/ui/fonts.h"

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

// A list row that reports a click (press and release on it) with its index.
class ClickRow : public QWidget {
public:
    ClickRow(QWidget *parent, std::function<void(int)> onClick) : QWidget(parent), _onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("ClickRow:hover { background: #F5F5F5; }"));
    }

    QLabel *title = nullptr;
    QLabel *subtitle = nullptr; // patients only
    QLabel *trailing = nullptr;

protected:
    void mousePressEvent(QMouseEvent *e) override { _down = e->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent *e) override {
        const bool click = _down && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        _down = false;
        if (click && _onClick)
            _onClick(property("rowIndex").toInt());
    }

private:
    std::function<void(int)> _onClick;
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

DayListPage::DayListPage(QWidget *parent, const QString &objectName, const QColor &spinnerColor, RowKind kind)
    : QWidget(parent), _kind(kind) {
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

    _model = new DayListModel(this);
    connect(_model, &QAbstractItemModel::modelReset, this, &DayListPage::syncRows);
    connect(_model, &QAbstractItemModel::rowsInserted, this, &DayListPage::syncRows);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, &DayListPage::syncRows);
    connect(_model, &QAbstractItemModel::dataChanged, this, &DayListPage::syncRows);
}

void DayListPage::showPhase(bool loading, bool failed) {
    _header->setVisible(!loading);
    _stack->setCurrentIndex(loading ? 0 : failed ? 2 : 1);
}

void DayListPage::syncRows() {
    const int count = _model->rowCount();
    // Rows past the end go with the divider above them.
    while (_rows.size() > count) {
        QWidget *row = _rows.takeLast();
        row->hide();
        row->deleteLater();
        if (!_dividers.isEmpty()) {
            QWidget *line = _dividers.takeLast();
            line->hide();
            line->deleteLater();
        }
    }
    for (int i = 0; i < count; ++i) {
        if (i == _rows.size())
            _rows.append(_kind == RowKind::Branch ? addBranchRow() : addPatientRow());
        auto *row = static_cast<ClickRow *>(_rows.at(i));
        const QModelIndex at = _model->index(i);
        const QString title = at.data(Qt::DisplayRole).toString();
        const QString trailing = at.data(DayListModel::TrailingRole).toString();
        row->setProperty("rowIndex", i);
        if (_kind == RowKind::Branch) {
            row->setProperty("branch", title);
            static_cast<ElidedLabel *>(row->title)->setFullText(title);
            row->trailing->setText(trailing);
            row->trailing->setVisible(!trailing.isEmpty());
        } else {
            row->setProperty("name", title);
            row->title->setText(title);
            row->subtitle->setText(at.data(DayListModel::SubtitleRole).toString());
            row->trailing->setText(trailing);
        }
    }
    _listPage->updateGeometry();
}

QWidget *DayListPage::startRow(const QString &objectName) {
    // Before the stretch that ends the list.
    if (_listLayout->count() > 1) {
        QFrame *line = thinDivider(_listPage);
        _dividers.append(line);
        _listLayout->insertWidget(_listLayout->count() - 1, line);
    }
    auto *row = new ClickRow(_listPage, [this](int index) { emit rowClicked(index); });
    row->setObjectName(objectName);
    row->setMinimumHeight(60);
    _listLayout->insertWidget(_listLayout->count() - 1, row);
    return row;
}

QWidget *DayListPage::addBranchRow() {
    auto *row = static_cast<ClickRow *>(startRow(QStringLiteral("branchRow")));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(14);
    QLabel *icon = kit::rowIcon(row, icons::icon(icons::Figure::Home, QColor(0x42, 0x42, 0x42)), 28); // filled
    icon->setObjectName(QStringLiteral("branchIcon"));
    line->addWidget(icon);
    // A long name ends in an ellipsis, never cut mid-word (the whole name is the tool tip).
    auto *name = new ElidedLabel(QString(), row);
    name->setObjectName(QStringLiteral("branchName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(fonts::poppins(20, QFont::Medium));
    line->addWidget(name, 1);
    row->title = name;
    // Hidden, and so without room, while there is no total.
    row->trailing = kit::rowText(row, QStringLiteral("branchTotal"), QString(), fonts::poppins(18));
    line->addWidget(row->trailing);
    return row;
}

QWidget *DayListPage::addPatientRow() {
    auto *row = static_cast<ClickRow *>(startRow(QStringLiteral("patientRow")));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(14);
    line->addWidget(kit::rowIcon(row, icons::icon(icons::Figure::Person, QColor(0x42, 0x42, 0x42)), 30));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    row->title = kit::rowText(row, QStringLiteral("patientName"), QString(), fonts::poppins(17, QFont::Medium));
    row->subtitle = kit::rowText(row, QStringLiteral("patientSubtitle"), QString(), fonts::poppins(15, QFont::Bold));
    row->title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(row->title);
    texts->addWidget(row->subtitle);
    line->addLayout(texts, 1);
    row->trailing = kit::rowText(row, QStringLiteral("patientTrailing"), QString(), fonts::poppins(16));
    line->addWidget(row->trailing);
    return row;
}

void DayListPage::openRecord(QObject *owner, std::function<void()> reload, std::optional<QString> department) {
    Navigator *nav = Navigator::instance();
    if (!nav)
        return;
    auto *record = new ViewRecord(nullptr, std::move(department));
    connect(record, &QObject::destroyed, owner, std::move(reload));
    nav->push(record);
}

void DayListPage::leave() { Navigator::leave(this); }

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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("No patients yet"));
    QPushButton *ok = dialog->addAction(QStringLiteral("OK"), [dialog] { dialog->accept(); });
    ok->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    dialog->setDefaultAction(ok);
    dialog->open();
}

} // namespace velmora
