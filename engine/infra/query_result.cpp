#include "engine/infra/query_result.h"

#include "engine/infra/db_error.h"

namespace velmora {

namespace {

// The non-null start of an empty text, so that an empty cell reads as an
// empty QString rather than a null one (as QString::fromUtf8 gives it).
const char16_t kEmpty[1] = {0};

} // namespace

void QueryData::reserve(qsizetype rows, qsizetype units) {
    _ends.reserve(size_t(rows) * size_t(_columns.size()));
    _text.reserve(size_t(units));
}

void QueryData::appendUtf8(const char *text, qsizetype bytes) {
    const size_t at = _text.size();
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    unsigned char high = 0;
    for (qsizetype i = 0; i < bytes; ++i)
        high |= in[i];
    if (high < 0x80) { // ASCII: each byte is its unit
        _text.resize(at + size_t(bytes));
        char16_t *out = _text.data() + at;
        for (qsizetype i = 0; i < bytes; ++i)
            out[i] = char16_t(in[i]);
    } else {
        // Anything else is decoded by Qt itself, so that malformed sequences
        // read exactly as they always have.
        const QString decoded = QString::fromUtf8(text, bytes);
        _text.insert(_text.end(), decoded.utf16(), decoded.utf16() + decoded.size());
    }
    _ends.push_back(quint64(_text.size()));
}

void QueryData::append(QStringView text) {
    _text.insert(_text.end(), text.utf16(), text.utf16() + text.size());
    _ends.push_back(quint64(_text.size()));
}

void QueryData::appendNull() { _ends.push_back(quint64(_text.size()) | kNull); }

QStringView QueryData::view(qsizetype row, int column) const {
    const size_t c = cell(row, column);
    const qsizetype from = start(c);
    const qsizetype to = qsizetype(_ends[c] & ~kNull);
    return to == from ? QStringView(kEmpty, 0) : QStringView(_text.data() + from, to - from);
}

SqlText QueryData::value(qsizetype row, int column) const {
    if (isNull(row, column))
        return std::nullopt;
    const QStringView v = view(row, column);
    return QString(reinterpret_cast<const QChar *>(v.utf16()), v.size());
}

QueryRow::QueryRow(const std::shared_ptr<const QStringList> &columns, const std::vector<SqlText> &values) {
    // The row holds as many cells as values; a column without a value is left
    // out, a value without a column gets a nameless one.
    QStringList names = columns ? *columns : QStringList();
    names.resize(qsizetype(values.size()));
    auto data = std::make_shared<QueryData>(std::move(names));
    for (const SqlText &v : values) {
        if (v)
            data->append(*v);
        else
            data->appendNull();
    }
    _data = std::move(data);
}

const QStringList &QueryRow::columns() const {
    static const QStringList none;
    return _data ? _data->columns() : none;
}

int QueryRow::indexOf(QAnyStringView name) const {
    const QStringList &cols = columns();
    for (int i = 0; i < cols.size(); ++i) {
        if (QAnyStringView::compare(cols[i], name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<SqlText> QueryRow::find(QAnyStringView name) const {
    const int i = indexOf(name);
    if (i < 0)
        return std::nullopt;
    return _data->value(_row, i);
}

SqlText QueryRow::value(const QString &name) const {
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("There is no column with name: ") + name);
    return _data->value(_row, i);
}

SqlText QueryRow::at(int index) const {
    if (index < 0 || index >= size())
        throw DbError(QStringLiteral("Column index is out of range"));
    return _data->value(_row, index);
}

QList<QPair<QString, SqlText>> QueryRow::toMap() const {
    QList<QPair<QString, SqlText>> out;
    const QStringList &cols = columns();
    out.reserve(cols.size());
    for (int i = 0; i < cols.size(); ++i)
        out.append({cols[i], _data->value(_row, i)});
    return out;
}

QString QueryRow::text(const QString &name, const QString &absent) const {
    const SqlText v = value(name);
    return v ? *v : absent;
}

const QueryRow &QueryResult::first() const {
    if (rows.empty())
        throw DbError(QStringLiteral("The statement returned no rows"));
    return rows.front();
}

} // namespace velmora
