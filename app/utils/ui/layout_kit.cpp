#include "app/utils/ui/layout_kit.h"
#include "app/utils/ui/message_bar.h"

#include "app/utils/app_colors.h"
#include "app/utils/ui/focus_return.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"
#include "app/utils/ui/notice.h"
#include "app/utils/ui/screen_stack.h"
#include "app/utils/ui/spinner.h"
#include "engine/utils/ui/fonts.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora::kit {

void tintTitle(QWidget *dialog) {
    if (auto *title = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle")))
        title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
}

void tintAction(QPushButton *button) {
    button->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
}

QPushButton *floatingAddButton(QWidget *parent, const QString &objectName) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(QStringLiteral("Add"));
    button->setFixedSize(56, 56);
    button->setIcon(icons::icon(icons::Figure::BoldPlus, Qt::white));
    button->setIconSize(QSize(26, 26));
    button->setCursor(Qt::PointingHandCursor);
    // The keyboard's focus: a dark ring, as on the record's round button.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 28px; }"
                                         "QPushButton:focus { border: 2px solid #212121; }"
                                         "QPushButton:pressed { background-color: #E65100; }")
                              .arg(AppColors::mainColor().name()));
    button->setProperty("cornerRadius", 28); // the focus ring goes round
    // A message bar leaves it free: it stays in place, so a click at its
    // place never misses, on every page that has one.
    keepFreeOfMessageBar(button);
    pressOnEnter(button);
    return button;
}

void placeFloating(QPushButton *button) {
    QWidget *parent = button->parentWidget();
    button->move(parent->width() - button->width() - 20, parent->height() - 20 - button->height());
    button->raise();
}

// --- dialogs ---------------------------------------------------------------------------

DarkDialog *pageDialog(QWidget *page, const QString &objectName, const QString &title, DarkDialog::Options options) {
    auto *dialog = new DarkDialog(page, title, options);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    tintTitle(dialog);
    return dialog;
}

DarkDialog *confirmDialog(QWidget *page, const QString &objectName, const QString &title, const QString &question,
                          DarkDialog::Options options, std::function<void()> onYes) {
    DarkDialog *dialog = pageDialog(page, objectName, title, options);
    dialog->addText(question);
    dialog->addAction(QStringLiteral("CANCEL"));
    tintAction(dialog->addAction(QStringLiteral("YES"), [dialog, onYes = std::move(onYes)] {
        dialog->close();
        onYes();
    }));
    return dialog;
}

Spinner *dialogSpinner(DarkDialog *dialog) { return dialog->busySpinner(); }

void setBusy(DarkDialog *dialog, bool busy) {
    if (dialog)
        dialog->setBusy(busy);
}

QLineEdit *dialogField(QWidget *parent, const QString &objectName, icons::Figure glyph) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setFont(fonts::montserrat(15));
    // The focus thickens the line and turns it white; the padding gives back
    // the pixel, so that nothing moves.
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: none;"
                                        " border-bottom: 1px solid #9E9E9E; padding: 6px; }"
                                        "QLineEdit:focus { border-bottom: 2px solid white; padding-bottom: 5px; }"));
    field->addAction(icons::icon(glyph, Qt::white), QLineEdit::LeadingPosition);
    return field;
}

QLineEdit *captionedField(DarkDialog *dialog, const QString &caption, const QString &objectName, icons::Figure glyph) {
    auto *label = new QLabel(caption, dialog);
    label->setFont(fonts::montserrat(13));
    dialog->body()->addWidget(label);
    QLineEdit *field = dialogField(dialog, objectName, glyph);
    dialog->body()->addWidget(field);
    return field;
}

QWidget *centred(QWidget *parent, QWidget *child) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

void markField(QLineEdit *field, bool fault) {
    if (!field || field->property("fault").toBool() == fault)
        return;
    if (!field->property("unmarkedStyle").isValid()) {
        field->setProperty("unmarkedStyle", field->styleSheet());
        QObject::connect(field, &QLineEdit::textEdited, field, [field] { markField(field, false); });
    }
    field->setProperty("fault", fault);
    const QString unmarked = field->property("unmarkedStyle").toString();
    field->setStyleSheet(fault
                             ? unmarked + QStringLiteral(" QLineEdit, QLineEdit:focus { border-bottom: 2px solid %1; }")
                                              .arg(AppColors::expensesColor().name())
                             : unmarked);
}

QCoro::Task<void> noticeOver(QPointer<DarkDialog> dialog, QCoro::Task<QString> action) {
    const QString notice = co_await std::move(action);
    // The dialog is a child of its page: it is gone when the page is.
    if (dialog && !notice.isEmpty())
        co_await showNotice(dialog, notice);
}

// --- list rows -------------------------------------------------------------------------

QLabel *rowIcon(QWidget *row, const QIcon &icon, int size) {
    auto *label = new QLabel(row);
    label->setPixmap(icon.pixmap(size, size));
    return label;
}

QLabel *rowText(QWidget *row, const QString &objectName, const QString &text, const QFont &font) {
    auto *label = new QLabel(text, row);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// --- list page -------------------------------------------------------------------------

ListPage::ListPage(QWidget *parent, const QString &objectName, const QString &listName, const QMargins &listMargins,
                   const QString &addButtonName)
    : QWidget(parent) {
    setObjectName(objectName);
    fonts::load();
    // White like the other pages of the main screen; the list inherits it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    _stack = new ScreenStack(this);
    frame->addWidget(_stack);

    auto *scroll = new QScrollArea(_stack);
    scroll->setObjectName(listName);
    scroll->setWidgetResizable(true);
    // No stop of its own for Tab, where nothing shows the focus: the keyboard
    // goes to the controls inside, and the area scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    _listPage = new QWidget(scroll);
    _listLayout = new QVBoxLayout(_listPage);
    _listLayout->setContentsMargins(listMargins);
    _listLayout->setSpacing(0);
    scroll->setWidget(_listPage);
    _stack->setContent(scroll);

    _addButton = floatingAddButton(this, addButtonName);
    // A reload hides the list and the button: the keyboard comes back to them.
    returnFocusAfterHide(scroll);
    returnFocusAfterHide(_addButton);
}

void ListPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeAddButton();
}

void ListPage::placeAddButton() { placeFloating(_addButton); }

void ListPage::showLoading(bool loading, bool failed, const QString &failureText) {
    if (loading)
        _stack->showLoading();
    else if (failed)
        _stack->showFailed(failureText);
    else
        _stack->showContent();
}

void ListPage::putAddButtonLast() {
    // A widget given its parent again goes to the end of its window's Tab
    // order; the button is hidden until the page's first state shows it.
    _addButton->hide();
    _addButton->setParent(nullptr);
    _addButton->setParent(this);
}

void ListPage::offerRetry(std::function<void()> retry) { _stack->offerRetry(std::move(retry)); }

} // namespace velmora::kit
