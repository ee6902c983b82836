#include "utils/ui/page_parts.h"

#include <QComboBox>
#include <QPalette>
#include <QWidget>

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
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != options) {
        box->clear();
        box->addItems(options);
    }
    box->setCurrentIndex(current ? box->findText(*current) : -1);
}

} // namespace velmora::page_parts
