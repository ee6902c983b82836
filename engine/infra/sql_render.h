#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace velmora {

// Parameter values by name. A value is absent (an invalid QVariant or nullptr),
// text (QString), an integer, a real number, a bool, a list of byte values
// (QByteArray), or a date-time (QDateTime); anything else is sent as its text.
using Params = QVariantMap;

// Turns the UTF-8 bytes of a text into the bytes that go between single quotes.
using Escaper = std::function<QByteArray(const QByteArray &)>;

// Backslashes doubled, then single quotes doubled. Safe under the default SQL
// mode; the live connection uses the connector's own escaping instead.
QByteArray doublingEscaper(const QByteArray &text);

// The rendered form of one value. Throws DbError for a real number that is not finite.
QByteArray renderValue(const QVariant &value, const Escaper &escape);

// The names used outside quoted texts, quoted names and comments, left to
// right, in the order they occur.
QStringList usedParameterNames(const QString &sql);

// Fails with "There is no parameter with name: " + name for the first used name
// that `params` lacks, and for a value that cannot be sent. Sends nothing.
void checkParameters(const QString &sql, const Params &params);

// The statement as the server receives it. An empty map sends `sql` unchanged.
QByteArray renderStatement(const QString &sql, const Params &params, const Escaper &escape);

} // namespace velmora
