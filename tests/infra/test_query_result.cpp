// A result's rows read from the one buffer they share: texts decoded as Qt
// decodes UTF-8, NULL apart from empty, cells and rows kept apart, and rows
// that outlive the result they came in.
#include "engine/infra/db_error.h"
#include "engine/infra/query_result.h"

#include <QTest>

using namespace velmora;

Q_DECLARE_METATYPE(std::vector<QByteArray>)

namespace {

// A result of `columns` columns filled row by row from `cells` (a null
// QByteArray is NULL), as the connection fills it.
std::vector<QueryRow> resultOf(const QStringList &columns, const std::vector<QByteArray> &cells) {
    auto data = std::make_shared<QueryData>(columns);
    qsizetype bytes = 0;
    for (const QByteArray &c : cells)
        bytes += c.size();
    data->reserve(qsizetype(cells.size()) / columns.size(), bytes);
    for (const QByteArray &c : cells) {
        if (c.isNull())
            data->appendNull();
        else
            data->appendUtf8(c.constData(), c.size());
    }
    std::shared_ptr<const QueryData> shared = std::move(data);
    std::vector<QueryRow> rows;
    for (qsizetype r = 0; r < shared->rowCount(); ++r)
        rows.emplace_back(shared, r);
    return rows;
}

} // namespace

class TestQueryResult : public QObject {
    Q_OBJECT
private slots:
    // Each text reads as QString::fromUtf8 reads it, whatever the texts
    // before it in the buffer took.
    void textsDecodeAsQtDoes_data() {
        QTest::addColumn<std::vector<QByteArray>>("cells");
        auto add = [](const char *name, std::vector<QByteArray> cells) { QTest::newRow(name) << cells; };
        add("ascii", {"Single Vision Blue", "+1.25 Dsph", "450.00"});
        add("empty texts", {"", "a", ""});
        add("NUL inside", {QByteArray("a\0b", 3), "c"});
        add("two, three and four bytes", {"Zo\xC3\xAB", "\xE2\x82\xB1 500", "\xF0\x9F\xA6\xB7 tooth"});
        add("a byte order mark", {"\xEF\xBB\xBFxyz", "x"});
        add("a lone continuation byte", {"a\x80z", "next"});
        add("a sequence cut short at the end", {"ab\xE2\x82", "next"});
        add("an overlong form", {"\xC0\xAF", "next"});
        add("an encoded surrogate", {"\xED\xA0\x80", "next"});
        add("non-ASCII then ASCII then non-ASCII", {"\xC3\xB1o\xC3\xB1o", "plain", "\xC3\xA9"});
    }
    void textsDecodeAsQtDoes() {
        QFETCH(std::vector<QByteArray>, cells);
        QStringList columns;
        for (size_t i = 0; i < cells.size(); ++i)
            columns << QStringLiteral("c%1").arg(i);
        // Two rows of the same cells, so the second starts after whatever the first took.
        std::vector<QByteArray> twice = cells;
        twice.insert(twice.end(), cells.begin(), cells.end());
        const std::vector<QueryRow> rows = resultOf(columns, twice);
        QCOMPARE(rows.size(), size_t(2));
        for (const QueryRow &row : rows) {
            for (int i = 0; i < int(cells.size()); ++i) {
                const QString expected = QString::fromUtf8(cells[size_t(i)]);
                const SqlText v = row.at(i);
                QVERIFY(v.has_value());
                QCOMPARE(*v, expected);
                QVERIFY(!v->isNull()); // an empty text is not NULL
                QCOMPARE(row.view(i), QStringView(expected));
                QVERIFY(!row.isNull(i));
            }
        }
    }

    // Reading by name, by place and whole, with NULL among the cells.
    void rowsReadByNameAndPlace() {
        const std::vector<QueryRow> rows = resultOf(
            {"LensID", "grade", "note"}, {"1", "-0.25", QByteArray(), "2", QByteArray(), "", "3", "+1.00", "x"});
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0].text("GRADE"), QStringLiteral("-0.25"));
        QCOMPARE(rows[0].text("note"), QStringLiteral("null"));
        QCOMPARE(rows[1].text("grade", QStringLiteral("-")), QStringLiteral("-"));
        QVERIFY(rows[1].value("note").has_value()); // empty, not NULL
        QVERIFY(rows[1].isNull(1) && !rows[1].isNull(2));
        QCOMPARE(rows[2].at(0), SqlText(QStringLiteral("3")));

        QVERIFY(!rows[0].find(u"missing").has_value());
        const std::optional<SqlText> null = rows[0].find(u"Note");
        QVERIFY(null.has_value() && !null->has_value());
        QCOMPARE(rows[2].indexOf(u"NOTE"), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, rows[0].value("missing"));
        QVERIFY_THROWS_EXCEPTION(DbError, rows[0].at(3));
        QVERIFY_THROWS_EXCEPTION(DbError, rows[0].at(-1));

        const QList<QPair<QString, SqlText>> map = rows[2].toMap();
        QCOMPARE(map.size(), 3);
        QCOMPARE(map[1].first, QStringLiteral("grade"));
        QCOMPARE(map[1].second, SqlText(QStringLiteral("+1.00")));
        // The rows of one result share one list of names.
        QCOMPARE(&rows[0].columns(), &rows[2].columns());
    }

    // A row copied out of its result still reads its own cells after the
    // result is gone.
    void rowOutlivesItsResult() {
        QueryRow kept;
        {
            QueryResult r;
            r.rows = resultOf({"a", "b"}, {"first", "1", "second \xC3\xA9", QByteArray()});
            kept = r.rows[1];
        }
        QCOMPARE(kept.text("a"), QString::fromUtf8("second \xC3\xA9"));
        QVERIFY(!kept.value("b").has_value());
    }

    // A row made on its own from names and values: as many cells as values.
    void rowOfItsOwn() {
        const QueryRow row(std::make_shared<const QStringList>(QStringList{"id", "name", "extra"}),
                           {QStringLiteral("7"), std::nullopt});
        QCOMPARE(row.size(), 2);
        QCOMPARE(row.text("id"), QStringLiteral("7"));
        QVERIFY(!row.value("name").has_value());
        QCOMPARE(row.indexOf(u"extra"), -1);
        const QueryRow none;
        QCOMPARE(none.size(), 0);
        QVERIFY(none.columns().isEmpty());
        QVERIFY_THROWS_EXCEPTION(DbError, none.at(0));
    }
};

QTEST_GUILESS_MAIN(TestQueryResult)
#include "test_query_result.moc"
