/*
 * Paints daily money series as smooth curves over a plot area, with day numbers beneath it, and
 * lets the mouse or the keyboard pick a day. Each series is read from _data through spots (x the
 * day, y the amount as a double) and amounts (the Money values in the same order), so index i is
 * the same record in both. toScreen maps a spot using the days 1 to lastDay and the span from
 * verticalRange, and hit testing, painting and the keyboard all go through it. _hover holds the
 * marked spots behind the tooltip, _keyDay is the keyboard's day, and tellKeyDay keeps the
 * accessible description in step with them. A left press and release, or Enter or Space on the
 * keyboard's day, turns the day and monthText into a date for onDayTapped.
 */
#include "app/utils/line_chart.h"

#include "app/utils/app_colors.h"
#include "engine/model/report_rules.h"
#include "engine/utils/ui/fonts.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kMarginLeft = 18;
constexpr double kMarginRight = 18;
constexpr double kMarginTop = 18;
// Height under the plot for the day numbers.
constexpr double kLabelBand = 32;
constexpr double kLineWidth = 3.5;
constexpr double kDot = 3.5;

template <class Rec>
QList<Money> amountsOf(const QList<Rec> &list) {
    // A missing total becomes a default Money, so this list stays aligned with pointsOf.
    QList<Money> out;
    out.reserve(list.size());
    for (const Rec &r : list)
        out.append(r.total.value_or(Money()));
    return out;
}

template <class Rec>
QList<QPointF> pointsOf(const QList<Rec> &list) {
    QList<QPointF> out;
    out.reserve(list.size());
    for (const Rec &r : list)
        out.append(QPointF(double(r.day.value_or(0)), r.total.value_or(Money()).toDouble()));
    return out;
}

// A smooth curve through every point: Catmull-Rom segments as cubic Béziers,
// their control points kept within each segment's height so the curve does
// not swing above or below its neighbouring points.
QPainterPath curveThrough(const QList<QPointF> &p) {
    QPainterPath path;
    if (p.isEmpty())
        return path;
    path.moveTo(p.first());
    // Tangents come from the neighbouring points; at either end the point itself stands in. For y
    // values 0, 10, 10 the second segment's first control y would be 10 + 10/6 ≈ 11.7 and is
    // clamped to 10, so the curve stays flat. A single point gives only the move.
    for (qsizetype i = 0; i + 1 < p.size(); ++i) {
        const QPointF p0 = i > 0 ? p[i - 1] : p[i];
        const QPointF p1 = p[i];
        const QPointF p2 = p[i + 1];
        const QPointF p3 = i + 2 < p.size() ? p[i + 2] : p2;
        QPointF c1 = p1 + (p2 - p0) / 6.0;
        QPointF c2 = p2 - (p3 - p1) / 6.0;
        const double lo = std::min(p1.y(), p2.y());
        const double hi = std::max(p1.y(), p2.y());
        c1.setY(std::clamp(c1.y(), lo, hi));
        c2.setY(std::clamp(c2.y(), lo, hi));
        path.cubicTo(c1, c2, p2);
    }
    return path;
}

// The order of the tooltip's lines.
constexpr VLLineChart::Series kTooltipOrder[] = {VLLineChart::Dental, VLLineChart::Optical, VLLineChart::Sales,
                                                 VLLineChart::Expenses, VLLineChart::Revenue};

} // namespace

VLLineChart::VLLineChart(Data data, QWidget *parent) : QWidget(parent), _data(std::move(data)) {
    setObjectName(QStringLiteral("lineChart"));
    setMouseTracking(true);
    setMinimumHeight(200);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Daily sales chart"));
    // Sets the usage text as the description from the start.
    tellKeyDay();
}

void VLLineChart::setData(Data data) {
    _data = std::move(data);
    // A hover, press or key day from the old data would point into the new one, so all are reset.
    _hover.clear();
    _pressed = false;
    _keyDay = 0;
    tellKeyDay();
    update();
}

QList<int> VLLineChart::daysWithPoints() const {
    QList<int> days;
    // Distinct days of 1 or more with a point in any series, ascending; the arrow keys step
    // through these.
    for (int s = 0; s < SeriesCount; ++s)
        for (const QPointF &p : spots(Series(s)))
            if (const int day = int(p.x()); day >= 1 && !days.contains(day))
                days.append(day);
    std::sort(days.begin(), days.end());
    return days;
}

QList<VLLineChart::Spot> VLLineChart::spotsOfDay(int day) const {
    QList<Spot> out;
    for (int s = 0; s < SeriesCount; ++s) {
        const QList<QPointF> points = spots(Series(s));
        const QList<Money> values = amounts(Series(s));
        for (qsizetype i = 0; i < points.size(); ++i)
            if (int(points.at(i).x()) == day) {
                // Only the first spot of each series on that day is taken.
                out.append({Series(s), points.at(i).x(), points.at(i).y(), values.at(i)});
                break;
            }
    }
    return out;
}

void VLLineChart::showKeyDay(int day) {
    _keyDay = day;
    _hover = spotsOfDay(day);
    tellKeyDay();
    update();
}

// What a screen reader reads of the chart: how to use it, or the day the
// keyboard stands on with its tooltip's lines.
void VLLineChart::tellKeyDay() {
    QString told;
    if (_keyDay > 0 && !_hover.isEmpty()) {
        const QDateTime day = tapDate(_hover);
        // An unparsable monthText leaves the bare day number in place of the month and day.
        told = (day.isValid() ? QLocale(QLocale::English, QLocale::UnitedStates).toString(day.date(), "MMMM d")
                              : QString::number(_keyDay)) +
               QStringLiteral(": ") + tooltipLines(_hover).join(QStringLiteral(", "));
    } else {
        told = QStringLiteral("Left and Right choose a day, Enter opens its patients");
    }
    // The description, and with it the screen reader's event, changes only when the text does.
    if (told == accessibleDescription())
        return;
    setAccessibleDescription(told);
    if (hasFocus()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QList<QPointF> VLLineChart::spots(Series series) const {
    switch (series) {
    case Dental: return pointsOf(_data.dentalSales);
    case Optical: return pointsOf(_data.opticalSales);
    case Expenses: return pointsOf(_data.dailyExpenses);
    case Sales: return pointsOf(_data.totalSales);
    case Revenue: return pointsOf(_data.dailyRevenue);
    // SeriesCount or any other value has no data.
    default: return {};
    }
}

QList<Money> VLLineChart::amounts(Series series) const {
    switch (series) {
    case Dental: return amountsOf(_data.dentalSales);
    case Optical: return amountsOf(_data.opticalSales);
    case Expenses: return amountsOf(_data.dailyExpenses);
    case Sales: return amountsOf(_data.totalSales);
    case Revenue: return amountsOf(_data.dailyRevenue);
    default: return {};
    }
}

QColor VLLineChart::seriesColor(Series series) {
    switch (series) {
    case Dental: return AppColors::dentalColor();
    case Optical: return AppColors::opticalColor();
    case Expenses: return AppColors::expensesColor();
    case Sales: return AppColors::totalSalesColor();
    case Revenue: return AppColors::revenueColor();
    default: return Qt::white;
    }
}

QString VLLineChart::seriesLabel(Series series) {
    switch (series) {
    case Dental: return QStringLiteral("Dental: ");
    case Optical: return QStringLiteral("Optical: ");
    case Expenses: return QStringLiteral("Expenses: ");
    case Sales: return QStringLiteral("Sales: ");
    case Revenue: return QStringLiteral("Revenue: ");
    default: return {};
    }
}

QRectF VLLineChart::plotArea() const {
    // At least 1 by 1, so scaling and division stay finite in a tiny widget.
    return QRectF(kMarginLeft, kMarginTop, std::max(1.0, width() - kMarginLeft - kMarginRight),
                  std::max(1.0, height() - kMarginTop - kLabelBand));
}

std::pair<double, double> VLLineChart::verticalRange() const {
    double low = 0;
    // Zero and a positive highestSale are always in the range; non-finite values are skipped.
    // Values from -50 to 200 with highestSale 300 give (-50, 300).
    double high = std::max(0.0, _data.highestSale);
    for (int s = 0; s < SeriesCount; ++s)
        for (const QPointF &p : spots(Series(s))) {
            if (!std::isfinite(p.y()))
                continue;
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    return {low, high};
}

QPointF VLLineChart::toScreen(const QPointF &spot) const {
    const QRectF area = plotArea();
    // Day 1 sits on the left edge and lastDay on the right; the span is at least 1. With lastDay
    // 31 and a 620 pixel width, day 16 lies 15/30 × 620 = 310 pixels in.
    const double spanX = std::max(1, _data.lastDay - 1);
    const double x = area.left() + (spot.x() - 1.0) / spanX * area.width();
    // An empty vertical range puts every point on the bottom line.
    const auto [low, high] = verticalRange();
    const double y = high > low ? area.bottom() - (spot.y() - low) / (high - low) * area.height() : area.bottom();
    return {x, y};
}

double VLLineChart::reach() const {
    const double dayWidth = plotArea().width() / std::max(1, _data.lastDay - 1);
    // Three quarters of a day's width, at least 12 pixels: 620 / 30 ≈ 20.7 gives about 15.5.
    return std::max(12.0, dayWidth * 0.75);
}

QList<VLLineChart::Spot> VLLineChart::touchedAt(const QPointF &pos) const {
    struct Candidate {
        Spot spot;
        double distance;
    };
    QList<Candidate> found;
    const double limit = reach();
    for (int s = 0; s < SeriesCount; ++s) {
        const QList<QPointF> points = spots(Series(s));
        const QList<Money> values = amounts(Series(s));
        std::optional<Candidate> best;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF &p = points.at(i);
            // Only the horizontal distance counts; each series gives at most its nearest point
            // within reach.
            const double d = std::fabs(toScreen(p).x() - pos.x());
            if (d <= limit && (!best || d < best->distance))
                best = Candidate{{Series(s), p.x(), p.y(), values.at(i)}, d};
        }
        if (best)
            found.append(*best);
    }
    // Nearest first, with ties in series order, so the first spot is the nearest, and tapDate uses
    // it.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    QList<Spot> out;
    for (const Candidate &c : found)
        out.append(c.spot);
    return out;
}

QStringList VLLineChart::tooltipLines(const QList<Spot> &touched) {
    QStringList lines;
    // The lines follow kTooltipOrder, not the order of `touched`.
    for (Series s : kTooltipOrder)
        for (const Spot &spot : touched)
            if (spot.series == s)
                lines.append(seriesLabel(s) + spot.amount.text());
    return lines;
}

QDateTime VLLineChart::tapDate(const QList<Spot> &touched) const {
    if (touched.isEmpty())
        return {};
    const std::optional<QDate> month = report_rules::parseMonthText(_data.monthText);
    if (!month)
        return {};
    const QDate day(month->year(), month->month(), int(touched.first().x));
    // A day the month lacks, such as 31 in a 30-day month or 0, gives no date.
    if (!day.isValid())
        return {};
    return day.startOfDay();
}

void VLLineChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plotArea();

    // Only the bottom edge of the border.
    QColor border = AppColors::mainColorFix();
    border.setAlphaF(0.25);
    p.setPen(QPen(border, 4));
    p.drawLine(QPointF(area.left(), area.bottom()), QPointF(area.right(), area.bottom()));
    // A loss lies below zero: the zero line shows where it begins.
    if (verticalRange().first < 0) {
        // Only the y of value 0 is needed; day 1 is arbitrary.
        const double zero = toScreen(QPointF(1, 0)).y();
        p.setPen(QPen(border, 1.5, Qt::DashLine));
        p.drawLine(QPointF(area.left(), zero), QPointF(area.right(), zero));
    }

    // A label under every whole day, first and last included.
    p.setPen(Qt::white);
    p.setFont(fonts::poppins(12, QFont::Light));
    const QFontMetricsF metrics(p.font());
    const double labelTop = area.bottom() + 10;
    for (int day = 1; day <= _data.lastDay; ++day) {
        const QString text = QString::number(day);
        const double x = toScreen(QPointF(day, 0)).x();
        const double w = metrics.horizontalAdvance(text);
        // Each number is centred on its day's x, with 2 pixels of slack on each side.
        p.drawText(QRectF(x - w / 2 - 2, labelTop, w + 4, kLabelBand - 10), Qt::AlignHCenter | Qt::AlignTop, text);
    }

    for (int s = 0; s < SeriesCount; ++s) {
        QList<QPointF> screen;
        for (const QPointF &pt : spots(Series(s)))
            screen.append(toScreen(pt));
        if (screen.isEmpty())
            continue;
        const QColor color = seriesColor(Series(s));
        p.setPen(QPen(color, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curveThrough(screen));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF &pt : screen)
            p.drawEllipse(pt, kDot, kDot);
    }

    if (hasFocus()) {
        // The chart's frame while it has the focus: the accent on the dark
        // ground (above 3:1), in whole pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(AppColors::mainColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(1, 1, width() - 2, height() - 2));
        if (_keyDay > 0 && !_hover.isEmpty()) {
            // The keyboard's day: a line down through its points.
            const double x = std::round(toScreen(QPointF(_keyDay, 0)).x());
            p.setPen(QPen(AppColors::mainColor(), 2, Qt::DashLine));
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        p.setRenderHint(QPainter::Antialiasing);
    }

    if (_hover.isEmpty())
        return;
    // The marked points, and the values in one box above them.
    for (const Spot &spot : _hover) {
        const QPointF pt = toScreen(QPointF(spot.x, spot.y));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(seriesColor(spot.series));
        p.drawEllipse(pt, kDot + 2, kDot + 2);
    }
    p.setFont(fonts::montserrat(13, QFont::DemiBold));
    const QFontMetricsF fm(p.font());
    QList<QPair<QString, QColor>> lines;
    for (Series s : kTooltipOrder)
        for (const Spot &spot : _hover)
            if (spot.series == s)
                lines.append({seriesLabel(s) + spot.amount.text(), seriesColor(s)});
    double boxWidth = 0;
    for (const auto &l : lines)
        boxWidth = std::max(boxWidth, fm.horizontalAdvance(l.first));
    boxWidth += 20;
    const double lineHeight = fm.height() + 2;
    // Six pixels of padding above and below the lines.
    const double boxHeight = double(lines.size()) * lineHeight + 12;
    const QPointF anchor = toScreen(QPointF(_hover.first().x, 0));
    // The box is centred on the first marked spot's day and kept 2 pixels inside the widget; one
    // wider than the widget stays at 2.
    double left = std::clamp(anchor.x() - boxWidth / 2, 2.0, std::max(2.0, width() - boxWidth - 2));
    QRectF box(left, 4, boxWidth, boxHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x42, 0x42, 0x42, 235));
    p.drawRoundedRect(box, 6, 6);
    double y = box.top() + 6;
    for (const auto &l : lines) {
        p.setPen(l.second);
        p.drawText(QRectF(box.left(), y, box.width(), lineHeight), Qt::AlignCenter, l.first);
        y += lineHeight;
    }
}

void VLLineChart::mouseMoveEvent(QMouseEvent *event) {
    // Mouse tracking is on, so the hover follows the pointer without a button held.
    _hover = touchedAt(event->position());
    update();
}

void VLLineChart::mousePressEvent(QMouseEvent *event) {
    // Only a left press arms a tap, so a release that began outside the chart or with another
    // button opens nothing.
    _pressed = event->button() == Qt::LeftButton;
    _hover = touchedAt(event->position());
    update();
}

void VLLineChart::mouseReleaseEvent(QMouseEvent *event) {
    if (!_pressed || event->button() != Qt::LeftButton)
        return;
    _pressed = false;
    // The points under the release, not the press, decide the day.
    const QList<Spot> touched = touchedAt(event->position());
    _hover = touched;
    update();
    if (touched.isEmpty() || !onDayTapped)
        return;
    const QDateTime day = tapDate(touched);
    if (day.isValid())
        onDayTapped(_data.branch, day);
}

void VLLineChart::leaveEvent(QEvent *) {
    // The keyboard's day stays shown while the chart has the focus.
    _hover = hasFocus() && _keyDay > 0 ? spotsOfDay(_keyDay) : QList<Spot>();
    update();
}

void VLLineChart::keyPressEvent(QKeyEvent *event) {
    const QList<int> days = daysWithPoints();
    const qsizetype at = days.indexOf(_keyDay);
    // A key with any modifier besides the keypad's falls to the default case and goes to QWidget.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (plain ? event->key() : 0) {
    case Qt::Key_Right:
        // Without a current key day in the list, Right starts at the first day and Left at the
        // last; both stop at the ends. Days 3, 5 and 9 from day 5: Right gives 9, and again 9.
        if (!days.isEmpty())
            showKeyDay(at < 0 ? days.first() : days.at(std::min(at + 1, days.size() - 1)));
        break;
    case Qt::Key_Left:
        if (!days.isEmpty())
            showKeyDay(at < 0 ? days.last() : days.at(std::max<qsizetype>(at - 1, 0)));
        break;
    case Qt::Key_Home:
        if (!days.isEmpty())
            showKeyDay(days.first());
        break;
    case Qt::Key_End:
        if (!days.isEmpty())
            showKeyDay(days.last());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        // A held key does not open the day over and over.
        if (event->isAutoRepeat())
            break;
        // As a tap on the day: nothing without a day or a point on it.
        const QList<Spot> touched = _keyDay > 0 ? spotsOfDay(_keyDay) : QList<Spot>();
        const QDateTime day = tapDate(touched);
        if (day.isValid() && onDayTapped)
            onDayTapped(_data.branch, day);
        break;
    }
    // Keys not handled here pass on unaccepted.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void VLLineChart::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // A key day whose points are gone after new data is dropped.
    if (_keyDay > 0 && !daysWithPoints().contains(_keyDay))
        _keyDay = 0;
    if (_keyDay > 0)
        showKeyDay(_keyDay);
    update();
}

void VLLineChart::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    // A mouse hover stays while the pointer is over the chart.
    if (_keyDay > 0 && !underMouse())
        _hover.clear();
    update();
}

} // namespace velmora
