/*
 * Converts rows of the patient tables to `PatientRecord` and builds that table's SQL, all driven
 * by the `kAll` column list. Reading finds each column's position by name and copies it into the
 * record through the column's member pointer. The insert, duplicate check, edit and edited select
 * each walk `kAll` in order and keep the columns that apply to the department. Because of this, a
 * new row in `kAll` reaches every statement and every read without changes here.
 */
#include "engine/pages/patient_record.h"

#include <array>
#include <iterator>

namespace velmora {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr size_t kCount = std::size(patient_columns::kAll);

// Where each column is in a result; -1 where it lacks one.
struct Columns {
    // Positions come from looking up the name in the row's column list; a name the result lacks
    // gives -1.
    explicit Columns(const QueryRow &row) {
        for (size_t i = 0; i < kCount; ++i)
            at[i] = row.indexOf(patient_columns::kAll[i].name);
    }
    std::array<int, kCount> at{};
};

// A negative position yields an absent value, so a SELECT without a column leaves that field
// absent rather than failing.
SqlText column(const QueryRow &row, int index) { return index < 0 ? SqlText() : row.at(index); }

PatientRecord read(const QueryRow &row, Department department, const Columns &c) {
    PatientRecord p;
    p.department = department;
    for (size_t i = 0; i < kCount; ++i) {
        const PatientColumn &col = patient_columns::kAll[i];
        // Skips optical rows' dental-only columns and columns with no field, such as the dental
        // chart.
        if (!patient_columns::inTable(col, department) || (!col.text && !col.number && !col.key))
            continue; // a column the record does not hold is not even copied
        const SqlText value = column(row, c.at[i]);
        if (col.text) {
            p.*col.text = value;
        } else if (col.number) {
            // A missing or non-numeric value leaves the optional age absent rather than 0.
            bool ok = false;
            const int n = value.value_or(QString()).toInt(&ok);
            if (ok)
                p.*col.number = n;
        } else if (col.key) {
            // Unlike `number`, a failed parse here gives 0, as the header states for the key.
            p.*col.key = value.value_or(QString()).toInt();
        }
    }
    return p;
}

} // namespace

PatientRecord PatientRecord::fromRow(const QueryRow &row, Department department) {
    return read(row, department, Columns(row));
}

QList<PatientRecord> PatientRecord::fromRows(const std::vector<QueryRow> &rows, Department department) {
    QList<PatientRecord> out;
    out.reserve(qsizetype(rows.size()));
    std::optional<Columns> columns;
    const QStringList *names = nullptr;
    for (const QueryRow &row : rows) {
        // The cache is keyed on the identity of the row's column list. Consecutive rows from one
        // result reuse the positions, and a row with a different list recomputes them.
        if (!columns || &row.columns() != names) { // the rows of one result share their column names
            columns.emplace(row);
            names = &row.columns();
        }
        out.append(read(row, department, *columns));
    }
    return out;
}

namespace patient_columns {

bool inTable(const PatientColumn &column, Department department) {
    return !column.dentalOnly || department == Department::Dental;
}

QStringList names(Department department) {
    QStringList out;
    for (const PatientColumn &c : kAll)
        if (inTable(c, department))
            out << QString(c.name);
    return out;
}

namespace {

bool inserted(const PatientColumn &c, Department department) {
    // Generated and Default columns are left out of both the column list and the bound values, so
    // the database fills them.
    return inTable(c, department) && c.made != Made::Generated && c.made != Made::Default;
}

QVariant bound(const PatientRecord &row, const PatientColumn &c) {
    if (c.text) {
        const auto &text = row.*c.text;
        // An absent text is bound as a null QVariant, which the insert stores as NULL.
        return text ? QVariant(*text) : QVariant();
    }
    if (c.number) {
        const std::optional<int> &number = row.*c.number;
        return number ? QVariant(*number) : QVariant();
    }
    if (c.key)
        return row.*c.key;
    return {};
}

} // namespace

QString insertStatement(Department department, QStringView separator) {
    QStringList columns, values;
    for (const PatientColumn &c : kAll) {
        if (!inserted(c, department))
            continue;
        columns << QString(c.name);
        // A Literal column inlines its SQL text, and every other column gets a named placeholder.
        // For a dental row this gives, in part, "VALUES(:name,...,'None',...,:type,:branch)".
        values << (c.made == Made::Literal ? QString(c.literal) : u':' + QString(c.param));
    }
    return QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
        .arg(tablesOf(department).patients, columns.join(separator), values.join(separator));
}

Params insertParams(const PatientRecord &row, Department department) {
    Params p;
    for (const PatientColumn &c : kAll) {
        if (!inserted(c, department))
            continue;
        // Literal columns bind nothing. Null columns bind an absent value under their parameter,
        // so the placeholder always has a value.
        if (c.made == Made::Bound)
            p.insert(QString(c.param), bound(row, c));
        else if (c.made == Made::Null)
            p.insert(QString(c.param), QVariant());
    }
    return p;
}

QString duplicateCheck(Department department) {
    QStringList equal;
    for (const PatientColumn &c : kAll)
        if (c.identifies && inTable(c, department))
            equal << QStringLiteral("%1 <=> :%1").arg(c.name);
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 FOR UPDATE;")
        .arg(tablesOf(department).patients, equal.join(QStringLiteral(" AND ")));
}

Params duplicateParams(const PatientRecord &row) {
    Params p;
    for (const PatientColumn &c : kAll)
        if (c.identifies)
            p.insert(QString(c.name), bound(row, c));
    return p;
}

QList<const PatientColumn *> edited() {
    QList<const PatientColumn *> out;
    for (const PatientColumn &c : kAll)
        if (c.edit != Edit::No)
            out << &c;
    return out;
}

QString oldParam(const PatientColumn &column) {
    // For example, "mobnum" becomes "oldMobnum", and an empty name gives just "old".
    QString name(column.editParam);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return u"old"_s + name;
}

QString editStatement(Department department) {
    QStringList set, still;
    for (const PatientColumn *c : edited()) {
        set << QStringLiteral("%1 = :%2").arg(c->name, c->editParam);
        still << QStringLiteral("%1 <=> BINARY :%2").arg(c->name, oldParam(*c));
    }
    // If any edited column no longer holds its loaded value, the WHERE matches no row and the
    // update changes nothing.
    return QStringLiteral("UPDATE %1 SET %2 WHERE PatientID = :pxID AND %3;")
        .arg(tablesOf(department).patients, set.join(QStringLiteral(", ")), still.join(QStringLiteral(" AND ")));
}

QString editedSelect(Department department) {
    QStringList columns;
    for (const PatientColumn *c : edited())
        columns << QString(c->name);
    return QStringLiteral("SELECT %1 FROM %2 WHERE PatientID = :id")
        .arg(columns.join(QStringLiteral(", ")), tablesOf(department).patients);
}

} // namespace patient_columns

} // namespace velmora
