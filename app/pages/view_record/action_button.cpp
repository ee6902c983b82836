#include "app/pages/view_record/action_button.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/icons.h"
#include "engine/utils/ui/fonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
QString roundStyle(int size) {
    const QString main = AppColors::mainColor().name();
    return QStringLiteral("QToolButton { background-color: %1; border: none; border-radius: %2px; }"
                          "QToolButton:hover { background-color: %3; }"
                          "QToolButton:disabled { background-color: #9e9e9e; }")
        .arg(main)
        .arg(size / 2)
        .arg(AppColors::mainColor().darker(115).name());
}
} // namespace

RecordActionButton::RecordActionButton(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("actionButtonArea"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    _actions = new QWidget(this);
    _actionsLayout = new QVBoxLayout(_actions);
    _actionsLayout->setContentsMargins(0, 0, 4, 0); // the small buttons centred over the large one
    _actionsLayout->setSpacing(10);
    column->addWidget(_actions);

    auto *mainRow = new QHBoxLayout;
    mainRow->addStretch(1);
    _main = new QToolButton(this);
    _main->setObjectName(QStringLiteral("actionButton"));
    _main->setFixedSize(56, 56);
    _main->setIconSize(QSize(26, 26));
    _main->setStyleSheet(roundStyle(56));
    _main->setProperty("cornerRadius", 28); // the focus ring goes round
    _main->setCursor(Qt::PointingHandCursor);
    connect(_main, &QToolButton::clicked, this, [this] {
        setOpen(!_open);
        emit openChanged(_open);
    });
    mainRow->addWidget(_main);
    column->addLayout(mainRow);
    updateLook();
}

void RecordActionButton::addAction(const QString &key, const QString &label, const QIcon &icon,
                                   std::function<void()> onChoose) {
    auto *row = new QWidget(_actions);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addStretch(1);
    auto choose = [onChoose = std::move(onChoose)] {
        if (onChoose)
            onChoose();
    };
    if (!label.isEmpty()) {
        auto *text = new QPushButton(label, row);
        text->setObjectName(QStringLiteral("actionLabel_") + key);
        text->setFont(fonts::poppins(14));
        text->setCursor(Qt::PointingHandCursor);
        text->setStyleSheet(QStringLiteral("QPushButton { background-color: white; color: #212121; border: none;"
                                           " border-radius: 6px; padding: 6px 12px; }"));
        text->setProperty("cornerRadius", 6);
        connect(text, &QPushButton::clicked, this, choose);
        line->addWidget(text);
    }
    auto *button = new QToolButton(row);
    button->setObjectName(QStringLiteral("action_") + key);
    button->setToolTip(label);
    button->setFixedSize(48, 48);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(roundStyle(48));
    button->setProperty("cornerRadius", 24);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, choose);
    line->addWidget(button);
    _actionsLayout->insertWidget(0, row); // unfolds upward: the first action sits lowest
    updateLook();
}

void RecordActionButton::setOpen(bool open) {
    _open = open;
    updateLook();
}

void RecordActionButton::keyPressEvent(QKeyEvent *event) {
    if (_open && event->key() == Qt::Key_Escape) {
        setOpen(false);
        emit openChanged(false);
        _main->setFocus(Qt::OtherFocusReason); // the focus stays on what is still shown
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordActionButton::updateLook() {
    _actions->setVisible(_open);
    _main->setIcon(icons::icon(_open ? icons::Figure::Close : icons::Figure::Add, Qt::white, 26));
    _main->setToolTip(_open ? QStringLiteral("Close") : QStringLiteral("Actions"));
    adjustSize();
}

} // namespace velmora
