#include "app/app.h"

#include "app/pages/login_page.h"
#include "app/pages/main_screen.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/accessible_names.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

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
class AccentStyle : public QProxyStyle {
public:
    using QProxyStyle::polish;
    using QProxyStyle::QProxyStyle;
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
