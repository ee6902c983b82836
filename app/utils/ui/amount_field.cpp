#include "app/utils/ui/amount_field.h"

#include "app/utils/ui/notice.h"
#include "engine/logs/log.h"
#include "engine/model/amounts.h"
#include "engine/utils/detached_task.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace velmora {

namespace {

// The number of digits is not limited here: a digit refused in the middle of
// typing would leave a number nobody typed, so SUBMIT refuses an amount beyond
// the rule instead.
class AmountValidator : public QValidator {
public:
    AmountValidator(QLineEdit *field, AmountFilter filter)
        : QValidator(field), _field(field), _filter(std::move(filter)), _last(field->text()) {
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { _last = text; });
    }

    State validate(QString &input, int &pos) const override {
        const QString kept = _filter(input);
        if (kept == input)
            return Acceptable;
        // What this edit put in: the text between what it kept of the last
        // text's start and of its end.
        qsizetype head = 0;
        while (head < input.size() && head < _last.size() && input[head] == _last[head])
            ++head;
        qsizetype tail = 0;
        while (tail < input.size() - head && tail < _last.size() - head &&
               input[input.size() - 1 - tail] == _last[_last.size() - 1 - tail])
            ++tail;
        const QString added = input.mid(head, input.size() - head - tail);
        if (added.size() > 1) {
            const QString trimmed = added.trimmed();
            const QString whole = input.left(head) + trimmed + input.right(tail);
            if (!trimmed.isEmpty() && _filter(whole) == whole) {
                input = whole;
                pos = int(head + trimmed.size());
                return Acceptable;
            }
            QPointer<QWidget> over = _field->window();
            QTimer::singleShot(0, _field, [over] {
                if (over)
                    runDetached(showNotice(over, pastedNotAnAmountText()), logs::app());
            });
            return Invalid; // the field goes back to its previous text
        }
        // The cursor keeps its place among the characters that stay.
        pos = int(qMin(_filter(input.left(pos)).size(), kept.size()));
        input = kept;
        return Acceptable;
    }

private:
    QLineEdit *_field;
    AmountFilter _filter;
    QString _last; // the field's text before the edit being checked
};

} // namespace

QString pastedNotAnAmountText() { return QStringLiteral("The pasted text is not an amount."); }

void installAmountFilter(QLineEdit *field, AmountFilter filter) {
    field->setValidator(new AmountValidator(field, std::move(filter)));
}

void installRecordAmountFilter(QLineEdit *field, bool isAdmin) {
    installAmountFilter(field, [isAdmin](const QString &text) { return filterAmount(text, isAdmin); });
}

} // namespace velmora
