#pragma once

#include "app/utils/app_lifecycle_manager.h"

#include <QWidget>
#include <memory>

namespace velmora {

class Navigator;

// The root view's state: owns the warm-up timer for as long as the root view lives.
class AppState {
public:
    explicit AppState(std::unique_ptr<AppLifecycleManager> lifecycle = nullptr);
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    AppLifecycleManager &lifecycle() { return *_appLifecycleManager; }

private:
    std::unique_ptr<AppLifecycleManager> _appLifecycleManager;
};

// The root view: the shared theme, the locale, and the navigator whose first
// page is the sign-in page.
class App : public QWidget {
    Q_OBJECT
public:
    // `lifecycle` is for tests; by default the warm-up runs every 300 seconds.
    explicit App(QWidget *parent = nullptr, std::unique_ptr<AppLifecycleManager> lifecycle = nullptr);
    ~App() override;
    Q_DISABLE_COPY_MOVE(App)

    Navigator *navigator() const { return _navigator; }
    AppState &state() { return *_state; }

    // Sets the accent colour for the text cursor and the text selection, and the locale.
    static void applyTheme();

private:
    Navigator *_navigator;
    std::unique_ptr<AppState> _state;
};

} // namespace velmora
