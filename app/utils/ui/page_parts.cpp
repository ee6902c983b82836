#include "app/utils/ui/page_parts.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QList>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace velmora::page_parts {

void setUpWhitePage(QWidget *page, const QString &objectName) {
    page->setObjectName(objectName);
    page->setFocusPolicy(Qt::ClickFocus);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
}

void takeFocus(QWidget *page) {
    if (QWidget *f = page->focusWidget())
        f->clearFocus();
    page->setFocus(Qt::MouseFocusReason);
}

void showChoices(QComboBox *box, const QStringList &options, const std::optional<QString> &current) {
    showChoices(box, options, current ? int(options.indexOf(*current)) : -1);
}

void showChoices(QComboBox *box, const QStringList &options, int current) {
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != options) {
        box->clear();
        box->addItems(options);
    }
    box->setCurrentIndex(current);
}

void shareScrollBarPalettes(QAbstractScrollArea *area) {
    // Every brush set: the widget then takes the palette as it is, sharing its
    // colours and so its identity, instead of making new colours merged with
    // its parent's. A handful of colour sets at most, kept for the process.
    static QList<QPalette> shared;
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        if (!bar)
            continue;
        QPalette colours = bar->palette();
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                colours.setBrush(g, r, colours.brush(g, r));
            }
        auto found = std::find(shared.cbegin(), shared.cend(), colours);
        if (found == shared.cend()) {
            shared.append(colours);
            found = shared.cend() - 1;
        }
        bar->setPalette(*found);
    }
}

} // namespace velmora::page_parts
