/*
 * Builds the small shared controls of the report pages: a plain drop-down, the branch picker, the
 * picker arrow, the header divider, the retry button and a chart glyph. BranchPicker::add creates
 * a spinner, a retry button and a drop-down in one header row. show() then toggles them from the
 * state, so that at most one is visible: the spinner while loading, the retry after a failure
 * unless the page shows failures itself, and otherwise the drop-down.
 */
#include "app/pages/reports/report_controls.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/message_bar.h"
#include "app/utils/ui/page_parts.h"
#include "app/utils/ui/spinner.h"
#include "engine/model/branch_name.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace velmora::report_controls {

QComboBox *plainDropDown(QWidget *parent, const QString &objectName, int pixelSize) {
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setFont(fonts::poppins(pixelSize, QFont::Light));
    // The box widens to its longest entry, so long branch names are not cut.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(
        QStringLiteral("QComboBox { border: none; background: transparent; color: black; padding: 2px 6px; }"
                       "QComboBox::drop-down { border: none; width: 26px; }"
                       "QComboBox::down-arrow { image: url(%1); width: 18px; height: 18px; }"
                       "QComboBox QAbstractItemView { color: black; background: white;"
                       " selection-background-color: #EEEEEE; selection-color: black; }")
            .arg(QStringLiteral(":/images/dropdown_arrow.svg")));
    return box;
}

BranchPicker BranchPicker::add(QWidget *parent, QHBoxLayout *row, int pixelSize,
                               std::function<void(const QString &)> chosen, std::function<void()> retried) {
    BranchPicker p;
    p.spinner = new Spinner(parent);
    p.spinner->setFixedSize(28, 28);
    row->addWidget(p.spinner);
    p.retry = retryButton(parent, QStringLiteral("branchRetry"));
    // The parent as context ends the connection when the parent widget is destroyed.
    QObject::connect(p.retry, &QPushButton::clicked, parent, std::move(retried));
    row->addWidget(p.retry);
    QComboBox *box = plainDropDown(parent, QStringLiteral("branchDropDown"), pixelSize);
    box->setAccessibleName(QStringLiteral("Branch"));
    p.dropDown = box;
    // By place, not by text: the placeholder and a branch of the same name differ.
    QObject::connect(box, &QComboBox::currentIndexChanged, parent, [box, chosen = std::move(chosen)](int index) {
        if (index >= 0)
            chosen(index > 0 ? box->currentText() : QString());
    });
    row->addWidget(box);
    return p;
}

void BranchPicker::show(bool loading, bool failed, const QStringList &choices, const QString &branch,
                        const QString &told) const {
    spinner->setVisible(loading);
    retry->setVisible(!loading && failed && !failureOnPage);
    // A failed read says so once in the message bar: TRY AGAIN alone does not.
    const bool shownFailed = !loading && failed && !failureOnPage;
    // The property remembers whether this failure was already told; it goes back to false when the
    // failure ends, so a later failure shows the bar again.
    if (shownFailed && !retry->property("toldFailed").toBool())
        showMessageBar(retry, told);
    retry->setProperty("toldFailed", shownFailed);
    dropDown->setVisible(!loading && !failed);
    // Refilling the box would fire currentIndexChanged and report a choice the user never made.
    const QSignalBlocker quiet(dropDown); // what the state holds is no choice
    page_parts::showChoices(dropDown, choices, choiceOfBranch(choices, branch));
}

QToolButton *pickerArrow(QWidget *parent, const QString &objectName, const QColor &color) {
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    // Only the object name "monthButton" gets the month tooltip; any other name gets the day one.
    b->setToolTip(objectName == QLatin1String("monthButton") ? QStringLiteral("Choose a month")
                                                             : QStringLiteral("Choose a day"));
    b->setIcon(icons::icon(icons::Figure::ChevronDown, color));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QFrame *headerDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("headerDivider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(2);
    QColor c = AppColors::mainColor();
    // An alpha of 64 out of 255 draws the main colour at about a quarter strength.
    line->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, 64); border: none;")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
    return line;
}

QPushButton *retryButton(QWidget *parent, const QString &objectName) {
    auto *b = new QPushButton(QStringLiteral("TRY AGAIN"), parent);
    b->setObjectName(objectName);
    b->setFont(fonts::montserrat(13, QFont::DemiBold));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; background: transparent; }")
            .arg(AppColors::mainColor().name()));
    return b;
}

QLabel *chartGlyph(QWidget *parent, const QColor &color, int size) {
    // Drawn at 48 by 48 with a 5-pixel round-capped pen, then scaled down smoothly to the asked
    // size, so small glyphs stay antialiased.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(6, 38);
    path.lineTo(18, 22);
    path.lineTo(28, 30);
    path.lineTo(42, 10);
    p.drawPath(path);
    p.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pm.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The fixed size stops layouts from stretching the label around the pixmap.
    label->setFixedSize(size, size);
    return label;
}

} // namespace velmora::report_controls
