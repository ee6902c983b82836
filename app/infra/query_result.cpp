/*
 * Reads a result row by column name or by index. The column names come from a list shared by the
 * row, and each value is optional text. A missing column, a bad index or an empty result is turned
 * into a DbError.
 */
#include "infra/query_result.h"

#include "infra/db_error.h"

namespace velmora {

const QStringList &QueryRow::columns() const {
    // A row made by the default constructor has no column list, so the empty list is returned and
    // every lookup by name finds nothing.
    static const QStringList none;
    return _columns ? *_columns : none;
}

int QueryRow::indexOf(QAnyStringView name) const {
    const QStringList &cols = columns();
    // The loop is bounded by both lengths, so a list longer than the values never indexes past
    // them. With duplicate names, the first one wins.
    for (int i = 0; i < cols.size() && i < int(_values.size()); ++i) {
        if (QAnyStringView::compare(cols[i], name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const SqlText *QueryRow::find(QAnyStringView name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &_values[size_t(i)];
}

const SqlText &QueryRow::value(const QString &name) const {
    if (const SqlText *v = find(name))
        return *v;
    throw DbError(QStringLiteral("There is no column with name: ") + name);
}

const SqlText &QueryRow::at(int index) const {
    if (index < 0 || index >= int(_values.size()))
        throw DbError(QStringLiteral("Column index is out of range"));
    return _values[size_t(index)];
}

QList<QPair<QString, SqlText>> QueryRow::toMap() const {
    QList<QPair<QString, SqlText>> out;
    const QStringList &cols = columns();
    for (int i = 0; i < cols.size() && i < int(_values.size()); ++i)
        out.append({cols[i], _values[size_t(i)]});
    return out;
}

QString QueryRow::text(const QString &name, const QString &absent) const {
    const SqlText &v = value(name);
    // An empty SqlText is SQL NULL, so it becomes `absent`. A missing column still throws from
    // value.
    return v ? *v : absent;
}

const QueryRow &QueryResult::first() const {
    if (rows.empty())
        throw DbError(QStringLiteral("The statement returned no rows"));
    return rows.front();
}

} // namespace velmora
