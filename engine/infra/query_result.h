#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

using SqlText = std::optional<QString>; // absent means NULL

// The texts of a whole result in one buffer, with where each cell ends in it:
// a result of many lines costs a few allocations instead of one per cell, and
// a cell becomes a QString only when it is read as one. Cells are added row
// by row, column by column; once filled, the data is only read (rows on
// another thread share it).
class QueryData {
public:
    QueryData() = default;
    explicit QueryData(QStringList columns) : _columns(std::move(columns)) {}

    // Room for `rows` rows whose texts hold at most `units` UTF-16 units in
    // all (a UTF-8 text of n bytes never needs more than n).
    void reserve(qsizetype rows, qsizetype units);
    // The next cell: text sent as UTF-8 (read as QString::fromUtf8 reads it),
    // a text, or NULL.
    void appendUtf8(const char *text, qsizetype bytes);
    void append(QStringView text);
    void appendNull();

    const QStringList &columns() const { return _columns; }
    int columnCount() const { return int(_columns.size()); }
    // Whole rows only: a row still being added does not count.
    qsizetype rowCount() const { return _columns.isEmpty() ? 0 : qsizetype(_ends.size()) / _columns.size(); }

    // A cell by row and column position, both in range.
    bool isNull(qsizetype row, int column) const { return (_ends[cell(row, column)] & kNull) != 0; }
    // The cell's text without copying it; empty for NULL. Valid while the data lives.
    QStringView view(qsizetype row, int column) const;
    SqlText value(qsizetype row, int column) const;

private:
    static constexpr quint64 kNull = quint64(1) << 63;
    size_t cell(qsizetype row, int column) const { return size_t(row) * size_t(_columns.size()) + size_t(column); }
    qsizetype start(size_t cell) const { return cell == 0 ? 0 : qsizetype(_ends[cell - 1] & ~kNull); }

    QStringList _columns;
    std::vector<char16_t> _text;
    std::vector<quint64> _ends; // per cell, where its text ends in `_text`; the top bit marks NULL
};

// One row of a result: every value is text or absent. A row refers to its
// result's data, which lives as long as any of its rows.
class QueryRow {
public:
    QueryRow() = default;
    // A row of its own (a result of one row).
    QueryRow(const std::shared_ptr<const QStringList> &columns, const std::vector<SqlText> &values);
    QueryRow(std::shared_ptr<const QueryData> data, qsizetype row) : _data(std::move(data)), _row(row) {}

    // The first column whose name equals `name`, ignoring letter case.
    // Throws DbError "There is no column with name: " + name.
    SqlText value(const QString &name) const;
    // The same value, or absent when the row has no such column.
    std::optional<SqlText> find(QAnyStringView name) const;
    // Where that column is; -1 when the row has none.
    int indexOf(QAnyStringView name) const;
    // Throws DbError "Column index is out of range".
    SqlText at(int index) const;
    // The text at a column position in range, without copying it; NULL reads
    // as empty. Valid while the row's result lives.
    QStringView view(int index) const { return _data->view(_row, index); }
    bool isNull(int index) const { return _data->isNull(_row, index); }
    // Column name to value, in column order.
    QList<QPair<QString, SqlText>> toMap() const;

    // The value as text, with absent read as `absent` (screens commonly show "null").
    QString text(const QString &name, const QString &absent = QStringLiteral("null")) const;

    int size() const { return _data ? _data->columnCount() : 0; }
    // The column names; the rows of one result share one list.
    const QStringList &columns() const;
    // The data this row reads from, and its place there.
    const QueryData *data() const { return _data.get(); }
    qsizetype index() const { return _row; }

private:
    std::shared_ptr<const QueryData> _data;
    qsizetype _row = 0;
};

struct QueryResult {
    std::vector<QueryRow> rows;
    quint64 affectedRows = 0;
    quint64 insertId = 0;

    bool isEmpty() const { return rows.empty(); }
    const QueryRow &first() const;
};

} // namespace velmora
