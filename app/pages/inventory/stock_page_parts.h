#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QToolButton;
class QWidget;

namespace velmora {
class DarkDialog;
}

// The pieces the three stock pages build alike.
namespace velmora::stock_parts {

// Starts a page's action that nobody awaits (a button's, the first load): a
// failure it lets out is logged and shown in the page's message bar.
void start(QWidget *page, QCoro::Task<void> task);
void start(QWidget *page, QCoro::Task<bool> task); // the outcome is dropped

// The page's "Search" field and the magnifier button at its end.
QLineEdit *searchField(QWidget *page);
QToolButton *searchButton(QWidget *page);

// "Type: " and a text, one line of a dialog.
void addInfoLine(DarkDialog *dialog, const QString &label, const QString &text);
// "Quantity: " with its field.
QLineEdit *addQuantityLine(DarkDialog *dialog, const QString &objectName);

// What a field of an add dialog is for, shown by the glyph in front of it.
enum class FieldKind { Number, Letters, Money };
// A field under its label in the dialog's body.
QLineEdit *addField(DarkDialog *dialog, const QString &label, const QString &objectName, FieldKind kind);

// A dark dropdown of `choices` with `current` selected.
QComboBox *choice(QWidget *parent, const QStringList &choices, const QString &current, const QString &objectName);

} // namespace velmora::stock_parts
