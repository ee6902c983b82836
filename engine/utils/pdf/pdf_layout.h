#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>
#include <stdexcept>

class QPainter;
class QBuffer;

// A small page-layout layer over QPdfWriter: A4 pages at 72 units per inch (one
// unit is one point), blocks measured and painted in points, and two kinds of
// pages: a flow whose blocks run on across as many pages as they need, and
// fixed pages that each hold one column that must fit.
namespace velmora::pdf {

inline constexpr double kPageWidth = 595.28; // A4, points
inline constexpr double kPageHeight = 841.89;
inline constexpr double kFlowMargin = 60;     // points, every side
inline constexpr double kFixedMargin = 56.69; // 2 cm, every side
inline const QString kDocumentFontPath = QStringLiteral(":/fonts/Poppins-Regular.ttf");
inline const QString kDocumentBoldFontPath = QStringLiteral(":/fonts/Poppins_700Bold.ttf");
// How far a measure may pass its room and still fit (the text layout rounds).
inline constexpr double kEpsilon = 0.01;

// A failure while building a document; the text says what went wrong.
class PdfError : public std::runtime_error {
public:
    explicit PdfError(const QString &message) : std::runtime_error(message.toStdString()), _message(message) {}
    const QString &message() const { return _message; }

private:
    QString _message;
};

// The font of a document, made from a TrueType file and its bold face. Every
// character the files have is set in them; a character they lack (Greek, Arabic, Hebrew, Chinese,
// Japanese, Korean, ...) is set from a fallback face of the system's Noto
// fonts that has it, so that no name or drug prints as an empty box. Only the
// faces a document's text uses are embedded, and only the glyphs it uses.
class DocumentFont {
public:
    // Reads and registers the regular and the bold file. Throws PdfError when
    // one cannot be read or holds no usable font.
    static DocumentFont load(const QString &path = kDocumentFontPath, const QString &boldPath = kDocumentBoldFontPath);

    const QString &family() const { return _family; }
    // The fallback families, in the order they are tried (those found on the
    // system; read from their files at the first use).
    static const QStringList &fallbackFamilies();
    // The font at `points`, in the bold face when `bold`.
    QFont font(double points, bool bold = false) const;

private:
    QString _family;
    QString _boldFamily;
};

struct TextStyle {
    double size = 10;  // points
    bool bold = false; // printed in the document font's bold face
    QColor color = Qt::black;
};

// A piece of a page. Measuring is against the document's painter, so the sizes
// are those of the printed page.
class Block : public std::enable_shared_from_this<Block> {
public:
    virtual ~Block() = default;
    // The size the block takes when it may use at most `maxWidth`.
    virtual QSizeF measure(QPainter &painter, double maxWidth) const = 0;
    // Paints the block with its top left at (x, y), given `width` (its measured
    // width or more).
    virtual void paint(QPainter &painter, double x, double y, double width) const = 0;
    // For flows: the part that fits into `height` and the rest. The default keeps
    // the block whole (first is null: nothing fits here).
    struct Split {
        std::shared_ptr<const Block> first;
        std::shared_ptr<const Block> rest;
    };
    virtual Split split(QPainter &painter, double width, double height) const;
    // True for a gap: dropped at the top of a new flow page and at either end
    // of a fixed page.
    virtual bool isGap() const { return false; }
};

using BlockPtr = std::shared_ptr<const Block>;
using Blocks = QList<BlockPtr>;

enum class HAlign { Left, Centre, Right };
enum class RowSpread { Between, Evenly }; // free space between the items / also at both ends
enum class VAlign { Top, Bottom };

// Wrapped text; "\n" starts a new line. Breaks across flow pages between lines.
BlockPtr text(const QString &text, const DocumentFont &font, const TextStyle &style, HAlign align = HAlign::Left);
// Vertical space.
BlockPtr gap(double height);
// A picture scaled to fit `maxWidth` by `maxHeight`, keeping its proportions.
BlockPtr image(const QImage &picture, double maxWidth, double maxHeight);
// A horizontal line.
BlockPtr divider(double width, double thickness = 1, QColor color = Qt::black);
// A block set `indent` points in from the left (list items).
BlockPtr indented(BlockPtr item, double indent);
// Blocks one below the other, aligned left, centred on one another, or right.
// Breaks across flow pages between its items and inside them.
BlockPtr column(const Blocks &items, HAlign align = HAlign::Left);
// Blocks side by side across the whole width, the free space spread as told.
BlockPtr row(const Blocks &items, RowSpread spread = RowSpread::Between, VAlign align = VAlign::Bottom);
// A block that always takes `width` (or the room it is given, if less); its
// item is painted in that width. Used to keep side-by-side pieces in place
// when they break across pages.
BlockPtr sized(BlockPtr item, double width);

// Breaks blocks that stand side by side at `height`: each item keeps its
// width; an item taller than `height` is split, the others go whole into the
// first part. Gives false when nothing of any tall item fits.
bool splitSideBySide(QPainter &painter, const Blocks &items, const QList<double> &widths, double height, Blocks &first,
                     Blocks &rest);

class WrittenText;
class DocumentWriter;

// Mends the fonts of a document the PDF writer finished: each ToUnicode map
// gives each glyph the character `written` records for it, where the writer
// took the lowest code point of its face (a radical for an ideograph that
// shares its glyph: U+2ED8 for 青); a glyph the record lacks gets the
// ideograph for a radical or compatibility form, and the space glyph a blank,
// not a tab. Each subset font's BaseFont gets the subset tag of its
// descriptor's FontName. A document laid out otherwise comes back unchanged.
QByteArray mendFontNames(const QByteArray &document, const WrittenText *written = nullptr);

// A PDF document built in memory.
class Document {
public:
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Blocks one below the other within margins of `margin` on every side,
    // starting on a new page and breaking onto as many pages as they need.
    // Throws PdfError for a block that cannot be broken and is taller than a page.
    void addFlow(const Blocks &blocks, double margin = kFlowMargin);
    // One page holding `blocks` as a left-aligned column within margins of
    // `margin`; gaps at its top and end are left out. A column too tall for
    // the page (a long name or field) is set smaller until it fits, down to
    // kMinFixedScale; beyond that it continues on further pages. Nothing is
    // clipped and nothing is refused.
    void addFixedPage(const Blocks &blocks, double margin = kFixedMargin);
    static constexpr double kMinFixedScale = 0.7;

    int pageCount() const { return _pages; }
    // Ends the document and gives its bytes.
    QByteArray finish();

private:
    void newPage();
    void flow(const Blocks &blocks, double margin);

    QByteArray _bytes;
    std::unique_ptr<QBuffer> _buffer;
    std::unique_ptr<DocumentWriter> _writer; // with the record of the text it drew
    std::unique_ptr<QPainter> _painter;
    int _pages = 0;
    bool _finished = false;
};

} // namespace velmora::pdf
