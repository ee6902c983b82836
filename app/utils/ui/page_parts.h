#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QWidget;

// What the patient list and the registration form do alike.
namespace velmora::page_parts {

// A white page that takes the focus when clicked.
void setUpWhitePage(QWidget *page, const QString &objectName);

// A press on the page itself: the field being edited lets go of the focus and
// the page takes it.
void takeFocus(QWidget *page);

// `options` in `box`, refilled only when they differ, with `current` selected,
// or nothing when it is absent or not among them.
void showChoices(QComboBox *box, const QStringList &options, const std::optional<QString> &current);

} // namespace velmora::page_parts
