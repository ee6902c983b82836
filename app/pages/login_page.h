#pragma once

#include "engine/pages/login_page_state.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace velmora {

// The first screen: user name and password, behind a spinner while busy.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);

    LoginPageState *state() const { return _state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState();
    void signIn();
    void showAlertDialogInvalid();
    // After a failed sign-in: the keyboard in the field to correct, the username when empty, else the password.
    void refocusField();
    void showUpdateDialog(const QString &downloadUrl, const QString &version);
    void showSchemaDialog(const QString &text);
    void openMainScreen();

    LoginPageState *_state = nullptr;
    QStackedLayout *_stack = nullptr;
    QWidget *_spinnerPage = nullptr;
    QWidget *_formPage = nullptr;
    QLineEdit *_username = nullptr;
    QLineEdit *_password = nullptr;
    QPushButton *_eye = nullptr;
    QLabel *_version = nullptr;
};

} // namespace velmora
