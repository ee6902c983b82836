#pragma once

#include "pages/view_record/record_dialogs.h"
#include "utils/ui/dark_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Spinner;

namespace record_dialog_parts {

// "Jan 5, 2026", the way the record writes a day.
QString shownDay(const QDate &day);

// A label over a field, added to `dialog`'s body.
QLineEdit *addField(DarkDialog *dialog, const QString &label, const QString &objectName, const QString &text,
                    const QFont &labelFont);
// The read-only Date field; an administrator gets the picker button (1900-01-01 to 2100-01-01).
QLineEdit *addDateField(DarkDialog *dialog, RecordDrafts *drafts, bool isAdmin);
// A dropdown of `choices` showing `current` (objectName given).
QComboBox *addChoice(QWidget *parent, const QStringList &choices, const QString &current, const QString &objectName);
// A row with the home icon and the branch dropdown.
QComboBox *addBranchChoice(DarkDialog *dialog, const QStringList &choices, const QString &current);

// The CANCEL / SUBMIT actions and the spinner that stands in their place while busy.
struct Actions {
    QPushButton *cancel = nullptr;
    QPushButton *submit = nullptr;
    Spinner *spinner = nullptr;
    void setBusy(bool busy);
};
Actions addCancelSubmit(DarkDialog *dialog, std::function<void()> cancel, std::function<void()> submit,
                        const QString &submitText = QStringLiteral("SUBMIT"));

// Shows `dialog` over `record` and deletes it when it closes.
void present(DarkDialog *dialog, QWidget *record);

// A message bar in the window of `record` (or of the navigator when the record is gone).
void messageBar(QWidget *record, const QString &text, bool defaultFont = false);

} // namespace record_dialog_parts
} // namespace velmora
