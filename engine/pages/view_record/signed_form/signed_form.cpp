/*
 * Turns the resource ":/forms/<key>.json" into a Description and a Texts, and builds the default
 * SELECT and INSERT from a description. Description::fromJson walks the "form" object through
 * Members, which removes each member as it reads it, so done() can reject any member left unread.
 * Every error goes through bad(), which throws std::runtime_error naming the key. Texts::load is
 * looser: kind and style must be known names, but other values fall back to defaults through
 * QJsonValue's own conversions. A "ref" in a block loads the other form's texts recursively to
 * borrow their wording.
 */
#include "engine/pages/view_record/signed_form/signed_form.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace velmora::signed_form {

namespace {
// Every error message begins with the form's key, so a failure names the resource it came from.
[[noreturn]] void bad(const QString &key, const QString &what) {
    throw std::runtime_error(QStringLiteral("the texts of the form %1: %2").arg(key, what).toStdString());
}

// Fails when the resource is missing, is not valid JSON, or has something other than an object at
// its top level.
QJsonObject readFile(const QString &key) {
    QFile file(QStringLiteral(":/forms/%1.json").arg(key));
    if (!file.open(QIODevice::ReadOnly))
        bad(key, QStringLiteral("cannot be read"));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        bad(key, error.errorString());
    return doc.object();
}

// One object of a form's description: each member is taken once, with its
// type checked, and done() refuses the members nobody took.
class Members {
public:
    // _where is the member path used in error messages, such as "form.fields[2]" or
    // "form.messages".
    Members(QString key, QString where, QJsonObject object)
        : _key(std::move(key)), _where(std::move(where)), _object(std::move(object)) {}

    // A missing member gives `otherwise`. A member that is present but holds no string throws, and
    // that includes an explicit null.
    QString text(const char *name, const QString &otherwise = {}) {
        const QJsonValue v = take(name);
        if (v.isUndefined())
            return otherwise;
        if (!v.isString())
            wrong(name, "a text");
        return v.toString();
    }
    // Tells a missing member apart from an empty one. The contains test runs before text() takes
    // the member.
    std::optional<QString> maybeText(const char *name) {
        if (!_object.contains(QLatin1String(name)))
            return std::nullopt;
        return text(name);
    }
    bool flag(const char *name, bool otherwise) {
        const QJsonValue v = take(name);
        if (v.isUndefined())
            return otherwise;
        if (!v.isBool())
            wrong(name, "true or false");
        return v.toBool();
    }
    // Zero is accepted. Negative numbers and values that are not numbers throw.
    double number(const char *name, double otherwise) {
        const QJsonValue v = take(name);
        if (v.isUndefined())
            return otherwise;
        if (!v.isDouble() || v.toDouble() < 0)
            wrong(name, "a number not below 0");
        return v.toDouble();
    }
    // The fraction check compares the value with its truncation. 12 passes, while 12.5 becomes 12,
    // differs from 12.5, and throws.
    int whole(const char *name, int otherwise) {
        const double n = number(name, otherwise);
        if (n != static_cast<int>(n))
            wrong(name, "a whole number");
        return static_cast<int>(n);
    }
    template <class E>
    E choice(const char *name, E otherwise, std::initializer_list<std::pair<const char *, E>> names) {
        const QJsonValue v = take(name);
        if (v.isUndefined())
            return otherwise;
        return named(v, name, names);
    }
    // Does not take anything from the object, so it also serves for list elements. A value that is
    // not a string converts to the empty text and matches none of the names. The error then lists
    // every known name, for example "form.pdfKind must be flowing, fixed".
    template <class E>
    E named(const QJsonValue &v, const char *name, std::initializer_list<std::pair<const char *, E>> names) const {
        for (const auto &[text, value] : names)
            if (v.toString() == QLatin1String(text))
                return value;
        QStringList known;
        for (const auto &entry : names)
            known << QLatin1String(entry.first);
        // wrong() never returns, so no value needs to follow.
        wrong(name, qPrintable(known.join(QStringLiteral(", "))));
    }
    // A missing member gives an empty list, so a loop over it simply does nothing.
    QJsonArray list(const char *name) {
        const QJsonValue v = take(name);
        if (!v.isUndefined() && !v.isArray())
            wrong(name, "a list");
        return v.toArray();
    }
    // The nested Members carries the extended path. Taking the member here keeps the parent's
    // done() quiet about it, but the caller must still call the child's done().
    std::optional<Members> object(const char *name) {
        const QJsonValue v = take(name);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isObject())
            wrong(name, "an object");
        return Members(_key, _where + QLatin1Char('.') + QLatin1String(name), v.toObject());
    }
    // Only one leftover is named: the first key in the object's sorted key order.
    void done() const {
        if (!_object.isEmpty())
            bad(_key, QStringLiteral("%1: unknown member %2").arg(_where, _object.keys().first()));
    }

private:
    // Removing the member is what lets done() spot leftovers. A second read of the same name sees
    // it as missing and falls back to the default.
    QJsonValue take(const char *name) { return _object.take(QLatin1String(name)); }
    [[noreturn]] void wrong(const char *name, const char *what) const {
        bad(_key, QStringLiteral("%1.%2 must be %3").arg(_where, QLatin1String(name), QLatin1String(what)));
    }

    QString _key;
    QString _where;
    // Holds only the members not yet taken, and shrinks with each read.
    QJsonObject _object;
};

MessageFont font(Members &m, const char *name, MessageFont otherwise) {
    return m.choice(name, otherwise,
                    {{"montserrat", MessageFont::Montserrat},
                     {"montserratBlack", MessageFont::MontserratBlack},
                     {"default", MessageFont::Default}});
}

// Takes Members by value and finishes with done(), so an unknown member inside a field fails the
// load. The check function cannot come from JSON, so it stays unset.
Field fieldOf(Members m) {
    Field f;
    f.column = m.text("column");
    f.param = m.text("param");
    f.label = m.text("label");
    f.emptyMessage = m.text("emptyMessage");
    f.maxLength = m.whole("maxLength", 0);
    f.lines = m.whole("lines", 0);
    f.counter = m.flag("counter", false);
    f.money = m.flag("money", false);
    f.width = m.whole("width", 0);
    f.keepOnNull = m.flag("keepOnNull", false);
    m.done();
    return f;
}

} // namespace

Description Description::load(const QString &key) {
    const QJsonValue value = readFile(key).value(QLatin1String("form"));
    if (!value.isObject())
        bad(key, QStringLiteral("no form description"));
    return fromJson(key, value.toObject());
}

// Every read passes the default from Description's initializers as `otherwise`, so a missing
// member keeps that default.
Description Description::fromJson(const QString &key, const QJsonObject &form) {
    Members m(key, QStringLiteral("form"), form);
    Description d;
    d.key = key;
    d.table = m.text("table");
    if (d.table.isEmpty())
        bad(key, QStringLiteral("form.table is missing"));
    d.twoSignatures = m.flag("twoSignatures", d.twoSignatures);
    d.patientParam = m.text("patientParam", d.patientParam);
    d.dentistParam = m.text("dentistParam", d.dentistParam);
    // The index in the path equals the number of fields already appended, so the third field
    // reports as "form.fields[2]".
    for (const auto &f : m.list("fields")) {
        if (!f.isObject())
            bad(key, QStringLiteral("form.fields holds a value that is no object"));
        d.fields.append(fieldOf(Members(key, QStringLiteral("form.fields[%1]").arg(d.fields.size()), f.toObject())));
        // Runs after fieldOf has already rejected unknown members. The three names are what the
        // INSERT and the screen need.
        if (const Field &last = d.fields.last(); last.column.isEmpty() || last.param.isEmpty() || last.label.isEmpty())
            bad(key, QStringLiteral("a field without its column, param or label"));
    }
    if (auto msg = m.object("messages")) {
        Messages &t = d.messages;
        t.saveSuccess = msg->text("saveSuccess", t.saveSuccess);
        t.saveSuccessFont = font(*msg, "saveSuccessFont", t.saveSuccessFont);
        // Left missing, it stays nullopt, and the common failure messages are used.
        t.saveFailure = msg->maybeText("saveFailure");
        t.saveFailureFont = font(*msg, "saveFailureFont", t.saveFailureFont);
        t.patientPadEmpty = msg->text("patientPadEmpty", t.patientPadEmpty);
        t.padsEmpty = msg->text("padsEmpty", t.padsEmpty);
        t.checkFont = font(*msg, "checkFont", t.checkFont);
        t.invalidEmailFont = font(*msg, "invalidEmailFont", t.invalidEmailFont);
        msg->done();
    }
    if (auto row = m.object("signatureRow")) {
        // Each cell goes through named() and must be one of the four names. The error names the
        // path "form.signatureRow.cells".
        for (const auto &cell : row->list("cells"))
            d.signatureRow.cells.append(row->named<Cell>(cell, "cells",
                                                         {{"patientName", Cell::PatientName},
                                                          {"patientSignature", Cell::PatientSignature},
                                                          {"dentistSignature", Cell::DentistSignature},
                                                          {"date", Cell::Date}}));
        for (const auto &gap : row->list("gaps")) {
            if (!gap.isDouble())
                bad(key, QStringLiteral("form.signatureRow.gaps must hold numbers"));
            d.signatureRow.gaps.append(gap.toInt());
        }
        d.signatureRow.alignTop = row->flag("alignTop", false);
        d.signatureRow.clearButtonGap = row->whole("clearButtonGap", 0);
        row->done();
    }
    // Checked even when signatureRow is missing entirely, so every form needs at least one cell.
    if (d.signatureRow.cells.isEmpty())
        bad(key, QStringLiteral("form.signatureRow.cells is missing"));
    d.pdfKind = m.choice("pdfKind", d.pdfKind, {{"flowing", PdfKind::Flowing}, {"fixed", PdfKind::Fixed}});
    d.pdfPages = m.whole("pdfPages", d.pdfPages);
    d.pdfHeadingBold = m.flag("pdfHeadingBold", d.pdfHeadingBold);
    d.pdfTitle = m.choice("pdfTitle", d.pdfTitle,
                          {{"title16Bold", PdfTitleStyle::Title16Bold}, {"heading", PdfTitleStyle::Heading}});
    d.elideHeadings = m.flag("elideHeadings", d.elideHeadings);
    d.headerName = m.choice("headerName", d.headerName,
                            {{"none", HeaderName::None},
                             {"besideTitle", HeaderName::BesideTitle},
                             {"belowTitle", HeaderName::BelowTitle},
                             {"withAction", HeaderName::WithAction}});
    d.screenHeadingSize = m.whole("screenHeadingSize", d.screenHeadingSize);
    d.screenHeadingBold = m.flag("screenHeadingBold", d.screenHeadingBold);
    // Unlike the screen size, this may be a fraction.
    d.pdfHeadingSize = m.number("pdfHeadingSize", d.pdfHeadingSize);
    if (auto body = m.object("pdfBody")) {
        d.pdfBody.size = body->number("size", d.pdfBody.size);
        d.pdfBody.bold = body->flag("bold", d.pdfBody.bold);
        body->done();
    }
    d.fieldsFirst = m.flag("fieldsFirst", d.fieldsFirst);
    // An empty statement here means selectStatement and insertStatement build it from the table
    // and the fields.
    d.selectSql = m.text("selectSql");
    d.insertSql = m.text("insertSql");
    d.notApplicable = m.text("notApplicable");
    // Runs last, after every known member has been taken. A misspelled member such as "pdfpages"
    // therefore throws "form: unknown member pdfpages".
    m.done();
    return d;
}

// Reads the same file as Description::load. The "form" object is simply ignored here, and members
// this code does not read are not refused.
Texts Texts::load(const QString &key) {
    const QJsonObject root = readFile(key);
    Texts texts;
    texts.key = key;
    texts.title = root.value(QLatin1String("title")).toString();
    // Falls back to the title, and newlines are replaced in either case. A title of
    // "Consent\nForm" gives a fileTitle of "Consent Form".
    texts.fileTitle =
        root.value(QLatin1String("fileTitle")).toString(texts.title).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const auto &value : root.value(QLatin1String("blocks")).toArray()) {
        const QJsonObject o = value.toObject();
        TextBlock b;
        // A missing kind counts as "text", and a missing style counts as "body".
        const QString kind = o.value(QLatin1String("kind")).toString(QStringLiteral("text"));
        if (kind == QLatin1String("text"))
            b.kind = TextBlock::Kind::Text;
        else if (kind == QLatin1String("field"))
            b.kind = TextBlock::Kind::Field;
        else if (kind == QLatin1String("signatures"))
            b.kind = TextBlock::Kind::Signatures;
        else
            bad(key, QStringLiteral("unknown kind ") + kind);
        const QString style = o.value(QLatin1String("style")).toString(QStringLiteral("body"));
        if (style == QLatin1String("title"))
            b.style = TextBlock::Style::Title;
        else if (style == QLatin1String("heading"))
            b.style = TextBlock::Style::Heading;
        else if (style == QLatin1String("body"))
            b.style = TextBlock::Style::Body;
        else
            bad(key, QStringLiteral("unknown style ") + style);
        b.id = o.value(QLatin1String("id")).toString();
        b.text = o.value(QLatin1String("text")).toString();
        // The reference has the shape "<key>#<id>". The key is the text before the first '#', and
        // the id is everything after it.
        if (const QString ref = o.value(QLatin1String("ref")).toString(); !ref.isEmpty()) {
            const QString other = ref.section(QLatin1Char('#'), 0, 0);
            const QString id = ref.section(QLatin1Char('#'), 1);
            if (other == key)
                bad(key, QStringLiteral("a reference to its own texts: ") + ref);
            bool found = false;
            // Loads the whole other resource for each reference. A missing or empty id finds
            // nothing and fails. If several blocks share the id, the last one wins. The borrowed
            // text replaces any "text" of the block itself.
            for (const TextBlock &source : Texts::load(other).blocks)
                if (!id.isEmpty() && source.id == id) {
                    b.text = source.text;
                    found = true;
                }
            if (!found)
                bad(key, QStringLiteral("no text for the reference ") + ref);
        }
        b.field = o.value(QLatin1String("field")).toString();
        // "gap" sets both spaces, and "screenGap" or "pdfGap" overrides one of them. With gap 8
        // and pdfGap 4, screenGap is 8 and pdfGap is 4.
        const double both = o.value(QLatin1String("gap")).toDouble(0);
        b.screenGap = o.value(QLatin1String("screenGap")).toDouble(both);
        b.pdfGap = o.value(QLatin1String("pdfGap")).toDouble(both);
        b.pdfAfter = o.value(QLatin1String("pdfAfter")).toDouble(0);
        b.onScreen = o.value(QLatin1String("screen")).toBool(true);
        b.inPdf = o.value(QLatin1String("pdf")).toBool(true);
        b.page = o.value(QLatin1String("page")).toInt(1);
        b.indent = o.value(QLatin1String("indent")).toDouble(0);
        b.screenSize = o.value(QLatin1String("screenSize")).toInt(0);
        b.inlineLabel = o.value(QLatin1String("inline")).toBool(false);
        // Checked after any reference has supplied the text. Field and signature blocks may stay
        // without text.
        if (b.kind == TextBlock::Kind::Text && b.text.isEmpty())
            bad(key, QStringLiteral("a text block without text"));
        texts.blocks.append(b);
    }
    if (texts.title.isEmpty() || texts.blocks.isEmpty())
        bad(key, QStringLiteral("no title or no blocks"));
    return texts;
}

// The pattern is anchored at the start and greedy. "12.345" gives "12.34", "12." gives "12.",
// "1,000" gives "1", and "abc" gives the empty text.
QString moneyPrefix(const QString &text) {
    static const QRegularExpression amount(QStringLiteral("^\\d+\\.?\\d{0,2}"));
    const auto m = amount.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString selectStatement(const Description &form) {
    if (!form.selectSql.isEmpty())
        return form.selectSql;
    // A signed row first, so that a stray unsigned row never hides a signature.
    return QStringLiteral("SELECT * FROM %1 WHERE PatientID = :pxID ORDER BY (pxSignature IS NULL), id LIMIT 1;")
        .arg(form.table);
}

// Columns come in a fixed order: PatientID, pxSignature, dentistSignature only with twoSignatures,
// signDate, then the fields. With one field whose column and param are both "notes", the result is
// "INSERT INTO t (PatientID, pxSignature, signDate, notes) VALUES (:pxID, :pxImage, :signDate,
// :notes);".
QString insertStatement(const Description &form) {
    if (!form.insertSql.isEmpty())
        return form.insertSql;
    QStringList columns{QStringLiteral("PatientID"), QStringLiteral("pxSignature")};
    QStringList values{QStringLiteral(":pxID"), QLatin1Char(':') + form.patientParam};
    if (form.twoSignatures) {
        columns << QStringLiteral("dentistSignature");
        values << QLatin1Char(':') + form.dentistParam;
    }
    columns << QStringLiteral("signDate");
    values << QStringLiteral(":signDate");
    for (const Field &field : form.fields) {
        columns << field.column;
        values << QLatin1Char(':') + field.param;
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
        .arg(form.table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

} // namespace velmora::signed_form
