#pragma once

#include "engine/pages/home_page_state.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velmora {

// Page 0 of the main screen: greets the signed-in user and names the department.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);

    const HomePageState &state() const { return _state; }

    // The page background, shared with the sign-in page's look.
    static void paintBackground(QPainter &painter, const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QPixmap userPicture(int radius, qreal dpr);
    HomePageState _state;
};

} // namespace velmora
