#include "engine/utils/pdf/pdf_layout.h"
#include "engine/utils/pdf/pdf_written_text.h"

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
#include <cmath>

namespace velmora::pdf {

namespace {

// The family the file's face is registered under.
QString registeredFamily(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PdfError(QStringLiteral("The font file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        throw PdfError(QStringLiteral("The font file %1 is empty").arg(path));
    // The same file is registered once, however many documents are made.
    static QHash<QByteArray, QString> families;
    const QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    auto known = families.constFind(key);
    if (known == families.constEnd()) {
        const int id = QFontDatabase::addApplicationFontFromData(data);
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty())
            throw PdfError(QStringLiteral("The font file %1 holds no usable font").arg(path));
        known = families.insert(key, names.first());
    }
    return *known;
}

} // namespace

DocumentFont DocumentFont::load(const QString &path, const QString &boldPath) {
    DocumentFont font;
    font._family = registeredFamily(path);
    font._boldFamily = registeredFamily(boldPath);
    return font;
}

namespace {

// The fallback faces, in the order they are tried, with the system files they
// are read from where the font database does not know them yet. Noto Sans
// covers Latin, Greek and Cyrillic; one CJK face covers Chinese, Japanese and
// Korean. They are read at run time from the system's fonts (packages
// fonts-noto-core and fonts-noto-cjk), never compiled in.
struct Fallback {
    const char *family;
    const char *file;
};
constexpr Fallback kFallbacks[] = {
    {"Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    {"Noto Sans Arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"},
    {"Noto Sans Hebrew", "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"},
    {"Noto Sans Thai", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"},
    {"Noto Sans Devanagari", "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"},
    {"Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
    {"Noto Sans Math", "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf"},
    {"Noto Sans Symbols", "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf"},
    {"Noto Sans Symbols2", "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"},
};

} // namespace

const QStringList &DocumentFont::fallbackFamilies() {
    static const QStringList families = [] {
        QStringList found;
        for (const Fallback &f : kFallbacks) {
            const QString family = QString::fromLatin1(f.family);
            if (!QFontDatabase::hasFamily(family)) {
                const int id = QFile::exists(QString::fromLatin1(f.file))
                                   ? QFontDatabase::addApplicationFont(QString::fromLatin1(f.file))
                                   : -1;
                if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(family)) {
                    qWarning("The fallback font %s is not installed (%s)", f.family, f.file);
                    continue;
                }
            }
            found << family;
        }
        return found;
    }();
    return families;
}

QFont DocumentFont::font(double points, bool bold) const {
    const QString &family = bold ? _boldFamily : _family;
    QFont font(family);
    // The document font first; a character it lacks comes from the first
    // fallback face that has it. The bold face is found by its weight among
    // the faces of its family, so the bold file's own face is taken, never a
    // regular one thickened.
    font.setFamilies(QStringList{family} + fallbackFamilies());
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

Document::Document() : _buffer(std::make_unique<QBuffer>(&_bytes)) {
    _buffer->open(QIODevice::WriteOnly);
    _writer = std::make_unique<DocumentWriter>(_buffer.get());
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
    if (!_painter) {
        _painter = std::make_unique<QPainter>();
        if (!_painter->begin(_writer.get()))
            throw PdfError(QStringLiteral("The PDF document could not be started"));
    } else if (!_writer->newPage()) {
        throw PdfError(QStringLiteral("A new PDF page could not be started"));
    }
    ++_pages;
}

void Document::addFlow(const Blocks &blocks, double margin) {
    newPage();
    flow(blocks, margin);
}

void Document::flow(const Blocks &blocks, double margin) {
    const double top = margin, bottom = kPageHeight - margin, width = kPageWidth - 2 * margin;
    double y = top;
    QList<BlockPtr> queue(blocks.begin(), blocks.end());
    bool freshPage = false; // a new page begun by a break, not by the flow itself
    for (qsizetype i = 0; i < queue.size(); ++i) {
        BlockPtr block = queue[i];
        if (freshPage && y == top && block->isGap())
            continue; // no gap opens a page that the flow broke onto
        const QSizeF size = block->measure(*_painter, width);
        if (y + size.height() <= bottom + kEpsilon) {
            block->paint(*_painter, margin, y, width);
            y += size.height();
            continue;
        }
        const Block::Split split = block->split(*_painter, width, bottom - y);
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
    // A gap that ends the page before or begins the one after stays on its
    // side of the break: neither opens nor closes a page.
    qsizetype from = 0, to = blocks.size();
    while (from < to && blocks[from]->isGap())
        ++from;
    while (to > from && blocks[to - 1]->isGap())
        --to;
    const Blocks kept = blocks.mid(from, to - from);
    const BlockPtr content = column(kept, HAlign::Left);
    const auto fits = [&](double scale) {
        const QSizeF size = content->measure(*_painter, width / scale);
        return size.height() * scale <= height + kEpsilon && size.width() * scale <= width + kEpsilon;
    };
    double scale = 1;
    if (!fits(scale)) {
        // Smaller until it fits: each step takes a part of what is too much.
        for (int step = 0; step < 40 && scale > kMinFixedScale; ++step) {
            const double tall = content->measure(*_painter, width / scale).height() * scale;
            scale = std::max(kMinFixedScale, scale * std::clamp(std::sqrt(height / tall), 0.8, 0.99));
            if (fits(scale))
                break;
        }
        if (!fits(scale)) {
            // Even the smallest size is too tall: the page continues on the next.
            flow(kept, margin);
            return;
        }
    }
    _painter->save();
    _painter->translate(margin, margin);
    _painter->scale(scale, scale);
    content->paint(*_painter, 0, 0, width / scale);
    _painter->restore();
}

QByteArray Document::finish() {
    if (!_finished) {
        if (!_painter)
            throw PdfError(QStringLiteral("The document has no page"));
        _painter->end();
        _painter.reset();
        _buffer->close();
        _bytes = mendFontNames(_bytes, &_writer->written());
        _writer.reset();
        _finished = true;
    }
    return _bytes;
}

} // namespace velmora::pdf
