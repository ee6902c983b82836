#include "app/pages/view_record/dental_forms/dental_chart_cells.h"

#include "app/utils/app_colors.h"
#include "engine/pages/view_record/dental_forms/dental_chart_state.h"
#include "engine/utils/ui/fonts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <optional>
#include <qdrawutil.h>

namespace velmora {

namespace {

const QColor kBorder(0x9E, 0x9E, 0x9E);

} // namespace

CellEditor::CellEditor(QWidget *parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("cellEditor"));
    setFrame(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    setAlignment(Qt::AlignCenter);
    setFont(ToothCells::valueFont());
    // Reached by a click or from the cells, never on its own in the focus chain.
    setFocusPolicy(Qt::ClickFocus);
}

int CellEditor::preferredHeight() {
    static const int height = [] {
        CellEditor probe(nullptr);
        return probe.sizeHint().height();
    }();
    return height;
}

bool CellEditor::event(QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        std::optional<Move> move;
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            switch (key->key()) {
            case Qt::Key_Backtab: move = Move::OutBack; break;
            case Qt::Key_Tab: move = (mods & Qt::ShiftModifier) ? Move::OutBack : Move::Out; break;
            default: break;
            }
            if (!(mods & Qt::ShiftModifier)) {
                switch (key->key()) {
                case Qt::Key_Left: move = Move::Left; break;
                case Qt::Key_Right: move = Move::Right; break;
                case Qt::Key_Up: move = Move::Up; break;
                case Qt::Key_Down: move = Move::Down; break;
                case Qt::Key_Home: move = Move::RowStart; break;
                case Qt::Key_End: move = Move::RowEnd; break;
                default: break;
                }
            }
        }
        if (move) {
            key->accept();
            emit moveAsked(*move);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CellEditor::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    emit focusShown(true);
}

void CellEditor::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    emit focusShown(false);
}

QPixmap CellStamp::picture(const QString &value, QSize size, qreal ratio) {
    struct Key {
        QString value;
        QSize size;
        qreal ratio;
        bool operator==(const Key &o) const { return value == o.value && size == o.size && ratio == o.ratio; }
    };
    static QList<QPair<Key, QPixmap>> pictures;
    const Key key{value, size, ratio};
    for (const auto &[k, picture] : std::as_const(pictures))
        if (k == key)
            return picture;
    if (!_stamp) {
        _stamp = new CellEditor(_owner);
        _stamp->setObjectName(QStringLiteral("cellStamp"));
        _stamp->setAttribute(Qt::WA_DontShowOnScreen);
        _stamp->hide();
    }
    _stamp->resize(size);
    _stamp->setText(value);
    // A pixmap, not an image: it has the screen's resolution, as the editor has.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    _stamp->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    pictures.append({key, picture});
    return picture;
}

// The few texts the chart measures and draws are looked up by comparing
// them whole: cheaper than making a key of a font.
LabelHints labelHints(const QString &text, const QFont &font) {
    struct Measured {
        QString text;
        QFont font;
        LabelHints hints;
    };
    static QList<Measured> measured;
    for (const Measured &m : std::as_const(measured))
        if (m.text == text && m.font == font)
            return m.hints;
    QLabel probe(text);
    probe.setTextFormat(Qt::PlainText);
    probe.setFont(font);
    measured.append({text, font, {probe.sizeHint(), probe.minimumSizeHint()}});
    return measured.back().hints;
}

QPixmap labelPicture(const QString &text, const QFont &font, Qt::Alignment alignment, QSize size, qreal ratio,
                     const QColor &ink, const QColor &ground) {
    struct Made {
        QString text;
        QFont font;
        Qt::Alignment alignment;
        QSize size;
        qreal ratio;
        QRgb ink;
        QRgb ground;
        QPixmap picture;
    };
    static QList<Made> made;
    for (const Made &m : std::as_const(made))
        if (m.text == text && m.size == size && m.ratio == ratio && m.alignment == alignment && m.ink == ink.rgba() &&
            m.ground == ground.rgba() && m.font == font)
            return m.picture;
    QLabel probe(text);
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.setTextFormat(Qt::PlainText);
    probe.setFont(font);
    probe.setAlignment(alignment);
    QPalette colours = probe.palette();
    colours.setColor(probe.foregroundRole(), ink);
    probe.setPalette(colours);
    probe.resize(size);
    // A pixmap, not an image: it has the screen's resolution, as the label has.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(ground);
    probe.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    made.append({text, font, alignment, size, ratio, ink.rgba(), ground.rgba(), picture});
    return picture;
}

namespace {

// The colours a label draws with in `w`'s state: its text, and what is under it.
QPair<QColor, QColor> inkAndGround(const QWidget *w) {
    const QPalette::ColorGroup group = !w->isEnabled()       ? QPalette::Disabled
                                       : w->isActiveWindow() ? QPalette::Active
                                                             : QPalette::Inactive;
    return {w->palette().color(group, w->foregroundRole()), w->palette().color(group, w->backgroundRole())};
}

} // namespace

StillLabel::StillLabel(const QString &text, const QFont &font, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), _text(text), _alignment(alignment), _hints(labelHints(text, font)) {
    setFont(font);
}

void StillLabel::paintEvent(QPaintEvent *) {
    const auto [ink, ground] = inkAndGround(this);
    QPainter p(this);
    p.drawPixmap(0, 0, labelPicture(_text, font(), _alignment, size(), devicePixelRatioF(), ink, ground));
}

namespace {

// The button carrying `sheet`, one per sheet, text and font for the whole
// program; never shown.
QPushButton *sheetPattern(const QString &text, const QFont &font, const QString &sheet) {
    struct Pattern {
        QString sheet;
        QString text;
        QFont font;
        QPushButton *button;
    };
    static QList<Pattern> patterns;
    for (const Pattern &p : std::as_const(patterns))
        if (p.text == text && p.sheet == sheet && p.font == font)
            return p.button;
    auto *pattern = new QPushButton(text);
    pattern->setObjectName(QStringLiteral("sheetPattern"));
    pattern->setAttribute(Qt::WA_DontShowOnScreen);
    pattern->setFont(font);
    pattern->setStyleSheet(sheet);
    pattern->ensurePolished();
    patterns.append({sheet, text, font, pattern});
    return pattern;
}

} // namespace

SheetButton::SheetButton(const QString &text, const QFont &font, const QString &sheet, QWidget *parent)
    : QPushButton(text, parent), _pattern(sheetPattern(text, font, sheet)) {
    setFont(font);
    // As the style sheet's own button: drawn again when the pointer comes and goes.
    setAttribute(Qt::WA_Hover);
}

QSize SheetButton::sizeHint() const { return _pattern->sizeHint(); }

QSize SheetButton::minimumSizeHint() const { return _pattern->minimumSizeHint(); }

void SheetButton::paintEvent(QPaintEvent *) {
    QStyleOptionButton option;
    initStyleOption(&option);
    // The button draws itself over its parent's background, which shows at
    // its rounded corners.
    const QWidget *under = parentWidget();
    const QColor ground = under ? under->palette().color(under->backgroundRole()) : QColor(Qt::white);
    const qreal ratio = devicePixelRatioF();
    // The pictures of each state met, for the whole program: the style sheet's
    // drawing (rounded, antialiased) is slow to repeat at every paint.
    struct Made {
        const QPushButton *pattern;
        int state;
        int features;
        int group;
        QSize size;
        qreal ratio;
        QRgb ground;
        QPixmap picture;
    };
    static QList<Made> made;
    const int state = int(option.state);
    const int group = int(option.palette.currentColorGroup());
    const QPixmap *picture = nullptr;
    for (const Made &m : std::as_const(made))
        if (m.pattern == _pattern && m.state == state && m.features == int(option.features) && m.group == group &&
            m.size == size() && m.ratio == ratio && m.ground == ground.rgba())
            picture = &m.picture;
    if (!picture) {
        if (_pattern->size() != size())
            _pattern->resize(size());
        // This button's state in the colours the style sheet gave the pattern.
        option.palette = _pattern->palette();
        option.palette.setCurrentColorGroup(QPalette::ColorGroup(group));
        QPixmap drawn(size() * ratio);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(ground);
        QPainter painter(&drawn);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        _pattern->style()->drawControl(QStyle::CE_PushButton, &option, &painter, _pattern);
        painter.end();
        made.append({_pattern, state, int(option.features), group, size(), ratio, ground.rgba(), drawn});
        picture = &made.back().picture;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, *picture);
}

QFont ToothCells::valueFont() { return fonts::montserrat(15); }

QFont ToothCells::titleFont() { return fonts::poppins(15, QFont::Light); }

ToothCells::ToothCells(const DentalChartState *state, ToothGroupId group, CellStamp *stamp, QWidget *parent)
    : QWidget(parent), _state(state), _group(group), _stamp(stamp),
      _titleHints(labelHints(toothGroup(group).title, titleFont())), _numberFont(fonts::montserrat(12)) {
    setObjectName(QStringLiteral("cells_") + toothGroup(group).key);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // The height a label of the numbers' font asks for, which is what the
    // chart's other texts stand by.
    static const int numberHeight = [font = _numberFont] {
        QLabel label(QStringLiteral("18"));
        label.setFont(font);
        return label.sizeHint().height();
    }();
    _numberHeight = numberHeight;
}

int ToothCells::columns() const { return int(toothGroup(_group).teeth.size()); }

// As the title's label and the cells' box stood in a column (spacing 4) whose
// width was the wider of the two: the title over the whole width, the cells
// at its left.
QSize ToothCells::sizeHint() const {
    return {qMax(columns() * kCellWidth, _titleHints.size.width()), numbersTop() + _numberHeight};
}

QRect ToothCells::cellRect(int row, int column) const {
    return {column * kCellWidth, cellsTop() + row * kCellHeight, kCellWidth, kCellHeight};
}

QRect ToothCells::editorRect(int row, int column) const {
    const QRect inside = cellRect(row, column).adjusted(1, 1, -1, -1);
    const int height = qMin(inside.height(), CellEditor::preferredHeight());
    return {inside.x(), inside.y() + (inside.height() - height) / 2, inside.width(), height};
}

QPair<int, int> ToothCells::cellAt(const QPoint &pos) const {
    const int y = pos.y() - cellsTop();
    if (pos.x() < 0 || y < 0 || y >= 2 * kCellHeight || pos.x() >= columns() * kCellWidth)
        return {-1, -1};
    return {y / kCellHeight, pos.x() / kCellWidth};
}

void ToothCells::setEditing(int row, int column) {
    if (row == _editRow && column == _editColumn)
        return;
    if (_editRow >= 0)
        update(cellRect(_editRow, _editColumn));
    _editRow = row;
    _editColumn = column;
    if (_editRow >= 0)
        update(cellRect(_editRow, _editColumn));
}

void ToothCells::setFocusShown(bool focused) {
    if (focused == _focusShown)
        return;
    _focusShown = focused;
    if (_editRow >= 0)
        update(cellRect(_editRow, _editColumn));
}

QPixmap ToothCells::background() const {
    // The title, the borders and the numbers are the same in every chart:
    // drawn once per group for the whole program.
    static QList<QPair<QPair<int, qreal>, QPixmap>> made;
    const QPair<int, qreal> key(int(_group), devicePixelRatioF());
    for (const auto &[k, picture] : std::as_const(made))
        if (k == key)
            return picture;
    // A pixmap, not an image: it has the screen's resolution, as the widget has.
    QPixmap picture(sizeHint() * key.second);
    picture.setDevicePixelRatio(key.second);
    picture.fill(Qt::white);
    QPainter p(&picture);
    const auto [ink, ground] = inkAndGround(this);
    p.drawPixmap(0, 0,
                 labelPicture(toothGroup(_group).title, titleFont(), Qt::AlignCenter,
                              QSize(sizeHint().width(), _titleHints.size.height()), key.second, ink, ground));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < columns(); ++c)
            qDrawPlainRect(&p, cellRect(r, c), kBorder, 1);
    p.setFont(_numberFont);
    p.setPen(palette().color(QPalette::WindowText));
    const QStringList &teeth = toothGroup(_group).teeth;
    for (int i = 0; i < teeth.size(); ++i)
        p.drawText(QRect(i * kCellWidth, numbersTop(), kCellWidth, _numberHeight), Qt::AlignCenter, teeth[i]);
    p.end();
    made.append({key, picture});
    return picture;
}

void ToothCells::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.drawPixmap(0, 0, background());
    const ToothGroup &rows = _state->teeth[size_t(_group)];
    for (int r = 0; r < rows.size() && r < 2; ++r) {
        const auto &cells = rows[r].cells;
        for (int c = 0; c < cells.size(); ++c) {
            const QString &value = cells[c].second;
            if (value.isEmpty() || (r == _editRow && c == _editColumn))
                continue;
            const QRect room = editorRect(r, c);
            if (event->rect().intersects(room))
                p.drawPixmap(room.topLeft(), _stamp->picture(value, room.size(), devicePixelRatioF()));
        }
    }
    if (_focusShown && _editRow >= 0)
        // Over the cell's own border, two pixels wide, in whole pixels.
        qDrawPlainRect(&p, cellRect(_editRow, _editColumn), AppColors::focusOnLight(), 2);
}

void ToothCells::mousePressEvent(QMouseEvent *event) {
    const auto [row, column] = cellAt(event->position().toPoint());
    if (row < 0 || event->button() != Qt::LeftButton) {
        event->ignore(); // as a press beside the cells
        return;
    }
    event->accept();
    emit cellPressed(this, row, column, event->position().toPoint() - cellRect(row, column).topLeft());
}

void ToothCells::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // The cells themselves take no typing: the editor does.
    emit tabbedInto(this, event->reason() != Qt::BacktabFocusReason);
}

} // namespace velmora
