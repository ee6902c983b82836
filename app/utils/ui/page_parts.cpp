#include "app/utils/ui/page_parts.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QList>
#include <QPalette>
#include <QScrollBar>
#include <QSet>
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

namespace {

// Every brush of `colours` set, as one palette shared with every other widget
// of the same colours: the widget then takes the palette as it is, sharing its
// identity, instead of making new colours merged with its parent's. A few
// dozen colour sets at most, kept for the process.
struct SharedPalettes {
    QList<QPalette> palettes;
    QSet<qint64> keys;

    QPalette of(QPalette colours) {
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                colours.setBrush(g, r, colours.brush(g, r));
            }
        for (const QPalette &p : std::as_const(palettes))
            if (p == colours)
                return p;
        palettes.append(colours);
        keys.insert(colours.cacheKey());
        return colours;
    }
};
SharedPalettes &shared() {
    static SharedPalettes s;
    return s;
}

void ownViewportSheet(QWidget *w) {
    auto *area = qobject_cast<QAbstractScrollArea *>(w);
    QWidget *viewport = area ? area->viewport() : nullptr;
    if (viewport && viewport->testAttribute(Qt::WA_StyledBackground) && viewport->styleSheet().isEmpty())
        viewport->setStyleSheet(QStringLiteral("/* the viewport's own */"));
}

void share(QWidget *w) {
    if (!shared().keys.contains(w->palette().cacheKey()))
        w->setPalette(shared().of(w->palette()));
}

class ShareWhenShown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched == parent())
            sharePalettes(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void shareScrollBarPalettes(QAbstractScrollArea *area) {
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        if (bar)
            share(bar);
}

void sharePalettes(QWidget *root) {
    root->ensurePolished(); // the widget and everything in it
    // A viewport's own sheet may give it a palette anew: before it is shared.
    // Each area comes before its viewport.
    ownViewportSheet(root);
    share(root);
    for (QWidget *w : root->findChildren<QWidget *>()) {
        ownViewportSheet(w);
        share(w);
    }
}

void sharePalettesWhenShown(QWidget *root) { root->installEventFilter(new ShareWhenShown(root)); }

} // namespace velmora::page_parts
