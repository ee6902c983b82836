#pragma once

#include "engine/pages/reports/financials/financials_state.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace velmora {

// One month of one branch as five curved lines over the days of the month:
// dental, optical, expenses, total sales and revenue (drawn in that order).
// x runs from 1 to lastDay; y from the lowest value drawn (0 at most) to the
// highest (highestSale at least), so that a day whose expenses pass the best
// sales day, or a negative revenue, is in sight: a chart that hid a loss
// would show a wrong result. Hovering shows the values of the nearest day; a
// completed tap near a point hands its day on. From the keyboard the chart is
// one Tab stop, framed while it has the focus: Left and Right (Home, End) go
// from one day with a point to the next and show that day's tooltip, Enter or
// Space hands the day on as a tap does. Painted here rather than with Qt
// Charts, for the tooltip, the tap and the curve the screen asks for.
class VLLineChart : public QWidget {
    Q_OBJECT
public:
    // What the chart draws: the summary's figures.
    using Data = FinancialFigures;
    // Series in drawing order.
    enum Series { Dental, Optical, Expenses, Sales, Revenue, SeriesCount };
    struct Spot {
        Series series = Dental;
        double x = 0;
        double y = 0; // where it is drawn
        Money amount; // what it stands for, as the tooltip writes it
    };

    explicit VLLineChart(Data data, QWidget *parent = nullptr);

    const Data &data() const { return _data; }
    // New figures in the same chart: the tooltip and a press in progress end.
    void setData(Data data);
    // The points of one series: one per record, in the list's order.
    QList<QPointF> spots(Series series) const;
    // The amounts those points stand for, in the same order.
    QList<Money> amounts(Series series) const;
    static QColor seriesColor(Series series);
    static QString seriesLabel(Series series); // "Dental: ", ...

    // The area the axis ranges map onto.
    QRectF plotArea() const;
    QPointF toScreen(const QPointF &spot) const;
    // The values the plot area's bottom and top stand for.
    std::pair<double, double> verticalRange() const;

    // For each series its point nearest to `pos` horizontally, if within reach;
    // nearest first, at equal distance in drawing order.
    QList<Spot> touchedAt(const QPointF &pos) const;
    // The tooltip's lines for touched points, always in the order Dental,
    // Optical, Sales, Expenses, Revenue, each amount written exactly: "Sales: 350.50".
    static QStringList tooltipLines(const QList<Spot> &touched);
    // The local midnight of the day of the first touched point, in the chart's
    // month; invalid when nothing was touched or the month cannot be read.
    QDateTime tapDate(const QList<Spot> &touched) const;

    // Called after a completed tap that touched a point: the branch and the day.
    std::function<void(const QString &branch, const QDateTime &day)> onDayTapped;

    // What the tooltip shows now; empty when none.
    const QList<Spot> &shownSpots() const { return _hover; }
    // The days that have a point of any series, ascending.
    QList<int> daysWithPoints() const;
    // Every series' point on `day`, in drawing order.
    QList<Spot> spotsOfDay(int day) const;
    // The day the keyboard stands on; 0 for none.
    int keyDay() const { return _keyDay; }

    QSize sizeHint() const override { return {600, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    double reach() const;
    void showKeyDay(int day);
    void tellKeyDay();

    Data _data;
    QList<Spot> _hover;
    bool _pressed = false;
    int _keyDay = 0;
};

} // namespace velmora
