#pragma once

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <functional>

namespace velmora {

// The stack of full-window screens inside the main window: the sign-in page,
// the main screen, and screens opened over them (the patient record, ...).
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    static Navigator *instance(); // the one of the running root view

    // Shown over the current one, which keeps where its keyboard focus was.
    void push(QWidget *page);
    // The top page goes away (deleted later); the focus goes back where it was
    // on the page below (the row the user came from), while that is still shown.
    void pop();
    void replace(QWidget *page);    // the top page is replaced
    void replaceAll(QWidget *page); // every page goes; `page` is the only one
    QWidget *top() const;
    // A page leaving: popped when it is the navigator's top page, else closed
    // (a page shown on its own, as in the tests).
    static void leave(QWidget *page);

    // The sign-in page, as the application makes it: shared pieces (the side
    // menu's log-out) reach it through here, not by knowing the page.
    using PageFactory = std::function<QWidget *()>;
    void setSignInPage(PageFactory factory) { _signInPage = std::move(factory); }
    // Every page goes and a new sign-in page is the only one. False, and
    // nothing changes, when no factory was set.
    bool showSignInPage();

    // The patient list beside the side menu, as the application shows it after
    // a registration or a deletion: a dialog asks for it through here, not by
    // knowing the screen that holds the list.
    using Route = std::function<void(Navigator &)>;
    void setPatientList(Route route) { _patientList = std::move(route); }
    // Follows that route. False, and nothing changes, when none was set.
    bool showPatientList();

signals:
    void topChanged(QWidget *page);

private:
    PageFactory _signInPage;
    // Where the focus was on each page when a page was pushed over it.
    QHash<QWidget *, QPointer<QWidget>> _focusOf;
    Route _patientList;
};

} // namespace velmora
