#pragma once

#include <QPointer>
#include <QStackedWidget>

namespace velmora {

// The stack of full-window screens inside the main window: the sign-in page,
// the main screen, and screens opened over them (the patient record, ...).
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    static Navigator *instance(); // the one of the running root view

    void push(QWidget *page);             // shown over the current one
    void pop();                           // the top page goes away (deleted later)
    void replace(QWidget *page);          // the top page is replaced
    void replaceAll(QWidget *page);       // every page goes; `page` is the only one
    QWidget *top() const;

signals:
    void topChanged(QWidget *page);
};

} // namespace velmora
