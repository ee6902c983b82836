#pragma once

#include <QMainWindow>

// The program's one window. It embeds the application's view and keeps its
// own frame while doing so; the application then sizes, places, titles and
// shows it through the window manager.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    void embed(QWidget *view);
};
