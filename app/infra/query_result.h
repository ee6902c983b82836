#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

using SqlText = std::optional<QString>; // absent means NULL

// One row of a result: every value is text or absent.
class QueryRow {
public:
    QueryRow() = default;
    QueryRow(std::shared_ptr<const QStringList> columns, std::vector<SqlText> values)
        : _columns(std::move(columns)), _values(std::move(values)) {}

    // The first column whose name equals `name`, ignoring letter case.
    // Throws DbError "There is no column with name: " + name.
    const SqlText &value(const QString &name) const;
    // The same value, or null when the row has no such column.
    const SqlText *find(QAnyStringView name) const;
    // Where that column is; -1 when the row has none.
    int indexOf(QAnyStringView name) const;
    // Throws DbError "Column index is out of range".
    const SqlText &at(int index) const;
    // Column name to value, in column order.
    QList<QPair<QString, SqlText>> toMap() const;

    // The value as text, with absent read as `absent` (screens commonly show "null").
    QString text(const QString &name, const QString &absent = QStringLiteral("null")) const;

    int size() const { return int(_values.size()); }
    const QStringList &columns() const;

private:
    std::shared_ptr<const QStringList> _columns;
    std::vector<SqlText> _values;
};

struct QueryResult {
    std::vector<QueryRow> rows;
    quint64 affectedRows = 0;
    quint64 insertId = 0;

    bool isEmpty() const { return rows.empty(); }
    const QueryRow &first() const;
};

} // namespace velmora
