#pragma once

#include <QString>
#include <functional>

class QLineEdit;

namespace velmora {

// What a money field keeps of its text after an edit typed key by key.
using AmountFilter = std::function<QString(const QString &text)>;

// Keeps `field` to `filter` after every edit. A key typed one by one goes as
// the filter cuts it (a letter, a second point, a minus where none is
// allowed), the cursor staying where the kept text puts it. Text that comes in
// at once (a paste, a drop: more than one character) is never cut to another
// number: blanks around it are dropped, and when the filter would still change
// what is left, the field keeps its previous text and the notice
// pastedNotAnAmountText() says why over the field's window ("3,000" is not 3,
// "1,5" is not 15). The field itself rewrites the text, so everything
// listening to it hears only the kept text.
void installAmountFilter(QLineEdit *field, AmountFilter filter);
// The record's amount fields: filterAmount's pattern of the role.
void installRecordAmountFilter(QLineEdit *field, bool isAdmin);
QString pastedNotAnAmountText();

} // namespace velmora
