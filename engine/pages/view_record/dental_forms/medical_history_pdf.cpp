/*
 * Builds the medical history's printable document as a list of layout blocks that a pdf::Document
 * flows down its pages. Three row blocks place items side by side. InlineBlock gives each item its
 * natural width and one flexible item the rest. EvenRowBlock spreads free width evenly, and when
 * it splits across a page it hands its computed offsets to PlacedRowBlock so both halves keep the
 * same columns. FitBlock paints an item at its own measured width. Builder reads marks and texts
 * from the state and labels from the answer table in screen order, and buildDocument flows its
 * blocks within pdf::kFlowMargin.
 */
#include "engine/pages/view_record/dental_forms/medical_history_pdf.h"

#include "engine/pages/view_record/dental_forms/medical_history_state.h"
#include "engine/utils/pdf/pdf_layout.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace velmora::medical_history {

namespace {

using pdf::Block;
using pdf::BlockPtr;
using pdf::Blocks;

const QString kMark = QString(QChar(0x2022)); // the bullet
const QString kBlank = QStringLiteral(" ");

// Blocks side by side from the left, `spacing` apart, tops aligned. Every item
// keeps its natural width but the one at `flexible`, which takes what the
// others leave (so a long question wraps, never its marks); with none flexible
// each takes what its left neighbours leave.
class InlineBlock : public Block {
public:
    InlineBlock(Blocks items, double spacing, int flexible)
        : _items(std::move(items)), _spacing(spacing), _flexible(flexible) {}
    // Width is the items' widths plus the gaps between them, capped at maxWidth; height is the
    // tallest item, because all tops are aligned.
    QSizeF measure(QPainter &painter, double maxWidth) const override {
        double used = 0, height = 0;
        for (const QSizeF &s : sizes(painter, maxWidth)) {
            used += s.width();
            height = std::max(height, s.height());
        }
        // Only gaps between items count: two items add one `_spacing`, and one or zero items add
        // none (the max keeps `size() - 1` from going negative).
        used += _spacing * double(std::max<qsizetype>(0, _items.size() - 1));
        return {std::min(used, maxWidth), height};
    }
    void paint(QPainter &painter, double x, double y, double width) const override {
        // Paint re-measures at the width it is given, so the offsets match what measure and split
        // computed for that same width.
        const QList<QSizeF> measured = sizes(painter, width);
        double at = x;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            _items[i]->paint(painter, at, y, measured[i].width());
            at += measured[i].width() + _spacing;
        }
    }
    // A long answer breaks between its lines; the label beside it stays on the first part.
    Split split(QPainter &painter, double width, double height) const override {
        QList<double> widths;
        for (const QSizeF &s : sizes(painter, width))
            widths << s.width();
        Blocks first, rest;
        // When no item can be broken at this height, the whole row goes on to the next page: an
        // empty first part, this block as the rest.
        if (!pdf::splitSideBySide(painter, _items, widths, height, first, rest))
            return {nullptr, shared_from_this()};
        // Both parts keep the spacing and the flexible index, so the long item still takes the
        // leftover width on each page.
        return {std::make_shared<InlineBlock>(first, _spacing, _flexible),
                std::make_shared<InlineBlock>(rest, _spacing, _flexible)};
    }

private:
    QList<QSizeF> sizes(QPainter &painter, double width) const {
        QList<QSizeF> out(_items.size());
        // The gaps are reserved first. For example, width 500 with two items 10 apart leaves 490
        // for the items themselves.
        double left = width - _spacing * double(std::max<qsizetype>(0, _items.size() - 1));
        // Every other item is measured against what remains, and the flexible one is measured last
        // against the remainder. In questionYN the label (index 0) therefore wraps, while the
        // Yes/No marks keep their full width.
        if (_flexible >= 0 && _flexible < _items.size()) {
            for (qsizetype i = 0; i < _items.size(); ++i) {
                if (i == _flexible)
                    continue;
                // The 1.0 floor keeps the width passed to measure positive even after earlier
                // items have used everything up.
                out[i] = _items[i]->measure(painter, std::max(1.0, left));
                left -= out[i].width();
            }
            out[_flexible] = _items[_flexible]->measure(painter, std::max(1.0, left));
            return out;
        }
        // With no flexible item, items are measured left to right against what their left
        // neighbours leave, so the rightmost items are the ones squeezed.
        for (qsizetype i = 0; i < _items.size(); ++i) {
            out[i] = _items[i]->measure(painter, std::max(1.0, left));
            left -= out[i].width();
        }
        return out;
    }
    Blocks _items;
    double _spacing;
    int _flexible;
};

// Blocks side by side at fixed places: `lead` before the first, `between`
// between two (the parts of an even row that broke across pages).
class PlacedRowBlock : public Block {
public:
    PlacedRowBlock(Blocks items, double lead, double between)
        : _items(std::move(items)), _lead(lead), _between(between) {}
    QSizeF measure(QPainter &painter, double maxWidth) const override {
        double height = 0;
        for (const BlockPtr &item : _items)
            height = std::max(height, item->measure(painter, maxWidth).height());
        // The row claims the full width, since its items sit at fixed offsets from the left edge
        // rather than being packed.
        return {maxWidth, height};
    }
    void paint(QPainter &painter, double x, double y, double width) const override {
        double at = x + _lead;
        for (const BlockPtr &item : _items) {
            // Each item is measured against the whole width, and the next one starts `_between`
            // after it.
            const double w = item->measure(painter, width).width();
            item->paint(painter, at, y, w);
            at += w + _between;
        }
    }
    Split split(QPainter &painter, double width, double height) const override {
        QList<double> widths;
        for (const BlockPtr &item : _items)
            widths << item->measure(painter, width).width();
        Blocks first, rest;
        if (!pdf::splitSideBySide(painter, _items, widths, height, first, rest))
            return {nullptr, shared_from_this()};
        return {std::make_shared<PlacedRowBlock>(first, _lead, _between),
                std::make_shared<PlacedRowBlock>(rest, _lead, _between)};
    }

private:
    Blocks _items;
    double _lead;
    double _between;
};

// Blocks side by side across the width at their natural widths, the free space
// spread evenly before, between and after them, at least `minSpacing` apart;
// when they do not fit so, each gets an equal share.
class EvenRowBlock : public Block {
public:
    EvenRowBlock(Blocks items, double minSpacing) : _items(std::move(items)), _minSpacing(minSpacing) {}
    QSizeF measure(QPainter &painter, double maxWidth) const override {
        double height = 0;
        for (const QSizeF &s : layout(painter, maxWidth).sizes)
            height = std::max(height, s.height());
        // Like PlacedRowBlock, it claims the full width because its spacing is derived from the
        // width it is given.
        return {maxWidth, height};
    }
    void paint(QPainter &painter, double x, double y, double width) const override {
        const Laid laid = layout(painter, width);
        double at = x + laid.lead;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            _items[i]->paint(painter, at, y, laid.sizes[i].width());
            at += laid.sizes[i].width() + laid.between;
        }
    }
    Split split(QPainter &painter, double width, double height) const override {
        // Split uses the same layout as paint, so the two parts' offsets are exactly those the
        // unbroken row would have used.
        const Laid laid = layout(painter, width);
        QList<double> widths;
        for (const QSizeF &s : laid.sizes)
            widths << s.width();
        Blocks first, rest;
        if (!pdf::splitSideBySide(painter, _items, widths, height, first, rest))
            return {nullptr, shared_from_this()};
        // Both parts keep the columns where the whole row put them.
        return {std::make_shared<PlacedRowBlock>(first, laid.lead, laid.between),
                std::make_shared<PlacedRowBlock>(rest, laid.lead, laid.between)};
    }

private:
    struct Laid {
        QList<QSizeF> sizes;
        double lead = 0;    // before the first item (and after the last)
        double between = 0; // between two items
    };
    // For example, columns 100, 120 and 80 wide at width 500 with minSpacing 8 use 300. Since 300
    // + 16 ≤ 500, the free 200 is split into four: lead = between = 50.
    Laid layout(QPainter &painter, double width) const {
        Laid laid;
        const qsizetype n = _items.size();
        // An empty row has no sizes and zero spacing, so it measures 0 high and paints nothing.
        if (n == 0)
            return laid;
        double used = 0;
        for (const BlockPtr &item : _items) {
            laid.sizes << item->measure(painter, width);
            used += laid.sizes.last().width();
        }
        if (used + _minSpacing * double(n - 1) <= width) {
            const double free = width - used;
            laid.lead = laid.between = free / double(n + 1);
            // For example, three items using 470 of 500 leave 30, and 30/4 = 7.5 < 8, so the ends
            // get nothing and the gaps become 15 each. A single item skips this and stays centred
            // with free/2 on each side.
            if (laid.between < _minSpacing && n > 1) { // too tight for the ends: all of it between
                laid.lead = 0;
                laid.between = free / double(n - 1);
            }
            return laid;
        }
        // When the items do not fit, the gaps are exactly minSpacing, the lead is 0, and every
        // item is re-measured at an equal share. For example, (500 − 16) / 3 ≈ 161.3 each.
        laid.between = _minSpacing;
        laid.sizes.clear();
        const double share = std::max(1.0, (width - _minSpacing * double(n - 1)) / double(n));
        for (const BlockPtr &item : _items)
            laid.sizes << item->measure(painter, share);
        return laid;
    }
    Blocks _items;
    double _minSpacing;
};

// A block painted at its own measured width, so that what it aligns inside
// itself is aligned on its own width, not the page's.
class FitBlock : public Block {
public:
    explicit FitBlock(BlockPtr item) : _item(std::move(item)) {}
    QSizeF measure(QPainter &painter, double maxWidth) const override { return _item->measure(painter, maxWidth); }
    void paint(QPainter &painter, double x, double y, double width) const override {
        // Painting at the smaller of the offered width and the item's measured width makes centred
        // content (such as the signature caption) centre on the item itself.
        _item->paint(painter, x, y, std::min(width, _item->measure(painter, width).width()));
    }
    Split split(QPainter &painter, double width, double height) const override {
        const Split inner = _item->split(painter, width, height);
        // The inner item fitting whole means this wrapper fits whole too, so it is returned
        // unchanged.
        if (inner.first == _item)
            return {shared_from_this(), nullptr};
        auto wrap = [](const BlockPtr &b) -> BlockPtr { return b ? std::make_shared<FitBlock>(b) : nullptr; };
        // Each non-null part is rewrapped so it keeps painting at its own width. An unsplit rest
        // is reported as this wrapper itself, so the caller can still see that nothing was broken.
        return {wrap(inner.first), inner.rest == _item ? shared_from_this() : wrap(inner.rest)};
    }

private:
    BlockPtr _item;
};

// A flexible index of −1 means no item is flexible.
BlockPtr inlined(const Blocks &items, double spacing, int flexible = -1) {
    return std::make_shared<InlineBlock>(items, spacing, flexible);
}
BlockPtr evenRow(const Blocks &items, double minSpacing) { return std::make_shared<EvenRowBlock>(items, minSpacing); }
BlockPtr indent(BlockPtr item, double by) { return pdf::indented(std::move(item), by); }
BlockPtr fit(BlockPtr item) { return std::make_shared<FitBlock>(std::move(item)); }

class Builder {
public:
    // The font is loaded once per Builder, and every body text uses the size-12 style unless a
    // call copies and changes it.
    explicit Builder(const MedicalHistoryState &state)
        : _state(state), _font(pdf::DocumentFont::load(pdf::kDocumentFontPath)) {
        _style.size = 12;
    }

    BlockPtr text(const QString &t) const { return pdf::text(t, _font, _style); }

    // "(•) Yes" and "( ) No", 24 apart.
    BlockPtr yesNo(Answer a) const {
        // Only the chosen answer gets the mark; Unanswered leaves both parentheses blank.
        return inlined({text(QStringLiteral("(") + (a == Answer::Yes ? kMark : kBlank) + QStringLiteral(") Yes")),
                        text(QStringLiteral("(") + (a == Answer::No ? kMark : kBlank) + QStringLiteral(") No"))},
                       24);
    }
    BlockPtr questionYN(const QString &column) const {
        // The label is item 0 and flexible, so it wraps while the marks stay on the right at full
        // width.
        return inlined({text(byColumn(column).label), yesNo(_state.answer(column))}, 10, 0);
    }
    BlockPtr check(const QString &column, const QString &label) const {
        // Only Yes ticks the box; No and Unanswered both print an empty one.
        const bool ticked = _state.answer(column) == Answer::Yes;
        return inlined({text(QStringLiteral("[") + (ticked ? kMark : kBlank) + QStringLiteral("] ")), text(label)}, 0,
                       1);
    }
    BlockPtr check(const QString &column) const { return check(column, byColumn(column).label); }
    // A follow-up: indented 35 and 5 below the line above.
    Blocks ifSo(const QString &column) const {
        // printedLabel prefers the document's own label. The typed answer is flexible (index 1),
        // so a long answer wraps beside the label.
        return {pdf::gap(5),
                indent(inlined({text(byColumn(column).printedLabel()), text(_state.text(column))}, 5, 1), 35)};
    }
    // Label and value are one text block, so they wrap together as a single paragraph.
    BlockPtr inlineField(const QString &label, const QString &value) const { return text(label + value); }

    BlockPtr signature() const {
        QImage picture;
        // A missing stored signature and bytes that do not decode as a picture both raise
        // PdfError, and no document is produced.
        if (!_state.storedSignature || !picture.loadFromData(*_state.storedSignature))
            throw pdf::PdfError(QStringLiteral("The stored signature is not a picture"));
        pdf::TextStyle caption = _style;
        caption.size = 10;
        // The image is 150 by 80, above a 150-wide rule and a size-10 caption. fit makes the
        // centring happen on that narrow column rather than the page.
        return fit(pdf::column({pdf::image(picture, 150, 80), pdf::gap(5), pdf::divider(150),
                                pdf::text(QStringLiteral("Signature"), _font, caption, pdf::HAlign::Centre)},
                               pdf::HAlign::Centre));
    }

    Blocks content() const {
        Blocks b;
        // A gap is added only when it is positive, so `add(x, 0)` appends the block alone.
        const auto add = [&b](BlockPtr block, double gapAfter) {
            b << std::move(block);
            if (gapAfter > 0)
                b << pdf::gap(gapAfter);
        };
        add(text(QStringLiteral("Medical History")), 12);
        add(inlineField(QStringLiteral("Name of Patient: "), _state.patient().pxName), 5);
        add(inlineField(byColumn(QStringLiteral("physBranch")).printedLabel(),
                        _state.text(QStringLiteral("physBranch"))),
            20);
        // Walks the table in screen order and prints every yes/no question except the women's,
        // which are printed under item 10. Each question is followed by every follow-up whose
        // parent is that question's column.
        for (const Entry &e : answerTable()) {
            if (e.kind != Kind::YesNo || e.group == Group::Women)
                continue;
            b << questionYN(e.column);
            for (const Entry &f : answerTable())
                if (f.followUp && f.parentColumn == e.column)
                    b << ifSo(f.column);
            b << pdf::gap(10);
        }
        add(text(byNumber(QStringLiteral("8")).label), 8);

        // The allergies: three columns spread evenly.
        Blocks others{check(QStringLiteral("alrgOthers"), QStringLiteral("Others"))};
        const QString otherText = _state.text(QStringLiteral("alrgOthersText"));
        if (!otherText.trimmed().isEmpty())
            others << text(otherText);
        // Each column holds two checks 6 apart and is fitted to its own width, so the even row
        // spaces columns by their real widths.
        const Blocks columns{
            fit(pdf::column({check(QStringLiteral("alrgAnesth")), pdf::gap(6), check(QStringLiteral("alrgPenAnt"))})),
            fit(pdf::column({check(QStringLiteral("alrgSulfa")), pdf::gap(6), check(QStringLiteral("alrgAsp"))})),
            fit(pdf::column(
                {check(QStringLiteral("alrgLatex")), pdf::gap(6), inlined(others, 8, int(others.size()) - 1)})),
        };
        add(evenRow(columns, 8), 10);

        add(inlineField(byColumn(QStringLiteral("bleedingTime")).printedLabel(),
                        _state.text(QStringLiteral("bleedingTime"))),
            10);
        add(text(byNumber(QStringLiteral("10")).label), 10);
        Blocks women;
        // Gaps go only between the women's questions, never before the first one.
        for (const Entry &e : groupEntries(Group::Women)) {
            if (!women.isEmpty())
                women << pdf::gap(6);
            women << questionYN(e.column);
        }
        // These questions are printed for every patient, and their marks show whatever answers are
        // stored.
        add(indent(fit(pdf::column(women, pdf::HAlign::Centre)), 35), 10);
        add(inlineField(byColumn(QStringLiteral("bloodType")).printedLabel(), _state.text(QStringLiteral("bloodType"))),
            10);
        add(inlineField(byColumn(QStringLiteral("bloodPressure")).printedLabel(),
                        _state.text(QStringLiteral("bloodPressure"))),
            10);
        add(text(byNumber(QStringLiteral("13")).label), 8);
        // One line per condition, so that the list may run on to the next page.
        const QList<Entry> conditions = groupEntries(Group::Conditions);
        // Each condition is its own block rather than one column, so the flow can break the list
        // between any two conditions.
        for (const Entry &e : conditions)
            b << indent(check(e.column), 35);
        b << pdf::gap(30);
        // The signature comes last, aligned to the right edge.
        b << pdf::column({signature()}, pdf::HAlign::Right);
        return b;
    }

private:
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-const-or-ref-data-members): built and used within one call
    const MedicalHistoryState &_state;
    pdf::DocumentFont _font;
    pdf::TextStyle _style;
};

} // namespace

QByteArray buildDocument(const MedicalHistoryState &state) {
    // The builder holds a reference to the state, so it is created and discarded within this one
    // call.
    const Builder builder(state);
    const Blocks content = builder.content();
    pdf::Document document;
    document.addFlow(content, pdf::kFlowMargin);
    // finish returns the finished document's bytes; any exception from the builder or the layout
    // reaches the caller.
    return document.finish();
}

} // namespace velmora::medical_history
