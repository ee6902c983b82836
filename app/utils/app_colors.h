#pragma once

#include <QColor>

namespace velmora {

// The colours every screen shares, named by their role.
class AppColors {
public:
    static const QColor &mainColor();
    static const QColor &mainColorFix();
    static const QColor &defaultTextColor();
    static const QColor &sideMenuBG();
    static const QColor &lightGrey();
    static const QColor &revenueColor();
    static const QColor &totalSalesColor();
    static const QColor &expensesColor();
    static const QColor &opticalColor();
    static const QColor &dentalColor();
    static const QColor &calendarButton();
    // The frame a control draws round itself while it has the focus, on a
    // light ground: the accent's darker shade, 3:1 against white.
    static const QColor &focusOnLight();
};

} // namespace velmora
