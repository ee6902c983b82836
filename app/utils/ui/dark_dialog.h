#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QHBoxLayout;
class QWidget;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Spinner;

// The dialog kind every screen uses: background 0xFF212121, white "Montserrat"
// text. A confirmation title is shown in upper case; actions are laid out from
// left to right ("CANCEL" first, then "YES" or "SUBMIT").
class DarkDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        bool upperCaseTitle = true;
        bool closeOnOutsideClick = false; // a click outside the dialog closes it
        bool refuseClose = false;         // escape, outside click and window close are refused
        // The dialog opens windows of its own (a date picker, a drop-down): an
        // outside click is then caught by the dialog instead of making it a
        // popup, which any click in those windows would close. A dialog that
        // holds a drop-down when it shows is made so by itself.
        bool opensChildWindows = false;
    };

    DarkDialog(QWidget *parent, const QString &title, Options options);
    DarkDialog(QWidget *parent, const QString &title) : DarkDialog(parent, title, Options{}) {}

    // The area under the title for text, fields and lists.
    QVBoxLayout *body() const { return _body; }
    void addText(const QString &text); // objectName "dialogText"
    // An action button (objectName "action_" + text). `onClick` runs on a click;
    // an empty one closes the dialog with `result`.
    QPushButton *addAction(const QString &text, std::function<void()> onClick = {}, int result = QDialog::Rejected);

    void setRefuseClose(bool refuse) { _options.refuseClose = refuse; }
    // The action Return and Space press (a notice's "OK"): the default button,
    // holding the focus when the dialog shows.
    void setDefaultAction(QPushButton *button);

    // The spinner of a busy dialog (objectName "dialogSpinner"), made at the
    // first call: it stands in the action row, which keeps its height, so the
    // dialog neither grows nor moves its controls while busy.
    Spinner *busySpinner();
    // Busy: the actions give their place to the spinner; not busy: the reverse.
    void setBusy(bool busy);
    void reject() override;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Options _options;
    QVBoxLayout *_body = nullptr;
    QHBoxLayout *_actions = nullptr;
    QWidget *_actionRow = nullptr;
    Spinner *_spinner = nullptr;
    QPushButton *_defaultAction = nullptr;
};

} // namespace velmora
