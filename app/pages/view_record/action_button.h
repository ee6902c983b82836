#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora {

// The record's round action button at the lower right: a tap unfolds it upward
// into labelled actions, choosing one folds it again. While it is open, Tab
// goes round its own buttons and Escape folds it, wherever the focus is in its
// window; folded, the focus stands on the round button.
class RecordActionButton : public QWidget {
    Q_OBJECT
public:
    explicit RecordActionButton(QWidget *parent);

    // An action, listed bottom-up in the order added; objectName "action_" + key
    // for its round button and "actionLabel_" + key for its label (none when
    // `label` is empty).
    void addAction(const QString &key, const QString &label, const QIcon &icon, std::function<void()> onChoose);

    void setOpen(bool open);

signals:
    void openChanged(bool open); // by the user's tap on the main button, or Escape

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateLook();
    // Escape or Tab in the window while open: true when taken.
    bool takeKey(const QKeyEvent *key);

    bool _open = false;
    QVBoxLayout *_actionsLayout = nullptr;
    QWidget *_actions = nullptr;
    QToolButton *_main = nullptr;
};

} // namespace velmora
