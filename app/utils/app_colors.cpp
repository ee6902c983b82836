/*
 * Each colour is a function-local static built on its first call. The references handed out
 * therefore stay valid for the whole program, and it does not matter in which order files are
 * initialised. fromRgba reads 0xAARRGGBB; every value here has alpha FF, so each colour is opaque.
 */
#include "app/utils/app_colors.h"

namespace velmora {

namespace {
// One object is shared by the dental, calendar-button and focus roles, so changing it changes all
// three.
const QColor &dentalShade() {
    static const QColor c = QColor::fromRgba(0xFFEF6C00);
    return c;
}
} // namespace

const QColor &AppColors::mainColor() {
    static const QColor c = QColor::fromRgba(0xFFF57C00);
    return c;
}
// Same value as mainColor but a separate object, so editing one leaves the other as it is.
const QColor &AppColors::mainColorFix() {
    static const QColor c = QColor::fromRgba(0xFFF57C00);
    return c;
}
const QColor &AppColors::defaultTextColor() {
    static const QColor c = QColor::fromRgba(0xFFFFFFFF);
    return c;
}
const QColor &AppColors::sideMenuBG() {
    static const QColor c = QColor::fromRgba(0xFF303030);
    return c;
}
const QColor &AppColors::lightGrey() {
    static const QColor c = QColor::fromRgba(0xFFE0E0E0);
    return c;
}
const QColor &AppColors::revenueColor() {
    static const QColor c = QColor::fromRgba(0xFF4CAF50);
    return c;
}
const QColor &AppColors::totalSalesColor() {
    static const QColor c = QColor::fromRgba(0xFFFBC02D);
    return c;
}
const QColor &AppColors::expensesColor() {
    static const QColor c = QColor::fromRgba(0xFFE53935);
    return c;
}
const QColor &AppColors::opticalColor() {
    static const QColor c = QColor::fromRgba(0xFF1E88E5);
    return c;
}
const QColor &AppColors::dentalColor() { return dentalShade(); }
const QColor &AppColors::calendarButton() { return dentalShade(); }

const QColor &AppColors::focusOnLight() { return dentalShade(); }

} // namespace velmora
