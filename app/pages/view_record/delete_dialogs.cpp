/*
 * Shows the confirmations for deleting one treatment entry or a whole patient. In each dialog
 * "CANCEL" only closes it, while "YES" closes it and starts a coroutine that is never awaited.
 * That coroutine waits on record_actions and reports the outcome in a message bar.
 * leaveGonePatient moves from a record whose patient no longer exists to the patient list.
 */
#include "app/pages/view_record/record_dialog_parts.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/utils/navigator.h"

#include <QPointer>

namespace velmora {

namespace {

using namespace record_dialog_parts;

// Started by "YES" and not awaited: reports its own outcome.
QCoro::Task<void> deleteEntryNow(QPointer<QWidget> record, RecordContext context, QString treatmentID) {
    const record_actions::Outcome out =
        co_await record_actions::deleteEntry(context.department, context.patientID, treatmentID);
    // Once the record screen is gone, no outcome is shown at all.
    if (!record)
        co_return;
    messageBar(record, out.message);
    // The record reloads only after a successful delete.
    if (out.ok && context.reload)
        context.reload();
}

QCoro::Task<void> deletePatientNow(QPointer<QWidget> record, RecordContext context) {
    const record_actions::Outcome out = co_await record_actions::deletePatient(context.department, context.patientID);
    if (!record)
        co_return;
    // A failed delete keeps the user on the record and shows the message there.
    if (!out.ok) {
        messageBar(record, out.message);
        co_return;
    }
    // The record goes; the list shows beside the side menu.
    Navigator *nav = Navigator::instance();
    // When there is no navigator, or showPatientList returns false, the message goes on the
    // record; otherwise it goes on the navigator, because the record is being left.
    if (!nav || !nav->showPatientList()) {
        messageBar(record, out.message);
        co_return;
    }
    messageBar(nav, out.message);
}

} // namespace

// Without a navigator this does nothing, not even show the message.
void leaveGonePatient(const QString &text) {
    Navigator *nav = Navigator::instance();
    if (!nav)
        return;
    nav->showPatientList();
    messageBar(nav, text);
}

void showDeleteEntryDialog(QWidget *record, RecordContext context, QString treatmentID) {
    auto *dialog = new DarkDialog(record, QStringLiteral("Confirm Record Delete"));
    dialog->setObjectName(QStringLiteral("deleteEntryDialog"));
    dialog->addText(QStringLiteral("Are you sure you want to delete this record?"));
    dialog->addAction(QStringLiteral("CANCEL"));
    QPointer<QWidget> r(record);
    // The callback keeps the record as a guarded pointer and takes its own copies of the context
    // and the treatment id.
    dialog->addAction(QStringLiteral("YES"),
                      [dialog, r, context = std::move(context), treatmentID = std::move(treatmentID)] {
                          dialog->close();
                          // The returned task is dropped; the coroutine carries on by itself and
                          // reports its own outcome.
                          deleteEntryNow(r, context, treatmentID);
                      });
    present(dialog, record);
}

void showDeletePatientDialog(QWidget *record, RecordContext context) {
    auto *dialog = new DarkDialog(record, QStringLiteral("Confirm Patient Delete"));
    dialog->setObjectName(QStringLiteral("deletePatientDialog"));
    dialog->addText(QStringLiteral("Are you sure you want to delete this patient including all records and balances?"));
    dialog->addAction(QStringLiteral("CANCEL"));
    QPointer<QWidget> r(record);
    dialog->addAction(QStringLiteral("YES"), [dialog, r, context = std::move(context)] {
        dialog->close();
        deletePatientNow(r, context);
    });
    present(dialog, record);
}

} // namespace velmora
