/*
 * Builds, for each font face, a record of which characters each glyph was used to draw, keyed by
 * the face's PostScript name. `add` first tests whether a whole layout came from one face.
 * Otherwise each line is halved again and again until a range comes from one face, or until it is
 * one character that several faces drew. In that last case a face gets only the glyphs its own run
 * drew. `faceOf` caches each QRawFont's Face pointer, and `written` maps a code through the face's
 * own glyph back to the preferred recorded character.
 */
#include "engine/utils/pdf/pdf_written_text.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QtEndian>

namespace velmora::pdf {

namespace {

// The face's PostScript name (record 6 of its name table), as the PDF writer
// names the font it embeds: blanks become underscores. Empty when the table
// has none.
QByteArray postscriptName(const QRawFont &raw) {
    const QByteArray table = raw.fontTable("name");
    const auto *data = reinterpret_cast<const uchar *>(table.constData());
    const auto word = [&](qsizetype at) { return qFromBigEndian<quint16>(data + at); };
    if (table.size() < 6)
        return {};
    // The table header holds the record count at byte 2 and the string storage offset at byte 4.
    // Each 12-byte record from byte 6 holds platform, encoding, language, name id, length and
    // offset, in that order.
    const int count = word(2);
    const qsizetype strings = word(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + qsizetype(i) * 12;
        if (at + 12 > table.size())
            break;
        const quint16 platform = word(at), encoding = word(at + 2), id = word(at + 6);
        const qsizetype length = word(at + 8), from = strings + word(at + 10);
        if (id != 6 || from + length > table.size())
            continue;
        QByteArray name;
        // Unicode and Windows records are UTF-16 big-endian. Each unit keeps only its low seven
        // bits, and an odd trailing byte is dropped.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            for (qsizetype c = 0; c + 1 < length; c += 2)
                name += char(word(from + c) & 0x7F);
        } else if (platform == 1 && encoding == 0) {
            // Macintosh Roman records are taken byte for byte.
            name = table.mid(from, length);
        } else {
            continue;
        }
        // The first record of id 6 that can be read wins, even if later ones exist.
        return name.replace(' ', '_');
    }
    return {};
}

// A character that stands for itself: not a radical, a compatibility form, a
// no-break space or a control character standing for another.
bool plain(char32_t c) {
    // C0 and C1 controls and the radical blocks are never plain. Any other character is plain only
    // when NFKC leaves it unchanged, so U+00A0 (which folds to U+0020) is not plain.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x2E80 && c <= 0x2FDF))
        return false;
    const QString one = QString::fromUcs4(&c, 1);
    return one.normalized(QString::NormalizationForm_KC) == one;
}

} // namespace

WrittenText::Face *WrittenText::faceOf(const QRawFont &raw) {
    // Faces are matched by QRawFont equality in a linear search, so each distinct raw font is
    // named only once.
    for (const auto &[font, face] : std::as_const(_known))
        if (font == raw)
            return face;
    const QByteArray name = postscriptName(raw);
    Face *face = nullptr;
    // A nameless face is cached as null, so it is not named again and its characters are never
    // recorded. Raw fonts that share a name share one Face, and the first valid one supplies the
    // character map.
    if (!name.isEmpty()) {
        face = &_faces[name];
        if (!face->raw.isValid())
            face->raw = raw;
    }
    _known.append({raw, face});
    return face;
}

void WrittenText::addCharacters(Face &face, QStringView range, const QList<quint32> *drawn) {
    QList<char32_t> fresh;
    // With `drawn`, every character is looked up again, because each face's run must be checked
    // for it. Without it, `seen` skips characters this face has already looked up.
    for (const char32_t c : range.toUcs4()) {
        if (drawn)
            fresh << c;
        else if (!face.seen.contains(c)) {
            face.seen.insert(c);
            fresh << c;
        }
    }
    if (fresh.isEmpty())
        return;
    const QString text = QString::fromUcs4(fresh.constData(), fresh.size());
    const QList<quint32> glyphs = face.raw.glyphIndexesForString(text);
    if (glyphs.size() != fresh.size())
        return; // not one glyph a character: this face's map cannot be read so
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        // Glyph 0 is the missing glyph. With `drawn`, only glyphs this run really drew are
        // recorded, so a face that fell back to another draws nothing here.
        if (glyphs[i] == 0 || (drawn && !drawn->contains(glyphs[i])))
            continue;
        QList<char32_t> &chars = face.byGlyph[glyphs[i]];
        if (!chars.contains(fresh[i]))
            chars << fresh[i];
    }
}

bool WrittenText::addInOneFace(const QList<QGlyphRun> &runs, QStringView range) {
    Face *face = nullptr;
    for (const QGlyphRun &run : runs) {
        Face *own = faceOf(run.rawFont());
        // Runs from two faces fail the range. An empty run list leaves `face` null, returns true
        // and records nothing.
        if (face && own != face)
            return false;
        face = own;
    }
    if (face)
        addCharacters(*face, range);
    return true;
}

void WrittenText::addRange(const QTextLine &line, const QString &text, int from, int length) {
    if (length <= 0)
        return;
    const QList<QGlyphRun> runs = line.glyphRuns(from, length);
    if (addInOneFace(runs, QStringView(text).mid(from, length)))
        return;
    // A lone character, or a surrogate pair, cannot be split any further.
    if (length == 1 || (length == 2 && text.at(from).isHighSurrogate())) {
        // One character whose cluster several faces draw: each face that drew its glyph.
        for (const QGlyphRun &run : runs) {
            const QList<quint32> drawn = run.glyphIndexes();
            if (Face *face = faceOf(run.rawFont()))
                addCharacters(*face, QStringView(text).mid(from, length), &drawn);
        }
        return;
    }
    // For example, length 5 from 10 splits into 10–11 and 12–14. If 12 is a low surrogate, half
    // becomes 3, so the pair 11–12 stays together.
    int half = length / 2;
    if (text.at(from + half).isLowSurrogate() && half + 1 < length)
        ++half; // a pair stays whole
    addRange(line, text, from, half);
    addRange(line, text, from + half, length - half);
}

void WrittenText::add(const QTextLayout &layout) {
    const QString text = layout.text();
    if (text.isEmpty())
        return;
    // Most texts are set in one face: one look at the whole layout tells.
    if (addInOneFace(layout.glyphRuns(), text))
        return;
    // Each line's range is then narrowed separately.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        addRange(line, text, line.textStart(), line.textLength());
    }
}

std::optional<char32_t> WrittenText::written(const QByteArray &postscriptName, char32_t code) const {
    const auto face = _faces.find(postscriptName);
    if (face == _faces.end())
        return std::nullopt;
    // This goes through the face's own character map to the glyph, the reverse of the writer's
    // glyph-to-code mapping.
    const QList<quint32> glyph = face->second.raw.glyphIndexesForString(QString::fromUcs4(&code, 1));
    if (glyph.size() != 1 || glyph[0] == 0)
        return std::nullopt;
    const auto chars = face->second.byGlyph.constFind(glyph[0]);
    if (chars == face->second.byGlyph.constEnd() || chars->isEmpty())
        return std::nullopt;
    // Plain characters come first, then the lowest. For a glyph that drew U+2ED8 and U+9752, the
    // pairs (1, 2ED8) and (0, 9752) pick U+9752.
    char32_t best = chars->first();
    for (const char32_t c : *chars)
        if (std::pair(!plain(c), c) < std::pair(!plain(best), best))
            best = c;
    return best;
}

} // namespace velmora::pdf
