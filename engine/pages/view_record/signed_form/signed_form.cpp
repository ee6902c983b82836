#include "pages/view_record/signed_form/signed_form.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <stdexcept>

namespace velmora::signed_form {

namespace {
[[noreturn]] void bad(const QString &key, const QString &what) {
    throw std::runtime_error(QStringLiteral("the texts of the form %1: %2").arg(key, what).toStdString());
}
} // namespace

Texts Texts::load(const QString &key) {
    QFile file(QStringLiteral(":/forms/%1.json").arg(key));
    if (!file.open(QIODevice::ReadOnly))
        bad(key, QStringLiteral("cannot be read"));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        bad(key, error.errorString());
    const QJsonObject root = doc.object();
    Texts texts;
    texts.title = root.value(QLatin1String("title")).toString();
    texts.fileTitle =
        root.value(QLatin1String("fileTitle")).toString(texts.title).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QJsonValue &value : root.value(QLatin1String("blocks")).toArray()) {
        const QJsonObject o = value.toObject();
        TextBlock b;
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
        if (const QString ref = o.value(QLatin1String("ref")).toString(); !ref.isEmpty()) {
            const QString other = ref.section(QLatin1Char('#'), 0, 0);
            const QString id = ref.section(QLatin1Char('#'), 1);
            if (other == key)
                bad(key, QStringLiteral("a reference to its own texts: ") + ref);
            bool found = false;
            for (const TextBlock &source : Texts::load(other).blocks)
                if (!id.isEmpty() && source.id == id) {
                    b.text = source.text;
                    found = true;
                }
            if (!found)
                bad(key, QStringLiteral("no text for the reference ") + ref);
        }
        b.field = o.value(QLatin1String("field")).toString();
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
        if (b.kind == TextBlock::Kind::Text && b.text.isEmpty())
            bad(key, QStringLiteral("a text block without text"));
        texts.blocks.append(b);
    }
    if (texts.title.isEmpty() || texts.blocks.isEmpty())
        bad(key, QStringLiteral("no title or no blocks"));
    return texts;
}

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
