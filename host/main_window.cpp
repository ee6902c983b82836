/*
 * Creates the program's 825x750 window and swaps its central view while keeping the frame's
 * geometry.
 */
#include "host/main_window.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    resize(825, 750);
}

void MainWindow::embed(QWidget *view) {
    const QRect frame = geometry();
    setCentralWidget(view);
    setGeometry(frame);
}
