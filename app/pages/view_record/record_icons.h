#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace velmora::record_icons {

enum class Kind { Back, Info, Delete, Add, Close, Table, Person, Document, File, Mail };

// A small flat icon of `kind` in `color`.
QIcon icon(Kind kind, const QColor &color, int size = 24);
// A picture of the compiled-in assets (":/images/..."), drawn at `size`.
QIcon picture(const QString &resource, int size = 24);

} // namespace velmora::record_icons
