#include "app/app.h"

#include "app/pages/login_page.h"
#include "app/pages/main_screen.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/accessible_names.h"
#include "app/utils/ui/focus_ring.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora {

AppState::AppState(std::unique_ptr<AppLifecycleManager> lifecycle)
    : _appLifecycleManager(lifecycle ? std::move(lifecycle) : std::make_unique<AppLifecycleManager>()) {
    _appLifecycleManager->init();
}

AppState::~AppState() { _appLifecycleManager->dispose(); }

namespace {

// The style in use with the program's accent (the colour of selections, focus
// frames and progress) in its own palette. Set in the application's palette by
// hand instead, the accent would count as set by the program: every new widget
// then gets a palette object of its own, and the style keeps its pictures of
// hovered and pressed buttons, frames and scroll bars under the palette's
// identity, so every screen made anew added pictures to the pixmap cache. The
// style's palette is the application's natural one, shared by every widget
// that sets no colours.
//
// Its scroll bars are the patient list's: a grey thumb, darker under the mouse
// and while dragged, on a light track. The style's own draws the thumb in a
// gradient as white as the program's pages beside a grey groove, which then
// reads as the thumb at the other end: at the top of a long record the grey
// stood below the thumb, and a press on what looked like the track paged the
// other way. Only the look changes: the arrows, the thumb's place and length
// and what a press hits stay the style's.
class AccentStyle : public QProxyStyle {
public:
    using QProxyStyle::polish;
    using QProxyStyle::QProxyStyle;
    // The shared focus ring shows these controls' focus: the style's own
    // faint frame inside them would only double it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (element == PE_FrameFocusRect && showsFocusRing(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    // Every control the program makes reads by a name (see accessible_names).
    void polish(QWidget *widget) override {
        QProxyStyle::polish(widget);
        nameByWhatItShows(widget);
    }
    void polish(QPalette &palette) override {
        QProxyStyle::polish(palette);
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Highlight, AppColors::mainColor());
        palette.setResolveMask(0); // the style's colours, none set by hand
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        painter->fillRect(bar->rect, QColor(0xf0, 0xf0, 0xf0));
        QStyleOptionSlider arrows(*bar);
        arrows.subControls = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
        QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
        if (!(bar->subControls & SC_ScrollBarSlider))
            return;
        const QRect thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRectF shape =
            QRectF(thumb).adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1, horizontal ? -1 : -3, horizontal ? -3 : -1);
        const bool active = bar->activeSubControls & SC_ScrollBarSlider;
        const qreal radius = std::min(shape.width(), shape.height()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(active ? QColor(0x75, 0x75, 0x75) : QColor(0x9e, 0x9e, 0x9e));
        painter->drawRoundedRect(shape, radius, radius);
        painter->restore();
    }
};

} // namespace

void App::applyTheme() {
    // English (United States) is the only locale; dates and month names follow it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!dynamic_cast<AccentStyle *>(QApplication::style()))
        QApplication::setStyle(new AccentStyle(QStyleFactory::create(QApplication::style()->name())));
}

App::App(QWidget *parent, std::unique_ptr<AppLifecycleManager> lifecycle) : QWidget(parent) {
    setObjectName(QStringLiteral("app"));
    applyTheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _navigator = new Navigator(this);
    layout->addWidget(_navigator);
    _navigator->setSignInPage([] { return new LoginPage; });
    _navigator->setPatientList(&MainScreen::showPatientList);
    _navigator->push(new LoginPage);
    _state = std::make_unique<AppState>(std::move(lifecycle));
}

App::~App() = default; // the state goes first and cancels the warm-up timer

} // namespace velmora
