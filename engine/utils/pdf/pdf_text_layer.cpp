#include "engine/utils/pdf/pdf_layout.h"
#include "engine/utils/pdf/pdf_written_text.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>

// What the PDF writer leaves wrong in a finished document's fonts, mended in
// the document's own bytes. The writer maps each glyph back to the lowest code
// point the face gives it: a CJK face draws 青 (U+9752) and the radical ⻘
// (U+2ED8) with one glyph, so the text layer said U+2ED8 and a search for 青
// found nothing; the space glyph came back as a tab. The text blocks record
// which characters each face drew with each glyph (WrittenText), and each
// ToUnicode map is written anew from that record. And the writer gives the
// subset tag only to the descriptor's FontName, not to the fonts' BaseFont,
// so a reader took the subsets for whole faces.
namespace velmora::pdf {

namespace {

// The code point a reader should get for the glyph the writer mapped to `u`,
// where the record does not say what the text wrote with it.
char16_t mendedCode(char16_t u) {
    if (u == 0x09)
        return 0x20; // the space glyph: a blank, never a tab
    const bool radical = u >= 0x2E80 && u <= 0x2FDF;
    const bool compatibility = u >= 0xF900 && u <= 0xFAFF;
    if (!radical && !compatibility)
        return u;
    const QString folded = QString(QChar(u)).normalized(QString::NormalizationForm_KC);
    return folded.size() == 1 ? folded.at(0).unicode() : u;
}

// A finished document read through its cross-reference table.
class PdfFile {
public:
    explicit PdfFile(const QByteArray &bytes) : _bytes(bytes), _text(QString::fromLatin1(bytes)) {}

    // False for a document laid out otherwise than this writer does it.
    bool read() {
        const qsizetype start = _bytes.lastIndexOf("startxref");
        if (start < 0)
            return false;
        bool ok = false;
        _xref = _bytes.mid(start + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
        if (!ok || _xref <= 0 || _xref >= start || !_bytes.mid(_xref).startsWith("xref"))
            return false;
        const QList<QByteArray> lines = _bytes.mid(_xref, start - _xref).split('\n');
        const QList<QByteArray> head = lines.value(1).trimmed().split(' ');
        if (head.size() != 2 || head[0] != "0")
            return false;
        const int count = head[1].toInt(&ok);
        if (!ok || count <= 0 || lines.size() < count + 2)
            return false;
        // Each entry is 20 bytes: ten digits of offset, a blank, five of generation, " n \n" or " f \n".
        qsizetype at = _xref + lines[0].size() + 1 + lines[1].size() + 1;
        for (int i = 0; i < count; ++i, at += 20) {
            const QByteArray entry = _bytes.mid(at, 20);
            if (entry.size() != 20 || entry[10] != ' ')
                return false;
            const qint64 offset = entry.left(10).toLongLong(&ok);
            if (!ok)
                return false;
            _entries.append(at);
            _offsets.append(entry[17] == 'n' ? offset : -1);
        }
        return true;
    }

    // The dictionary of object `id`: from its start up to its stream or its end.
    std::optional<QString> dictionary(int id) const {
        if (id <= 0 || id >= _offsets.size() || _offsets[id] < 0)
            return std::nullopt;
        const qsizetype from = _offsets[id];
        if (!_text.mid(from, 24).startsWith(QStringLiteral("%1 0 obj").arg(id)))
            return std::nullopt;
        qsizetype to = _text.indexOf(QLatin1String("endobj"), from);
        const qsizetype stream = _text.indexOf(QLatin1String("stream"), from);
        if (stream >= 0 && (to < 0 || stream < to))
            to = stream;
        if (to < 0)
            return std::nullopt;
        return _text.mid(from, to - from);
    }

    qint64 offset(int id) const { return _offsets.value(id, -1); }
    const QString &text() const { return _text; }
    const QByteArray &bytes() const { return _bytes; }
    qint64 xref() const { return _xref; }
    const QList<qsizetype> &entries() const { return _entries; }

private:
    QByteArray _bytes;
    QString _text; // the bytes one for one, for the patterns
    qint64 _xref = 0;
    QList<qint64> _offsets;
    QList<qsizetype> _entries; // where each entry of the table stands
};

std::optional<int> reference(const QString &dictionary, const QString &pattern) {
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(dictionary);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// The code points of a ToUnicode destination, "<" and ">" left out: UTF-16 in hex.
std::optional<QString> destination(const QByteArray &hex) {
    if (hex.size() % 4 != 0 || hex.isEmpty())
        return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const auto unit = char16_t(hex.mid(i, 4).toUShort(&ok, 16));
        if (!ok)
            return std::nullopt;
        out += QChar(unit);
    }
    return out;
}

QByteArray hexOf(const QString &text) {
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

// The entries of a ToUnicode map, source code to destination, and where they
// stand: from the first "beginbf" line to "endcmap". Single codes, ranges and
// ranges with a list of destinations. None for a map laid out otherwise.
struct ToUnicode {
    std::map<quint32, QString> entries;
    qsizetype from = 0, to = 0; // the entries' part of the map
};

std::optional<ToUnicode> readToUnicode(const QByteArray &data) {
    ToUnicode map;
    enum class Section { None, Chars, Ranges } section = Section::None;
    qsizetype lineStart = 0;
    bool begun = false;
    while (lineStart < data.size()) {
        qsizetype lineEnd = data.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = data.size();
        const QByteArray line = data.mid(lineStart, lineEnd - lineStart).trimmed();
        if (line.endsWith("beginbfchar") || line.endsWith("beginbfrange")) {
            section = line.endsWith("beginbfchar") ? Section::Chars : Section::Ranges;
            if (!begun)
                map.from = lineStart;
            begun = true;
        } else if (line.startsWith("endbf")) {
            section = Section::None;
        } else if (line == "endcmap") {
            map.to = lineStart;
            return begun ? std::optional(map) : std::nullopt;
        } else if (section != Section::None) {
            QList<QByteArray> codes; // each <...> of the line, in order
            for (qsizetype i = line.indexOf('<'); i >= 0; i = line.indexOf('<', i + 1)) {
                const qsizetype close = line.indexOf('>', i);
                if (close < 0)
                    return std::nullopt;
                codes << line.mid(i + 1, close - i - 1);
                i = close;
            }
            // Two-byte source codes, as the map's code space has them.
            if (codes.isEmpty() || codes[0].size() > 4 || (section == Section::Ranges && codes.value(1).size() > 4))
                return std::nullopt;
            bool ok = false, ok2 = true;
            const quint32 first = codes.value(0).toUInt(&ok, 16);
            const quint32 last = section == Section::Ranges ? codes.value(1).toUInt(&ok2, 16) : first;
            const qsizetype skip = section == Section::Chars ? 1 : 2;
            if (!ok || !ok2 || last < first || last - first > 0xFFFF || codes.size() <= skip)
                return std::nullopt;
            const bool list = line.contains('[');
            if (list && codes.size() - skip != qsizetype(last - first) + 1)
                return std::nullopt;
            std::optional<QString> start = destination(codes[skip]);
            if (!start)
                return std::nullopt;
            for (quint32 code = first; code <= last; ++code) {
                if (list) {
                    const std::optional<QString> each = destination(codes[skip + qsizetype(code - first)]);
                    if (!each)
                        return std::nullopt;
                    map.entries[code] = *each;
                } else {
                    // A range counts its destination's last unit up.
                    QString at = *start;
                    at.back() = QChar(char16_t(at.back().unicode() + (code - first)));
                    map.entries[code] = at;
                }
            }
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

// The entries of a ToUnicode map as single codes, a hundred a section.
QByteArray writeEntries(const std::map<quint32, QString> &entries) {
    QByteArray out;
    auto it = entries.begin();
    while (it != entries.end()) {
        QByteArray section;
        int count = 0;
        for (; it != entries.end() && count < 100; ++it, ++count)
            section += '<' + QByteArray::number(it->first, 16).rightJustified(4, '0').toUpper() + "> <" +
                       hexOf(it->second) + ">\n";
        out += QByteArray::number(count) + " beginbfchar\n" + section + "endbfchar\n";
    }
    return out;
}

// Each glyph's text as the document wrote it, where the record has it; else
// the code point the table gives for the writer's (a blank for a tab, an
// ideograph for its radical).
bool mendEntries(std::map<quint32, QString> &entries, const QByteArray &face, const WrittenText *written) {
    bool changed = false;
    for (auto &[code, text] : entries) {
        const QList<uint> points = text.toUcs4();
        if (points.size() != 1)
            continue;
        std::optional<char32_t> own = written ? written->written(face, points[0]) : std::nullopt;
        if (own == 0x09)
            own = 0x20;
        if (!own && points[0] < 0x10000)
            own = mendedCode(char16_t(points[0]));
        if (own && *own != points[0]) {
            text = QString::fromUcs4(&*own, 1);
            changed = true;
        }
    }
    return changed;
}

} // namespace

QByteArray mendFontNames(const QByteArray &document, const WrittenText *written) {
    PdfFile pdf(document);
    if (!pdf.read())
        return document;
    QByteArray bytes = document;
    // What replaces what: at a place of the original bytes, how many bytes
    // go and what comes in their place.
    struct Edit {
        qsizetype removed = 0;
        QByteArray inserted;
    };
    std::map<qsizetype, Edit> edits;
    QSet<int> named;
    const QRegularExpression type0(QStringLiteral("/Subtype\\s*/Type0\\b"));
    const QRegularExpression baseFont(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)"));
    for (int id = 1; id < pdf.entries().size(); ++id) {
        const std::optional<QString> font = pdf.dictionary(id);
        if (!font || !type0.match(*font).hasMatch())
            continue;
        // The face the font is of, by its PostScript name, without a subset tag.
        const QString name = baseFont.match(*font).captured(1);
        const QByteArray face = name.mid(name.indexOf(QLatin1Char('+')) + 1).toLatin1();
        // The subset tag of the descriptor's FontName, given to both fonts' BaseFont.
        const std::optional<int> cid = reference(*font, QStringLiteral("/DescendantFonts\\s*\\[\\s*(\\d+)\\s+0\\s+R"));
        const std::optional<QString> cidFont = cid ? pdf.dictionary(*cid) : std::nullopt;
        const std::optional<int> descriptor =
            cidFont ? reference(*cidFont, QStringLiteral("/FontDescriptor\\s+(\\d+)\\s+0\\s+R")) : std::nullopt;
        const std::optional<QString> fd = descriptor ? pdf.dictionary(*descriptor) : std::nullopt;
        const QRegularExpressionMatch tag =
            fd ? QRegularExpression(QStringLiteral("/FontName\\s*/([A-Z]{6}\\+)")).match(*fd)
               : QRegularExpressionMatch();
        if (tag.hasMatch()) {
            for (const auto &[object, dictionary] : {std::pair{id, *font}, std::pair{*cid, *cidFont}}) {
                if (named.contains(object))
                    continue;
                const QRegularExpressionMatch own = baseFont.match(dictionary);
                if (!own.hasMatch() || own.captured(1).contains(QLatin1Char('+')))
                    continue;
                edits[pdf.offset(object) + own.capturedStart(1)] = {0, tag.captured(1).toLatin1()};
                named.insert(object);
            }
        }
        // The ToUnicode map: an unfiltered stream of a direct length.
        const std::optional<int> toUnicode = reference(*font, QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
        const std::optional<QString> map = toUnicode ? pdf.dictionary(*toUnicode) : std::nullopt;
        if (!map || map->contains(QLatin1String("/Filter")))
            continue;
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("/Length\\s+(\\d+)(?!\\d)(?!\\s+\\d+\\s+R)")).match(*map);
        if (!length.hasMatch())
            continue;
        qsizetype data = pdf.offset(*toUnicode) + map->size() + 6; // after "stream"
        if (pdf.text().mid(data, 2) == QLatin1String("\r\n"))
            data += 2;
        else if (pdf.text().mid(data, 1) == QLatin1String("\n"))
            data += 1;
        else
            continue;
        const qsizetype size = length.captured(1).toLongLong();
        if (data + size > bytes.size())
            continue;
        std::optional<ToUnicode> entries = readToUnicode(bytes.mid(data, size));
        if (!entries || !mendEntries(entries->entries, face, written))
            continue;
        // The entries written anew, the stream's length after them.
        const QByteArray mended = writeEntries(entries->entries);
        edits[data + entries->from] = {entries->to - entries->from, mended};
        const qsizetype newSize = size - (entries->to - entries->from) + mended.size();
        edits[pdf.offset(*toUnicode) + length.capturedStart(1)] = {length.capturedLength(1),
                                                                   QByteArray::number(newSize)};
    }
    if (edits.empty())
        return bytes;

    // Each offset moves by what was inserted and removed before it.
    auto moved = [&edits](qint64 offset) {
        qint64 shift = 0;
        for (const auto &[at, edit] : edits) {
            if (at >= offset)
                break;
            shift += edit.inserted.size() - edit.removed;
        }
        return offset + shift;
    };
    for (int id = 0; id < pdf.entries().size(); ++id) {
        const qint64 old = pdf.offset(id);
        if (old >= 0)
            bytes.replace(pdf.entries()[id], 10, QByteArray::number(moved(old)).rightJustified(10, '0'));
    }
    const qsizetype start = bytes.lastIndexOf("startxref");
    QByteArray tail = "startxref\n" + QByteArray::number(moved(pdf.xref())) + " \n%%EOF\n";
    bytes.replace(start, bytes.size() - start, tail);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        bytes.replace(it->first, it->second.removed, it->second.inserted);
    return bytes;
}

} // namespace velmora::pdf
