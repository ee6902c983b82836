#include "app/app.h"

#include "app/pages/login_page.h"
#include "app/pages/main_screen.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>

namespace velmora {

AppState::AppState(std::unique_ptr<AppLifecycleManager> lifecycle)
    : _appLifecycleManager(lifecycle ? std::move(lifecycle) : std::make_unique<AppLifecycleManager>()) {
    _appLifecycleManager->init();
}

AppState::~AppState() { _appLifecycleManager->dispose(); }

void App::applyTheme() {
    // English (United States) is the only locale; dates and month names follow it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QPalette palette = QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, AppColors::mainColor());
    QApplication::setPalette(palette);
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
