#pragma once

#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/icons.h"

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {
class ScreenStack;
class Spinner;
} // namespace velmora

// The layout kit of the list pages and their dialogs: dialogs with a title and
// an action row, captioned fields, list frames with their loading and empty
// states, the pieces of list rows.
namespace velmora::kit {

// The dialog's title in the main colour.
void tintTitle(QWidget *dialog);
// An action text in the main colour ("SUBMIT", "YES").
void tintAction(QPushButton *button);
// The round button with a white plus on the main colour, low at the right.
QPushButton *floatingAddButton(QWidget *parent, const QString &objectName);
void placeFloating(QPushButton *button);

// --- dialogs ---

// A dialog of the administration pages, deleted once it closes, its title in
// the main colour.
DarkDialog *pageDialog(QWidget *page, const QString &objectName, const QString &title,
                       DarkDialog::Options options = {});
// A question with CANCEL and YES (in the main colour); YES closes the dialog
// and then runs `onYes`. The caller opens it.
DarkDialog *confirmDialog(QWidget *page, const QString &objectName, const QString &title, const QString &question,
                          DarkDialog::Options options, std::function<void()> onYes);
// The small spinner at the right of a dialog's body (objectName
// "dialogSpinner"), hidden until the dialog is busy.
Spinner *dialogSpinner(DarkDialog *dialog);
// While busy the dialog's spinner shows in place of its actions.
void setBusy(DarkDialog *dialog, bool busy);
// A white field with a line under it and the glyph in front.
QLineEdit *dialogField(QWidget *parent, const QString &objectName, icons::Figure glyph);
// The same under its caption, both added to the dialog's body.
QLineEdit *captionedField(DarkDialog *dialog, const QString &caption, const QString &objectName, icons::Figure glyph);
// A page of its own with `child` in the middle (a spinner, a "nothing yet").
QWidget *centred(QWidget *parent, QWidget *child);
// Marks a dialog's field as the one a refusal names (a line in the warning
// colour under it, property "fault" set) or takes the mark away; the mark also
// goes as soon as the text is edited.
void markField(QLineEdit *field, bool fault);
// Awaits an action that answers with a notice and shows that notice, when
// there is one, over the dialog the action came from while it still exists.
QCoro::Task<void> noticeOver(QPointer<DarkDialog> dialog, QCoro::Task<QString> action);

// --- list rows ---

// The picture at the front of a row.
QLabel *rowIcon(QWidget *row, const QIcon &icon, int size);
// A text of a row, shown as plain text.
QLabel *rowText(QWidget *row, const QString &objectName, const QString &text, const QFont &font);

// The frame of an administration list: a spinner while the list loads, then
// the scrolling list, with the round add button low at the right.
class ListPage : public QWidget {
    Q_OBJECT
protected:
    ListPage(QWidget *parent, const QString &objectName, const QString &listName, const QMargins &listMargins,
             const QString &addButtonName);

    void resizeEvent(QResizeEvent *event) override;
    // Keeps the add button low at the right; a page with more to place extends it.
    virtual void placeAddButton();
    // The spinner while loading; after a failed load `failureText` with TRY
    // AGAIN (running what offerRetry gave), never an empty list; else the list.
    void showLoading(bool loading, bool failed, const QString &failureText);
    void offerRetry(std::function<void()> retry);
    // Tab reaches the round button after what the page has put in its list
    // (reading order: the rows, then the button floating over them).
    void putAddButtonLast();

    QWidget *_listPage = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QPushButton *_addButton = nullptr;

private:
    ScreenStack *_stack = nullptr;
};

} // namespace velmora::kit
