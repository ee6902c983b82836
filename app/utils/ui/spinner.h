#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A turning progress arc, in mainColor unless a colour is given (objectName "spinner").
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr, QColor color = QColor());
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _color;
    int _angle = 0;
    int _timer = 0;
};

} // namespace velmora
