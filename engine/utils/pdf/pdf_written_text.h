#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPdfWriter>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <map>
#include <optional>

class QGlyphRun;
class QTextLayout;
class QTextLine;

// What a document's text wrote, face by face. The PDF writer's text layer
// knows glyphs only, and gives each glyph the lowest code point its face maps
// to it: 青 comes back as the radical ⻘ that the face draws with the same
// glyph. The text blocks record here, for the glyphs each face drew, the
// characters that the text wrote with them, and the text layer gives each
// glyph back its own character.
namespace velmora::pdf {

class WrittenText {
public:
    // Records the characters of `layout`, laid out and drawn, with the faces
    // that drew them.
    void add(const QTextLayout &layout);
    // The character a reader should get for the glyph that the face named
    // `postscriptName` (as the PDF font names it) maps `code` to: the one the
    // text wrote with that glyph. Of several written with one glyph, the one
    // that is its own normal form (the ideograph over its radical, the blank
    // over the no-break space), then the lowest. None when the face did not
    // draw that glyph for any written character.
    std::optional<char32_t> written(const QByteArray &postscriptName, char32_t code) const;

private:
    struct Face {
        QRawFont raw;                            // its character map
        QHash<quint32, QList<char32_t>> byGlyph; // glyph: the characters written with it
        QSet<char32_t> seen;                     // the characters looked up so far
    };
    Face *faceOf(const QRawFont &raw);
    // Records [from, from + length) of one line, its runs being `runs`.
    void addRange(const QTextLine &line, const QString &text, int from, int length);
    // True when every run is of one face (or there is none): then the range's
    // characters are recorded with it.
    bool addInOneFace(const QList<QGlyphRun> &runs, QStringView range);
    static void addCharacters(Face &face, QStringView range, const QList<quint32> *drawn = nullptr);

    std::map<QByteArray, Face> _faces; // by PostScript name; nodes stay in place
    QList<std::pair<QRawFont, Face *>> _known;
};

// The document's writer, with the record its text blocks add to.
class DocumentWriter : public QPdfWriter {
public:
    using QPdfWriter::QPdfWriter;
    WrittenText &written() { return _written; }

private:
    WrittenText _written;
};

} // namespace velmora::pdf
