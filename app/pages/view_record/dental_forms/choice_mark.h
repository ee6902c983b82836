#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace velmora {

// A circular selection mark followed by its text; both are one tap target.
// `onTap` is told whether the tap was on the mark itself.
class ChoiceMark : public QWidget {
public:
    ChoiceMark(QWidget *parent, const QString &text, bool selected, bool locked, std::function<void(bool)> onTap);
    // The answer and the lock as they are now; the mark repaints itself.
    void setSelected(bool selected);
    void setLocked(bool locked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _text;
    bool _selected;
    bool _locked;
    std::function<void(bool)> _onTap;
};

} // namespace velmora
