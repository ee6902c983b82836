#include "engine/infra/sql_render.h"

#include "engine/infra/db_error.h"
#include "engine/model/amounts.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

struct Occurrence {
    qsizetype start;  // position of the colon
    qsizetype length; // colon and name
    QString name;
};

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Where a quoted text, quoted name or comment that starts at `i` ends (the
// index after it), or `i` when none starts there. An unterminated one runs to
// the end of the statement.
qsizetype skipQuotedOrComment(const QString &sql, qsizetype i) {
    const qsizetype n = sql.size();
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"' || c == u'`') {
        // '...' and "..." know backslash escapes; a doubled quote is two
        // texts side by side, which reads the same. `...` has no escapes.
        const bool escapes = c != u'`';
        qsizetype j = i + 1;
        while (j < n) {
            if (escapes && sql[j] == u'\\') {
                j += 2;
                continue;
            }
            if (sql[j] == c)
                return j + 1;
            ++j;
        }
        return n;
    }
    const bool dashComment = c == u'-' && i + 1 < n && sql[i + 1] == u'-' &&
                             (i + 2 >= n || sql[i + 2].isSpace() || sql[i + 2].unicode() < 0x20);
    if (c == u'#' || dashComment) {
        const qsizetype eol = sql.indexOf(u'\n', i);
        return eol < 0 ? n : eol + 1;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
        const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
        return close < 0 ? n : close + 2;
    }
    return i;
}

// Every ":name" of the statement itself: none inside a quoted text, a quoted
// name or a comment.
std::vector<Occurrence> scanOccurrences(const QString &sql) {
    std::vector<Occurrence> out;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype after = skipQuotedOrComment(sql, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (sql[i] == u':') {
            qsizetype j = i + 1;
            while (j < sql.size() && isNameChar(sql[j]))
                ++j;
            if (j > i + 1) {
                out.push_back({i, j - i, sql.mid(i + 1, j - i - 1)});
                i = j;
                continue;
            }
        }
        ++i;
    }
    return out;
}

// The names of the statement last asked for on this thread: a screen sends
// the same text again and again (the next page, a new search), and each is
// looked at twice, before it goes to the connection's thread and there. The
// answer holds until the next call on the same thread.
const std::vector<Occurrence> &findOccurrences(const QString &sql) {
    thread_local QString lastSql;
    thread_local std::vector<Occurrence> last;
    if (sql != lastSql) {
        last = scanOccurrences(sql);
        lastSql = sql;
    }
    return last;
}

bool isAbsent(const QVariant &v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }

QByteArray quoted(const QByteArray &utf8, const Escaper &escape) { return '\'' + escape(utf8) + '\''; }

} // namespace

QByteArray doublingEscaper(const QByteArray &text) {
    QByteArray out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\\')
            out.append("\\\\");
        else
            out.append(c);
    }
    out.replace("'", "''");
    return out;
}

QByteArray renderValue(const QVariant &value, const Escaper &escape) {
    if (isAbsent(value))
        return QByteArrayLiteral("NULL");
    // An exact decimal literal: the server keeps it exact, in a column and in
    // arithmetic ("balance + 12.50"), where a quoted text would be a double.
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().text().toLatin1();
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar: return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throw DbError(QStringLiteral("A number that is not finite cannot be stored"));
        QByteArray s = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        if (!s.contains('.') && !s.contains('e') && !s.contains('E'))
            s.append(".0");
        return s;
    }
    case QMetaType::QString: return quoted(value.toString().toUtf8(), escape);
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        QByteArray list;
        list.reserve(bytes.size() * 5 + 2);
        list.append('[');
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                list.append(", ");
            list.append(QByteArray::number(uchar(bytes[i])));
        }
        list.append(']');
        return quoted(list, escape);
    }
    case QMetaType::QDateTime: {
        const QDateTime local = value.toDateTime().toLocalTime();
        return quoted(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8(), escape);
    }
    case QMetaType::QDate: return quoted(value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8(), escape);
    default: return quoted(value.toString().toUtf8(), escape);
    }
}

QStringList usedParameterNames(const QString &sql) {
    QStringList names;
    for (const Occurrence &o : findOccurrences(sql))
        names.append(o.name);
    return names;
}

void checkParameters(const QString &sql, const Params &params) {
    if (params.isEmpty())
        return;
    for (const Occurrence &o : findOccurrences(sql)) {
        if (!params.contains(o.name))
            throw DbError(QStringLiteral("There is no parameter with name: ") + o.name);
    }
    // Of the values, only a real number can be refused (one that is not
    // finite); the others are rendered when the statement is sent.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int type = it.value().typeId();
        if (type == QMetaType::Double || type == QMetaType::Float)
            renderValue(it.value(), doublingEscaper);
    }
}

QByteArray renderStatement(const QString &sql, const Params &params, const Escaper &escape) {
    if (params.isEmpty())
        return sql.toUtf8();
    const std::vector<Occurrence> &occurrences = findOccurrences(sql);
    QByteArray out;
    out.reserve(sql.size() + 64);
    qsizetype pos = 0;
    QHash<QString, QByteArray> rendered;
    for (const Occurrence &o : occurrences) {
        auto it = params.constFind(o.name);
        if (it == params.cend())
            throw DbError(QStringLiteral("There is no parameter with name: ") + o.name);
        auto r = rendered.find(o.name);
        if (r == rendered.end())
            r = rendered.insert(o.name, renderValue(it.value(), escape));
        out.append(QStringView(sql).mid(pos, o.start - pos).toUtf8());
        out.append(r.value());
        pos = o.start + o.length;
    }
    out.append(QStringView(sql).mid(pos).toUtf8());
    return out;
}

} // namespace velmora
