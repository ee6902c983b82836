/*
 * Reads a PDF back through the poppler command-line tools pdfinfo, pdftotext, pdffonts and
 * pdftohtml, parsing their output for page count, page size, text, fonts and positioned text.
 * Every query runs its tool afresh on _path. Built from bytes, the reader writes them to a
 * temporary file that it owns and removes in its destructor. Built from a path, it leaves that
 * file alone.
 */
#include "tests/support/pdf_reader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

namespace velmora::test {

// Auto-remove is off, so the file stays on disk after the QTemporaryFile goes and the tools can
// read it; the destructor removes it instead.
PdfReader::PdfReader(const QByteArray &bytes) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX.pdf"));
    file.setAutoRemove(false);
    if (!file.open())
        qFatal("a temporary PDF file could not be made");
    file.write(bytes);
    file.close();
    _path = file.fileName();
    _owned = true;
}

PdfReader::PdfReader(QString path) : _path(std::move(path)) {}

PdfReader::~PdfReader() {
    if (_owned)
        QFile::remove(_path);
}

// A failure, a timeout or a non-zero exit only logs a warning. Whatever reached standard output is
// still returned, so callers get empty or partial text and then answer -1, an invalid size or
// short lists.
QString PdfReader::run(const QString &program, const QStringList &arguments) const {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfReader::pageCount() const {
    const QRegularExpression re(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = re.match(run(QStringLiteral("pdfinfo"), {_path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "Page size: 595.276 x 841.89 pts (A4)" gives QSizeF(595.276, 841.89). When no such line is
// found, the result is an invalid size.
QSizeF PdfReader::pageSize() const {
    const QRegularExpression re(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(run(QStringLiteral("pdfinfo"), {_path}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Setting -f and -l to the same page prints that page alone. simplified() collapses every run of
// whitespace into a single space.
QString PdfReader::pageText(int page) const {
    const QString p = QString::number(page);
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), p, QStringLiteral("-l"), p, _path, QStringLiteral("-")})
        .simplified();
}

QString PdfReader::text() const { return run(QStringLiteral("pdftotext"), {_path, QStringLiteral("-")}).simplified(); }

// The first two lines of pdffonts output are its header and a row of dashes. Taking the part after
// the last '+' drops a subset tag: ABCDEF+DejaVuSans gives DejaVuSans.
QStringList PdfReader::fontNames() const {
    QStringList names;
    const QStringList lines = run(QStringLiteral("pdffonts"), {_path}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty())
            names << name.section(QLatin1Char('+'), -1);
    }
    return names;
}

QStringList PdfReader::fontTypes() const {
    QStringList types;
    const QStringList lines = run(QStringLiteral("pdffonts"), {_path}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        // name, then the type up to the encoding column
        const QString rest = lines[i].mid(lines[i].indexOf(QLatin1Char(' '))).trimmed();
        // A type can contain single spaces, so it ends at the first double space: "CID TrueType
        // Identity-H" gives CID TrueType.
        types << rest.section(QStringLiteral("  "), 0, 0).trimmed();
    }
    return types;
}

QList<PdfReader::Face> PdfReader::faces() const {
    QList<Face> out;
    const QStringList lines = run(QStringLiteral("pdffonts"), {_path}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Lines with fewer than seven columns, such as the trailing empty line, are skipped.
        const QStringList columns = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() >= 7) // name ... emb sub uni object generation
            out.append({columns.first(), columns.at(columns.size() - 4) == QLatin1String("yes")});
    }
    return out;
}

// -xml puts fontspec elements, each with an id and size, ahead of the text that names them. -i
// leaves out images, -q silences messages and -stdout sends the XML to the pipe. A text whose font
// id was never declared gets size 0.
QList<PdfReader::Run> PdfReader::runs() const {
    QList<Run> out;
    const QString xmlText = run(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"),
                                                              QStringLiteral("-q"), QStringLiteral("-stdout"), _path});
    QXmlStreamReader xml(xmlText);
    QHash<QString, double> sizes;
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            page = a.value(QLatin1String("number")).toInt();
        } else if (xml.name() == QLatin1String("fontspec")) {
            sizes.insert(a.value(QLatin1String("id")).toString(), a.value(QLatin1String("size")).toDouble());
        } else if (xml.name() == QLatin1String("text")) {
            const double size = sizes.value(a.value(QLatin1String("font")).toString());
            bool bold = false;
            QString text;
            // The text, wrapped in <b> when its font is bold.
            while (!xml.atEnd()) {
                // Reads up to the closing text element, joining character data from nested
                // elements too. Any b element inside marks the whole run bold.
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("b"))
                    bold = true;
                else if (token == QXmlStreamReader::Characters)
                    text += xml.text();
                else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("text"))
                    break;
            }
            out.append({page, size, bold, text});
        }
    }
    return out;
}

// With -bbox, pdftotext writes one page element per page, holding word elements with xMin, yMin,
// xMax and yMax. Pages are numbered by counting those elements, starting from 1.
QList<PdfReader::Word> PdfReader::words() const {
    QList<Word> out;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), _path, QStringLiteral("-")}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble(), y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble(), y1 = a.value(QLatin1String("yMax")).toDouble();
            // readElementText consumes the word up to its end tag, so the outer loop resumes after
            // it.
            out.append({page, QRectF(QPointF(x0, y0), QPointF(x1, y1)), xml.readElementText()});
        }
    }
    return out;
}

} // namespace velmora::test
