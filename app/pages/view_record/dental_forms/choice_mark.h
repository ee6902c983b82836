#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace velmora {

// A circular selection mark followed by its text; both are one tap target.
// `onTap` is told whether the tap was on the mark itself. From the keyboard
// it is a Tab stop that Space or Enter presses as a tap on the mark; it draws
// a frame round itself while it has the focus. Assistive tools read it as a
// radio button (a choice of a question) or a check box (an entry of a list),
// checked while selected, named by its accessible name.
class ChoiceMark : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Choice, Check };

    ChoiceMark(QWidget *parent, const QString &text, Kind kind, bool selected, bool locked,
               std::function<void(bool)> onTap);
    // The answer and the lock as they are now; the mark repaints itself.
    void setSelected(bool selected);
    void setLocked(bool locked);
    bool isSelected() const { return _selected; }
    bool isLocked() const { return _locked; }
    Kind kind() const { return _kind; }
    const QString &text() const { return _text; }
    // A tap on the mark, as Space and Enter give it; nothing while locked.
    void press();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString _text;
    Kind _kind;
    bool _selected;
    bool _locked;
    std::function<void(bool)> _onTap;
};

} // namespace velmora
