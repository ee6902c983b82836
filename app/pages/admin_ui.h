#pragma once

#include <QColor>
#include <QIcon>
#include <QList>

class QFrame;
class QPushButton;
class QWidget;

namespace velmora::admin {

// Small line pictures of the administration pages, drawn at run time.
enum class Glyph { House, Person, Lock, Eye, EyeOff, Delete, AddPermission, EditPermissions, Plus };

QIcon glyphIcon(Glyph glyph, const QColor &ink = QColor(0x42, 0x42, 0x42));

// The dialog's title in the main colour.
void tintTitle(QWidget *dialog);
// An action text in the main colour ("SUBMIT", "YES").
void tintAction(QPushButton *button);
// The thin line between list entries.
QFrame *divider(QWidget *parent, const QColor &color = QColor(0xE0, 0xE0, 0xE0));
// The round button with a white plus on the main colour, low at the right.
QPushButton *floatingAddButton(QWidget *parent, const QString &objectName);
void placeFloating(QPushButton *button);

} // namespace velmora::admin
