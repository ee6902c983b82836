/*
 * Lays out the pieces of a page, each able to measure itself for a given width, paint itself at a
 * point, and split itself at a height when a flow runs past the bottom of a page. Container blocks
 * (column, indent, sized, row) pass these calls down to their items and wrap the parts their items
 * return. A split gives a part that fits and a rest: a null first part means nothing fits, and the
 * block itself as the first part means it fits whole. Text painted onto a DocumentWriter is also
 * recorded in the writer's text record, and the factory functions at the end build each kind of
 * block.
 */
#include "engine/utils/pdf/pdf_layout.h"
#include "engine/utils/pdf/pdf_written_text.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

// The blocks a page is laid out of: text, gaps, pictures, dividers, columns,
// indents and rows, each measuring, painting and splitting itself.
namespace velmora::pdf {

// By default a block cannot be broken, so all of it goes to the rest and the flow carries it to
// the next page.
Block::Split Block::split(QPainter &, double, double) const { return {nullptr, shared_from_this()}; }

namespace {

class TextBlock : public Block {
public:
    TextBlock(QString text, const QFont &font, QColor color, HAlign align)
        : _text(std::move(text)), _font(font), _color(color), _align(align) {
        // The layout breaks a line at a line separator, so this is what makes "\n" start a new
        // line inside the single paragraph.
        _text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    }

    QSizeF measure(QPainter &painter, double maxWidth) const override {
        const Laid laid = lay(painter, maxWidth);
        // The width is the widest line's natural width plus half a point, capped at the room; for
        // example, a natural width of 120.3 with 200 of room gives 120.8.
        return {std::min(maxWidth, laid.natural + 0.5), laid.height};
    }

    void paint(QPainter &painter, double x, double y, double width) const override {
        // The text is laid out again at the width it is painted in, so it wraps for that width,
        // not for the width it was measured in.
        const Laid laid = lay(painter, width);
        painter.setPen(_color);
        laid.layout->draw(&painter, QPointF(x, y));
        // What the text wrote with each glyph, for the document's text layer.
        if (auto *writer = dynamic_cast<DocumentWriter *>(painter.device()))
            writer->written().add(*laid.layout);
    }

    Split split(QPainter &painter, double width, double height) const override {
        const Laid laid = lay(painter, width);
        int fits = 0;
        for (int i = 0; i < laid.layout->lineCount(); ++i) {
            const QTextLine line = laid.layout->lineAt(i);
            if (line.y() + line.height() > height + kEpsilon)
                break;
            fits = i + 1;
        }
        // Not even one line fits, so the whole text goes to the rest.
        if (fits == 0)
            return {nullptr, shared_from_this()};
        if (fits == laid.layout->lineCount())
            return {shared_from_this(), nullptr};
        const int at = laid.layout->lineAt(fits).textStart();
        QString head = _text.left(at);
        // Drops the breaks that ended the last kept line, so the head does not close with an empty
        // line that would add height.
        while (head.endsWith(QChar::LineSeparator))
            head.chop(1);
        return {std::make_shared<TextBlock>(head, _font, _color, _align),
                std::make_shared<TextBlock>(_text.mid(at), _font, _color, _align)};
    }

private:
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        double height = 0;
        double natural = 0;
    };

    // Stacks each line below the one before it from y = 0, on the painter's device so the metrics
    // are those of the printed page. A word wider than `width` is broken inside the word.
    Laid lay(QPainter &painter, double width) const {
        Laid laid;
        laid.layout = std::make_unique<QTextLayout>(_text, _font, painter.device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(_align == HAlign::Centre  ? Qt::AlignHCenter
                            : _align == HAlign::Right ? Qt::AlignRight
                                                      : Qt::AlignLeft);
        laid.layout->setTextOption(option);
        laid.layout->beginLayout();
        for (;;) {
            QTextLine line = laid.layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, laid.height));
            laid.height += line.height();
            laid.natural = std::max(laid.natural, line.naturalTextWidth());
        }
        laid.layout->endLayout();
        return laid;
    }

    QString _text;
    QFont _font;
    QColor _color;
    HAlign _align;
};

class GapBlock : public Block {
public:
    explicit GapBlock(double height) : _height(height) {}
    // A gap takes height only; its width is zero.
    QSizeF measure(QPainter &, double) const override { return {0, _height}; }
    void paint(QPainter &, double, double, double) const override {}
    bool isGap() const override { return true; }

private:
    double _height;
};

class ImageBlock : public Block {
public:
    ImageBlock(QImage picture, double maxWidth, double maxHeight)
        : _picture(std::move(picture)), _maxWidth(maxWidth), _maxHeight(maxHeight) {}

    QSizeF measure(QPainter &, double maxWidth) const override {
        // A null or empty picture measures 0 by 0, and paint then draws nothing.
        if (_picture.isNull() || _picture.width() <= 0 || _picture.height() <= 0)
            return {0, 0};
        const double boxWidth = std::min(_maxWidth, maxWidth);
        // The smaller of the two ratios keeps the proportions, and it can be above 1, which
        // enlarges the picture. For example, a 400 by 200 picture with 500 of room, a maximum
        // width of 300 and a maximum height of 100 gives ratios 0.75 and 0.5, so it is drawn at
        // 200 by 100.
        const double scale = std::min(boxWidth / _picture.width(), _maxHeight / _picture.height());
        return {_picture.width() * scale, _picture.height() * scale};
    }

    void paint(QPainter &painter, double x, double y, double width) const override {
        const QSizeF size = measure(painter, width);
        if (size.isEmpty())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(x, y), size), _picture);
    }

private:
    QImage _picture;
    double _maxWidth;
    double _maxHeight;
};

class DividerBlock : public Block {
public:
    DividerBlock(double width, double thickness, QColor color) : _width(width), _thickness(thickness), _color(color) {}
    // The thickness is the divider's height.
    QSizeF measure(QPainter &, double maxWidth) const override { return {std::min(_width, maxWidth), _thickness}; }
    void paint(QPainter &painter, double x, double y, double width) const override {
        painter.fillRect(QRectF(x, y, std::min(_width, width), _thickness), _color);
    }

private:
    double _width;
    double _thickness;
    QColor _color;
};

// Gives the shift that aligns something within `free` spare points: all of it for the right, half
// of it for the centre, none for the left. For example, a free space of 40 gives 20 when centred.
double offsetFor(HAlign align, double free) {
    switch (align) {
    case HAlign::Centre: return free / 2;
    case HAlign::Right: return free;
    case HAlign::Left: break;
    }
    return 0;
}

class ColumnBlock : public Block {
public:
    ColumnBlock(Blocks items, HAlign align) : _items(std::move(items)), _align(align) {}

    QSizeF measure(QPainter &painter, double maxWidth) const override {
        QSizeF total(0, 0);
        for (const BlockPtr &item : _items) {
            const QSizeF size = item->measure(painter, maxWidth);
            total.setWidth(std::max(total.width(), size.width()));
            total.setHeight(total.height() + size.height());
        }
        return total;
    }

    void paint(QPainter &painter, double x, double y, double width) const override {
        for (const BlockPtr &item : _items) {
            const QSizeF size = item->measure(painter, width);
            // Left-aligned items get the full width; the other items are painted at their own
            // measured width and moved by their share of the space left over.
            if (_align == HAlign::Left)
                item->paint(painter, x, y, width);
            else
                item->paint(painter, x + offsetFor(_align, width - size.width()), y, size.width());
            y += size.height();
        }
    }

    // Whole items while they fit, then the part of the next one that fits.
    Split split(QPainter &painter, double width, double height) const override {
        double used = 0;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            const double tall = _items[i]->measure(painter, width).height();
            // Only whole items are added while they fit; the first item that does not fit is split
            // in the room left, and the items after it all go to the rest.
            if (used + tall <= height + kEpsilon) {
                used += tall;
                continue;
            }
            const Split inner = _items[i]->split(painter, width, height - used);
            Blocks head = _items.mid(0, i), tail = _items.mid(i + 1);
            if (inner.first)
                head << inner.first;
            if (inner.rest)
                tail.prepend(inner.rest);
            // Gaps are trimmed at the cut, so neither part ends or begins with empty space.
            while (!head.isEmpty() && head.last()->isGap())
                head.removeLast();
            while (!tail.isEmpty() && tail.first()->isGap())
                tail.removeFirst();
            // An empty head means nothing fits here, so the whole column moves on.
            if (head.isEmpty())
                return {nullptr, shared_from_this()};
            return {std::make_shared<ColumnBlock>(head, _align),
                    tail.isEmpty() ? nullptr : std::make_shared<ColumnBlock>(tail, _align)};
        }
        return {shared_from_this(), nullptr};
    }

private:
    Blocks _items;
    HAlign _align;
};

// Takes `width` whatever its item measures; splits as its item does.
class SizedBlock : public Block {
public:
    SizedBlock(BlockPtr item, double width) : _item(std::move(item)), _width(width) {}
    QSizeF measure(QPainter &painter, double maxWidth) const override {
        // The width is always the fixed width (or less room), even when the item is narrower. A
        // null item makes an empty slot of zero height that only holds its place in a row.
        const double w = std::min(_width, maxWidth);
        return {w, _item ? _item->measure(painter, w).height() : 0};
    }
    void paint(QPainter &painter, double x, double y, double width) const override {
        if (_item)
            _item->paint(painter, x, y, std::min(_width, width));
    }
    Split split(QPainter &painter, double width, double height) const override {
        if (!_item)
            return {shared_from_this(), nullptr};
        const Split inner = _item->split(painter, std::min(_width, width), height);
        // The item fitted whole, so this same wrapper is kept. When the rest is the item itself,
        // nothing fitted, and this wrapper goes on as the rest instead of a new one.
        if (inner.first == _item)
            return {shared_from_this(), nullptr};
        auto wrap = [this](const BlockPtr &b) -> BlockPtr {
            return b ? std::make_shared<SizedBlock>(b, _width) : nullptr;
        };
        return {wrap(inner.first), inner.rest == _item ? shared_from_this() : wrap(inner.rest)};
    }

private:
    BlockPtr _item;
    double _width;
};

// A block set `indent` points in from the left; splits as the block does.
class IndentBlock : public Block {
public:
    IndentBlock(BlockPtr item, double indent) : _item(std::move(item)), _indent(indent) {}

    QSizeF measure(QPainter &painter, double maxWidth) const override {
        // The item gets the room left after the indent, never below zero, and the reported width
        // includes the indent.
        const QSizeF size = _item->measure(painter, std::max(0.0, maxWidth - _indent));
        return {size.width() + _indent, size.height()};
    }
    void paint(QPainter &painter, double x, double y, double width) const override {
        _item->paint(painter, x + _indent, y, std::max(0.0, width - _indent));
    }
    Split split(QPainter &painter, double width, double height) const override {
        const Split inner = _item->split(painter, std::max(0.0, width - _indent), height);
        auto wrap = [this](const BlockPtr &b) -> BlockPtr {
            return b ? std::make_shared<IndentBlock>(b, _indent) : nullptr;
        };
        if (inner.first == _item)
            return {shared_from_this(), nullptr};
        return {wrap(inner.first), inner.rest == _item ? shared_from_this() : wrap(inner.rest)};
    }

private:
    BlockPtr _item;
    double _indent;
};

class RowBlock : public Block {
public:
    RowBlock(Blocks items, RowSpread spread, VAlign align) : _items(std::move(items)), _spread(spread), _align(align) {}

    QSizeF measure(QPainter &painter, double maxWidth) const override {
        double height = 0;
        for (const QSizeF &size : sizes(painter, maxWidth))
            height = std::max(height, size.height());
        // A row always claims the whole width and is as tall as its tallest item.
        return {maxWidth, height};
    }

    void paint(QPainter &painter, double x, double y, double width) const override {
        const QList<QSizeF> measured = sizes(painter, width);
        double used = 0, height = 0;
        for (const QSizeF &size : measured) {
            used += size.width();
            height = std::max(height, size.height());
        }
        const double free = std::max(0.0, width - used);
        const qsizetype n = measured.size();
        double space = 0, at = x;
        // With Evenly, the spare space is also placed before the first item and after the last;
        // with Between, it goes only between items, so a single item stays at the left. For
        // example, 3 items using 240 of 300 points get gaps of 15, starting at x + 15, with
        // Evenly, and gaps of 30 with Between.
        if (_spread == RowSpread::Evenly) {
            space = free / double(n + 1);
            at += space;
        } else if (n > 1) {
            space = free / double(n - 1);
        }
        for (qsizetype i = 0; i < n; ++i) {
            const QSizeF &size = measured[i];
            // Bottom alignment lines the items up on the bottom edge of the tallest one.
            const double top = _align == VAlign::Bottom ? y + height - size.height() : y;
            _items[i]->paint(painter, at, top, size.width());
            at += size.width() + space;
        }
    }

    Split split(QPainter &painter, double width, double height) const override {
        QList<double> widths;
        for (const QSizeF &size : sizes(painter, width))
            widths << size.width();
        Blocks first, rest;
        // Each item is split at the width it has in this row, so its pieces keep their places in
        // both parts.
        if (!splitSideBySide(painter, _items, widths, height, first, rest))
            return {nullptr, shared_from_this()};
        // The rest keeps the first part's spread: each item in its place.
        return {std::make_shared<RowBlock>(first, _spread, VAlign::Top),
                std::make_shared<RowBlock>(rest, _spread, VAlign::Top)};
    }

private:
    // Each item at its natural width when they all fit side by side; else each
    // within an equal share of the width.
    QList<QSizeF> sizes(QPainter &painter, double width) const {
        QList<QSizeF> out;
        double used = 0;
        for (const BlockPtr &item : _items) {
            out.append(item->measure(painter, width));
            used += out.last().width();
        }
        // For example, at a width of 300, items 200 and 150 wide do not fit side by side (350), so
        // each is measured again within 150.
        if (used <= width + kEpsilon)
            return out;
        out.clear();
        // An empty row keeps the whole width as its share, which avoids dividing by zero.
        const double share = _items.isEmpty() ? width : width / double(_items.size());
        for (const BlockPtr &item : _items)
            out.append(item->measure(painter, share));
        return out;
    }

    Blocks _items;
    RowSpread _spread;
    VAlign _align;
};

} // namespace

BlockPtr text(const QString &text, const DocumentFont &font, const TextStyle &style, HAlign align) {
    // Takes the document font at the style's size and weight; the colour stays with the block.
    return std::make_shared<TextBlock>(text, font.font(style.size, style.bold), style.color, align);
}
BlockPtr gap(double height) { return std::make_shared<GapBlock>(height); }
BlockPtr image(const QImage &picture, double maxWidth, double maxHeight) {
    return std::make_shared<ImageBlock>(picture, maxWidth, maxHeight);
}
BlockPtr divider(double width, double thickness, QColor color) {
    return std::make_shared<DividerBlock>(width, thickness, color);
}
BlockPtr indented(BlockPtr item, double indent) { return std::make_shared<IndentBlock>(std::move(item), indent); }
BlockPtr column(const Blocks &items, HAlign align) { return std::make_shared<ColumnBlock>(items, align); }
BlockPtr row(const Blocks &items, RowSpread spread, VAlign align) {
    return std::make_shared<RowBlock>(items, spread, align);
}
BlockPtr sized(BlockPtr item, double width) { return std::make_shared<SizedBlock>(std::move(item), width); }

// Every item gets a cell of its width in both parts. An item that fits goes whole into the first
// part, with an empty slot of the same width in the rest, so the items of the rest stay under
// their columns.
bool splitSideBySide(QPainter &painter, const Blocks &items, const QList<double> &widths, double height, Blocks &first,
                     Blocks &rest) {
    first.clear();
    rest.clear();
    bool anyTall = false, anyFits = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An item without a width of its own gets zero.
        const double w = widths.value(i);
        const BlockPtr &item = items[i];
        if (item->measure(painter, w).height() <= height + kEpsilon) {
            first << sized(item, w);
            rest << sized(nullptr, w);
            continue;
        }
        anyTall = true;
        const Block::Split part = item->split(painter, w, height);
        if (part.first)
            anyFits = true;
        first << sized(part.first, w);
        rest << sized(part.rest, w);
    }
    // False only when some item is too tall and no tall item had any part that fits. For example,
    // one short item and one tall item whose first line does not fit gives false, and with no tall
    // item at all the result is true and the rest holds only empty slots.
    return !anyTall || anyFits;
}

} // namespace velmora::pdf
