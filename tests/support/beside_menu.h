#pragma once
// A page shown as the main screen shows it: beside the side menu, whose first
// button ("Home") is where a focus that falls off the page lands.

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace velmora::test {

// Lays out "Home" and `page` (a child of `window`) side by side, shows the
// window and waits until it is active; returns "Home".
inline QPushButton *showBesideMenu(QWidget &window, QWidget *page, QSize size = QSize(900, 750)) {
    auto *row = new QHBoxLayout(&window);
    auto *home = new QPushButton(QStringLiteral("Home"), &window);
    row->addWidget(home);
    row->addWidget(page, 1);
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active");
    return home;
}

} // namespace velmora::test
