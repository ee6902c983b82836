#pragma once
// The focus as a picture shows it: the pixels a focused control draws that a
// control without the focus does not, and how much they stand out (WCAG's
// contrast ratio of two colours, 1 to 21).

#include <QColor>
#include <QImage>
#include <cmath>

namespace velmora::test {

inline double relativeLuminance(const QColor &c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastRatio(const QColor &a, const QColor &b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of `focused` stand out by at least `ratio` from the same
// pixel of `plain` (the same control, the same size, without the focus).
inline int focusPixels(const QImage &plain, const QImage &focused, double ratio = 3.0) {
    const QImage a = plain.convertToFormat(QImage::Format_RGB32);
    const QImage b = focused.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && contrastRatio(QColor(a.pixel(x, y)), QColor(b.pixel(x, y))) >= ratio)
                ++count;
    return count;
}

} // namespace velmora::test
