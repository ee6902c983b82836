#include "engine/utils/pdf/pdf_layout.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>

// What the PDF writer leaves wrong in a finished document's fonts, mended in
// the document's own bytes. The writer maps each glyph back to the lowest code
// point the face gives it: a CJK face draws 小 (U+5C0F) and the Kangxi radical
// ⼩ (U+2F29) with one glyph, so the text layer said U+2F29 and a search for 小
// found nothing; the space glyph came back as a tab. And it gives the subset
// tag only to the descriptor's FontName, not to the fonts' BaseFont, so a
// reader took the subsets for whole faces.
namespace velmora::pdf {

namespace {

// The code point a reader should get for the glyph the writer mapped to `u`.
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

// Gives each destination code of the ToUnicode map in `data` its mended value,
// in place: each keeps its four hex digits.
void mendToUnicode(QByteArray &bytes, qsizetype from, qsizetype length) {
    const QByteArray data = bytes.mid(from, length);
    enum class Section { None, Chars, Ranges } section = Section::None;
    qsizetype lineStart = 0;
    while (lineStart < data.size()) {
        qsizetype lineEnd = data.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = data.size();
        const QByteArray line = data.mid(lineStart, lineEnd - lineStart);
        if (line.endsWith("beginbfchar"))
            section = Section::Chars;
        else if (line.endsWith("beginbfrange"))
            section = Section::Ranges;
        else if (line.startsWith("endbf"))
            section = Section::None;
        else if (section != Section::None) {
            // The codes after the source code (one) or the source range (two).
            const int skip = section == Section::Chars ? 1 : 2;
            int token = 0;
            for (qsizetype i = 0; i < line.size(); ++i) {
                if (line[i] != '<')
                    continue;
                const qsizetype close = line.indexOf('>', i);
                if (close < 0)
                    break;
                if (token++ >= skip && close - i - 1 == 4) {
                    bool ok = false;
                    const auto code = char16_t(line.mid(i + 1, 4).toUShort(&ok, 16));
                    const char16_t mended = ok ? mendedCode(code) : code;
                    if (mended != code)
                        bytes.replace(from + lineStart + i + 1, 4,
                                      QByteArray::number(quint16(mended), 16).rightJustified(4, '0').toUpper());
                }
                i = close;
            }
        }
        lineStart = lineEnd + 1;
    }
}

} // namespace

QByteArray mendFontNames(const QByteArray &document) {
    PdfFile pdf(document);
    if (!pdf.read())
        return document;
    QByteArray bytes = document;
    std::map<qsizetype, QByteArray> inserts; // at a place of the original bytes
    QSet<int> named;
    const QRegularExpression type0(QStringLiteral("/Subtype\\s*/Type0\\b"));
    for (int id = 1; id < pdf.entries().size(); ++id) {
        const std::optional<QString> font = pdf.dictionary(id);
        if (!font || !type0.match(*font).hasMatch())
            continue;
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
                const QRegularExpressionMatch base =
                    QRegularExpression(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)")).match(dictionary);
                if (!base.hasMatch() || base.captured(1).contains(QLatin1Char('+')))
                    continue;
                inserts[pdf.offset(object) + base.capturedStart(1)] = tag.captured(1).toLatin1();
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
        mendToUnicode(bytes, data, size);
    }
    if (inserts.empty())
        return bytes;

    // Each offset moves by what was inserted before it.
    auto moved = [&inserts](qint64 offset) {
        qint64 shift = 0;
        for (const auto &[at, text] : inserts) {
            if (at >= offset)
                break;
            shift += text.size();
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
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
        bytes.insert(it->first, it->second);
    return bytes;
}

} // namespace velmora::pdf
