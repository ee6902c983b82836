/*
 * Turns a MedicalHistoryState into the bytes of a PDF. A Builder reads the answers and texts from
 * the state, and the labels from the entry table (byColumn, byNumber, answerTable, groupEntries),
 * and makes them into pdf layout blocks. buildDocument flows those blocks onto pages within the
 * flow margin and returns the finished document. The three local block kinds add side-by-side
 * placement, a left indent and painting at a block's own width on top of pdf::Block. The order in
 * which content() appends blocks is the printed order. A stored signature that is missing or
 * unreadable throws PdfError, so no document is made.
 */
#include "pages/view_record/dental_forms/medical_history_pdf.h"

#include "pages/view_record/dental_forms/medical_history_state.h"
#include "utils/pdf/pdf_layout.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace velmora::medical_history {

namespace {

using pdf::Block;
using pdf::BlockPtr;
using pdf::Blocks;

// Fills the bracket of the chosen answer; kBlank fills the bracket of each answer that was not
// chosen.
const QString kMark = QString(QChar(0x2022)); // the bullet
const QString kBlank = QStringLiteral(" ");

// Blocks side by side from the left, `spacing` apart, tops aligned; each takes
// what its left neighbours leave of the width.
class InlineBlock : public Block {
public:
    InlineBlock(Blocks items, double spacing) : _items(std::move(items)), _spacing(spacing) {}
    // Width is the items' widths plus one spacing between each pair, capped at maxWidth; height is
    // the tallest item. For example, items 40 and 30 wide with spacing 24 give 94.
    QSizeF measure(QPainter &painter, double maxWidth) const override {
        double used = 0, height = 0;
        for (const QSizeF &s : sizes(painter, maxWidth)) {
            used += s.width();
            height = std::max(height, s.height());
        }
        used += _spacing * double(std::max<qsizetype>(0, _items.size() - 1));
        return {std::min(used, maxWidth), height};
    }
    void paint(QPainter &painter, double x, double y, double width) const override {
        // Measures again at the painted width, so each item is painted at the same width that
        // measure() gave it.
        const QList<QSizeF> measured = sizes(painter, width);
        double at = x;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            _items[i]->paint(painter, at, y, measured[i].width());
            at += measured[i].width() + _spacing;
        }
    }

private:
    // Each item is measured against what its left neighbours leave. For example, with width 100, a
    // first item 70 wide and spacing 24, the second item gets 6. The floor of 1 keeps the width
    // passed on above zero even when the items overrun.
    QList<QSizeF> sizes(QPainter &painter, double width) const {
        QList<QSizeF> out;
        double left = width;
        for (const BlockPtr &item : _items) {
            const QSizeF s = item->measure(painter, std::max(1.0, left));
            out << s;
            left -= s.width() + _spacing;
        }
        return out;
    }
    Blocks _items;
    double _spacing;
};

// A block moved `by` to the right.
class IndentBlock : public Block {
public:
    IndentBlock(BlockPtr item, double by) : _item(std::move(item)), _by(by) {}
    // The child gets the width less the indent, and the reported width adds the indent back. For
    // example, with by 35 and maxWidth 200, the child is measured at 165 and reports its width
    // plus 35.
    QSizeF measure(QPainter &painter, double maxWidth) const override {
        const QSizeF s = _item->measure(painter, std::max(1.0, maxWidth - _by));
        return {s.width() + _by, s.height()};
    }
    void paint(QPainter &painter, double x, double y, double width) const override {
        _item->paint(painter, x + _by, y, std::max(1.0, width - _by));
    }

private:
    BlockPtr _item;
    double _by;
};

// A block painted at its own measured width, so that what it aligns inside
// itself is aligned on its own width, not the page's.
class FitBlock : public Block {
public:
    explicit FitBlock(BlockPtr item) : _item(std::move(item)) {}
    QSizeF measure(QPainter &painter, double maxWidth) const override { return _item->measure(painter, maxWidth); }
    void paint(QPainter &painter, double x, double y, double width) const override {
        // Painting at the smaller of the given width and the child's own width makes centred or
        // right-aligned content line up within the child rather than across the page.
        _item->paint(painter, x, y, std::min(width, _item->measure(painter, width).width()));
    }

private:
    BlockPtr _item;
};

BlockPtr inlined(const Blocks &items, double spacing) { return std::make_shared<InlineBlock>(items, spacing); }
BlockPtr indent(BlockPtr item, double by) { return std::make_shared<IndentBlock>(std::move(item), by); }
BlockPtr fit(BlockPtr item) { return std::make_shared<FitBlock>(std::move(item)); }

class Builder {
public:
    // Loads the document font from its fixed path; all text is 12 point unless a style is copied
    // and changed, as for the signature caption.
    explicit Builder(const MedicalHistoryState &state)
        : _state(state), _font(pdf::DocumentFont::load(pdf::kDocumentFontPath)) {
        _style.size = 12;
    }

    BlockPtr text(const QString &t) const { return pdf::text(t, _font, _style); }

    // "(•) Yes" and "( ) No", 24 apart.
    BlockPtr yesNo(Answer a) const {
        return inlined({text(QStringLiteral("(") + (a == Answer::Yes ? kMark : kBlank) + QStringLiteral(") Yes")),
                        text(QStringLiteral("(") + (a == Answer::No ? kMark : kBlank) + QStringLiteral(") No"))},
                       24);
    }
    BlockPtr questionYN(const QString &column) const {
        // The question's label, then its Yes/No pair 10 to the right.
        return inlined({text(byColumn(column).label), yesNo(_state.answer(column))}, 10);
    }
    BlockPtr check(const QString &column, const QString &label) const {
        // Ticked only when the column's answer is Yes. The space after the bracket is part of the
        // text, so the two parts are joined with no spacing.
        const bool ticked = _state.answer(column) == Answer::Yes;
        return inlined({text(QStringLiteral("[") + (ticked ? kMark : kBlank) + QStringLiteral("] ")), text(label)}, 0);
    }
    BlockPtr check(const QString &column) const { return check(column, byColumn(column).label); }
    // A follow-up: indented 35 and 5 below the line above.
    Blocks ifSo(const QString &column) const {
        // Prints the follow-up's printed label and its typed text 5 apart, whatever the answer to
        // its question.
        return {pdf::gap(5),
                indent(inlined({text(byColumn(column).printedLabel()), text(_state.text(column))}, 5), 35)};
    }
    // One text block, so the label and its value wrap together as one line.
    BlockPtr inlineField(const QString &label, const QString &value) const { return text(label + value); }

    BlockPtr signature() const {
        QImage picture;
        // Throws when there is no stored signature or when its bytes do not decode as an image;
        // the throw leaves content(), so buildDocument makes no document.
        if (!_state.storedSignature || !picture.loadFromData(*_state.storedSignature))
            throw pdf::PdfError(QStringLiteral("The stored signature is not a picture"));
        pdf::TextStyle caption = _style;
        caption.size = 10;
        return fit(pdf::column({pdf::image(picture, 150, 80), pdf::gap(5), pdf::divider(150),
                                pdf::text(QStringLiteral("Signature"), _font, caption, pdf::HAlign::Centre)},
                               pdf::HAlign::Centre));
    }

    Blocks content() const {
        Blocks b;
        // A gap is added only when gapAfter is above zero.
        const auto add = [&b](BlockPtr block, double gapAfter) {
            b << block;
            if (gapAfter > 0)
                b << pdf::gap(gapAfter);
        };
        add(text(QStringLiteral("Medical History")), 12);
        add(inlineField(QStringLiteral("Name of Patient: "), _state.patient().pxName), 5);
        add(inlineField(byColumn(QStringLiteral("physBranch")).printedLabel(), _state.text(QStringLiteral("physBranch"))),
            20);
        // Every Yes/No entry outside the Women group, in table order. Each is followed by every
        // follow-up whose parentColumn is that entry's column, found by scanning the whole table
        // again, and then a gap of 10.
        for (const Entry &e : answerTable()) {
            if (e.kind != Kind::YesNo || e.group == Group::Women)
                continue;
            b << questionYN(e.column);
            for (const Entry &f : answerTable())
                if (f.followUp && f.parentColumn == e.column)
                    b << ifSo(f.column);
            b << pdf::gap(10);
        }
        // The heading of item 8, over the allergy checks.
        add(text(byNumber(QStringLiteral("8")).label), 8);

        // The allergies: three columns spread evenly.
        Blocks others{check(QStringLiteral("alrgOthers"), QStringLiteral("Others"))};
        const QString otherText = _state.text(QStringLiteral("alrgOthersText"));
        // The typed "Others" text is printed beside its box only when it is not blank after
        // trimming.
        if (!otherText.trimmed().isEmpty())
            others << text(otherText);
        // Each column is fitted to its own width, so spreading them evenly across the row uses
        // their real widths.
        const Blocks columns{
            fit(pdf::column({check(QStringLiteral("alrgAnesth")), pdf::gap(6), check(QStringLiteral("alrgPenAnt"))})),
            fit(pdf::column({check(QStringLiteral("alrgSulfa")), pdf::gap(6), check(QStringLiteral("alrgAsp"))})),
            fit(pdf::column({check(QStringLiteral("alrgLatex")), pdf::gap(6), inlined(others, 8)})),
        };
        add(pdf::row(columns, pdf::RowSpread::Evenly, pdf::VAlign::Bottom), 10);

        add(inlineField(byColumn(QStringLiteral("bleedingTime")).printedLabel(),
                        _state.text(QStringLiteral("bleedingTime"))),
            10);
        add(text(byNumber(QStringLiteral("10")).label), 10);
        Blocks women;
        // The women's questions are 6 apart, with no gap before the first.
        for (const Entry &e : groupEntries(Group::Women)) {
            if (!women.isEmpty())
                women << pdf::gap(6);
            women << questionYN(e.column);
        }
        // The group is centred within its own width, then moved 35 to the right.
        add(indent(fit(pdf::column(women, pdf::HAlign::Centre)), 35), 10);
        add(inlineField(byColumn(QStringLiteral("bloodType")).printedLabel(), _state.text(QStringLiteral("bloodType"))),
            10);
        add(inlineField(byColumn(QStringLiteral("bloodPressure")).printedLabel(),
                        _state.text(QStringLiteral("bloodPressure"))),
            10);
        add(text(byNumber(QStringLiteral("13")).label), 8);
        // One line per condition, so that the list may run on to the next page.
        const QList<Entry> conditions = groupEntries(Group::Conditions);
        for (const Entry &e : conditions)
            b << indent(check(e.column), 35);
        b << pdf::gap(30);
        // The signature is built last, after all the text blocks.
        b << pdf::column({signature()}, pdf::HAlign::Right);
        return b;
    }

private:
    const MedicalHistoryState &_state;
    pdf::DocumentFont _font;
    pdf::TextStyle _style;
};

} // namespace

// The whole content is built before a Document is made, so a signature error throws before any
// page exists.
QByteArray buildDocument(const MedicalHistoryState &state) {
    const Builder builder(state);
    const Blocks content = builder.content();
    pdf::Document document;
    document.addFlow(content, pdf::kFlowMargin);
    return document.finish();
}

} // namespace velmora::medical_history
