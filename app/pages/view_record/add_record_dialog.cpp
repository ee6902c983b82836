/*
 * Implements the "Add Record" dialog for one treatment entry. Each field starts from the shared
 * RecordDrafts object and writes back into it as the user types, so the typed values live in the
 * drafts rather than only in the dialog. Submit fills an EntryInput and awaits
 * record_actions::addEntry. On success it clears the drafts, closes the dialog and runs the
 * context's reload; when the patient is gone it closes and leaves for the patient list; any other
 * failure shows a notice and then re-enables the buttons.
 */
#include "app/pages/view_record/record_dialog_parts.h"
#include "app/pages/view_record/record_dialogs.h"
#include "app/utils/ui/amount_field.h"
#include "app/utils/ui/notice.h"
#include "engine/utils/ui/fonts.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

namespace velmora {

namespace {

using namespace record_dialog_parts;

// "Add Record": one treatment entry with its balance change.
class AddRecordDialog : public DarkDialog {
public:
    // The dialog is parented to `record` and closes on a click outside it; `_drafts` is a guarded
    // pointer to the context's drafts.
    AddRecordDialog(QWidget *record, RecordContext context)
        : DarkDialog(record, QStringLiteral("Add Record"),
                     Options{.upperCaseTitle = false, .closeOnOutsideClick = true, .opensChildWindows = true}),
          _record(record), _context(std::move(context)), _drafts(_context.drafts) {
        setObjectName(QStringLiteral("addRecordDialog"));
        // The dental dialog labels its fields in the default font, the optical one in Montserrat.
        const QFont labelFont = _context.department == Department::Dental ? QFont() : fonts::montserrat(14);
        keepOfferedBranch(_drafts, _context.branchChoices);
        addDateField(this, _drafts, _context.isAdmin);
        _procedure = addField(this, QStringLiteral("Procedure"), QStringLiteral("procedureField"), _drafts->procedure,
                              labelFont);
        // The procedure is cut to 255 characters as it is typed.
        _procedure->setMaxLength(255);
        _charged = addField(this, QStringLiteral("Amount Charged"), QStringLiteral("chargedField"), _drafts->charged,
                            labelFont);
        _paid = addField(this, QStringLiteral("Amount Paid"), QStringLiteral("paidField"), _drafts->paid, labelFont);
        installRecordAmountFilter(_charged, _context.isAdmin);
        installRecordAmountFilter(_paid, _context.isAdmin);
        _branch = addBranchChoice(this, _context.branchChoices, _drafts->entryBranch);

        // Each writer checks `d`, so once the drafts object is destroyed, later edits are simply
        // not stored.
        QPointer<RecordDrafts> d(_drafts);
        connect(_procedure, &QLineEdit::textChanged, this, [d](const QString &t) {
            if (d)
                d->procedure = t;
        });
        connect(_charged, &QLineEdit::textChanged, this, [d](const QString &t) {
            if (d)
                d->charged = t;
        });
        connect(_paid, &QLineEdit::textChanged, this, [d](const QString &t) {
            if (d)
                d->paid = t;
        });
        connect(_branch, &QComboBox::currentIndexChanged, this, [this, d] {
            if (d)
                d->entryBranch = chosenBranch(_branch);
        });

        // Cancel only closes the dialog; Submit starts the coroutine without awaiting it.
        _actions = addCancelSubmit(
            this, [this] { close(); }, [this] { submit(); });
    }

private:
    QCoro::Task<void> submit() {
        // After each co_await the dialog may have been closed and destroyed, so members are
        // touched only while `self` is still live.
        QPointer<AddRecordDialog> self(this);
        // The buttons stay busy while the request runs.
        _actions.setBusy(true);
        record_actions::EntryInput in;
        in.department = _context.department;
        in.patientID = _context.patientID;
        in.isAdmin = _context.isAdmin;
        // The day comes from the drafts, which the date field fills, rather than from a line edit.
        in.day = _drafts->day;
        in.now = QDateTime::currentDateTime();
        in.encoder = _context.userName;
        in.procedure = _procedure->text();
        in.charged = _charged->text();
        in.paid = _paid->text();
        in.branch = _drafts->entryBranch;
        // The context and the drafts pointer are copied into the coroutine frame before the await,
        // because the success path still needs them after the dialog is gone.
        const RecordContext context = _context;
        const QPointer<RecordDrafts> drafts = _drafts;
        const record_actions::Outcome out = co_await record_actions::addEntry(in);
        if (out.ok) {
            // What follows a saved entry happens whatever became of the dialog:
            // fields kept after a save would book it again.
            if (drafts) {
                drafts->procedure.clear();
                drafts->charged.clear();
                drafts->paid.clear();
                drafts->entryBranch.clear();
            }
            if (self) {
                _actions.setBusy(false);
                close();
            }
            // The reload runs even when the dialog no longer exists.
            if (context.reload)
                context.reload();
            co_return;
        }
        // The entry's patient no longer exists: the dialog closes and the app moves to the patient
        // list with the message.
        if (out.patientGone) {
            if (self)
                close();
            leaveGonePatient(out.message);
            co_return;
        }
        // For any other failure there is nothing to show once the dialog is gone.
        if (!self)
            co_return;
        // The buttons stay busy until the notice has been dismissed.
        co_await showNotice(this, out.message);
        if (self)
            _actions.setBusy(false);
    }

    QPointer<QWidget> _record;
    RecordContext _context;
    QPointer<RecordDrafts> _drafts;
    QLineEdit *_procedure = nullptr;
    QLineEdit *_charged = nullptr;
    QLineEdit *_paid = nullptr;
    QComboBox *_branch = nullptr;
    Actions _actions;
};

} // namespace

void showAddRecordDialog(QWidget *record, RecordContext context) {
    present(new AddRecordDialog(record, std::move(context)), record);
}

} // namespace velmora
