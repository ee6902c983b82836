/*
 * Builds a PDF in memory: Document writes through a QPdfWriter into a QBuffer over _bytes, on A4
 * with no margins at 72 dpi, so one painter unit is one point. newPage begins the QPainter on the
 * first call and asks the writer for each later page; addFlow runs blocks down the page and splits
 * them across pages, while addFixedPage puts one column on a single page or throws. finish ends
 * the painter and returns the bytes, after which newPage throws. DocumentFont registers a font
 * file once per content hash and hands out QFonts of its family; every failure is a PdfError.
 */
#include "utils/pdf/pdf_layout.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace velmora::pdf {

DocumentFont DocumentFont::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PdfError(QStringLiteral("The font file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        throw PdfError(QStringLiteral("The font file %1 is empty").arg(path));
    // The same file is registered once, however many documents are made.
    static QHash<QByteArray, QString> families;
    // Keyed by a SHA-256 of the bytes rather than by path, so the same font under another path
    // reuses its family too.
    const QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    auto known = families.constFind(key);
    if (known == families.constEnd()) {
        const int id = QFontDatabase::addApplicationFontFromData(data);
        // A negative id means Qt rejected the data; a font with no family names is treated the
        // same way.
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty())
            throw PdfError(QStringLiteral("The font file %1 holds no usable font").arg(path));
        known = families.insert(key, names.first());
    }
    DocumentFont font;
    font._family = *known;
    return font;
}

QFont DocumentFont::font(double points) const {
    QFont font(_family);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    // NoFontMerging keeps Qt from drawing missing characters with glyphs from other fonts.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

Document::Document() : _buffer(std::make_unique<QBuffer>(&_bytes)) {
    _buffer->open(QIODevice::WriteOnly);
    _writer = std::make_unique<QPdfWriter>(_buffer.get());
    _writer->setResolution(72);
    _writer->setCreator(QStringLiteral("Velmora"));
    _writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

Document::~Document() {
    if (_painter && _painter->isActive())
        _painter->end();
}

void Document::newPage() {
    if (_finished)
        throw PdfError(QStringLiteral("The document is already finished"));
    // Beginning the painter opens the first page; only later calls need the writer's newPage().
    if (!_painter) {
        _painter = std::make_unique<QPainter>();
        if (!_painter->begin(_writer.get()))
            throw PdfError(QStringLiteral("The PDF document could not be started"));
    } else if (!_writer->newPage()) {
        throw PdfError(QStringLiteral("A new PDF page could not be started"));
    }
    // Counts pages begun; addFixedPage names this number in its error.
    ++_pages;
}

void Document::addFlow(const Blocks &blocks, double margin) {
    newPage();
    const double top = margin, bottom = kPageHeight - margin, width = kPageWidth - 2 * margin;
    double y = top;
    QList<BlockPtr> queue(blocks.begin(), blocks.end());
    // Stays true after the first break, so from then on a gap at the top of any page is dropped.
    bool freshPage = false; // a new page begun by a break, not by the flow itself
    for (qsizetype i = 0; i < queue.size(); ++i) {
        BlockPtr block = queue[i];
        if (freshPage && y == top && block->isGap())
            continue; // no gap opens a page that the flow broke onto
        const QSizeF size = block->measure(*_painter, width);
        // kEpsilon lets a block that fills the page exactly, up to rounding, stay on it.
        if (y + size.height() <= bottom + kEpsilon) {
            block->paint(*_painter, margin, y, width);
            y += size.height();
            continue;
        }
        // Asks for a part that fits the height left: with y at 700 and bottom at 800, the block is
        // split for 100. The rest goes into the queue right after the current index, so it is
        // handled first on the new page.
        const Block::Split split = block->split(*_painter, width, bottom - y);
        // Nothing fits even on an empty page, so breaking again would never make progress.
        if (!split.first && y == top)
            throw PdfError(QStringLiteral("A part of the document is taller than a page"));
        if (split.first)
            split.first->paint(*_painter, margin, y, width);
        newPage();
        freshPage = true;
        y = top;
        if (split.rest)
            queue.insert(i + 1, split.rest);
    }
}

void Document::addFixedPage(const Blocks &blocks, double margin) {
    const double width = kPageWidth - 2 * margin, height = kPageHeight - 2 * margin;
    newPage();
    const BlockPtr content = column(blocks, HAlign::Left);
    const QSizeF size = content->measure(*_painter, width);
    // Both dimensions are checked; too wide fails just as too tall does.
    if (size.height() > height + kEpsilon || size.width() > width + kEpsilon)
        throw PdfError(QStringLiteral("The content of page %1 does not fit on the page").arg(_pages));
    content->paint(*_painter, margin, margin, width);
}

QByteArray Document::finish() {
    // A second call skips this and returns the same bytes.
    if (!_finished) {
        if (!_painter)
            throw PdfError(QStringLiteral("The document has no page"));
        // The painter is ended first, which completes the last page, before the writer and the
        // buffer go.
        _painter->end();
        _painter.reset();
        _writer.reset();
        _buffer->close();
        _finished = true;
    }
    return _bytes;
}

} // namespace velmora::pdf
