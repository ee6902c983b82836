#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velmora {

// The welcome page's texts, read from the preferences store when the page is made.
struct HomePageState {
    QString rawname; // stored `name`, "null" when absent
    QString rawdept; // stored `department`, "null" when absent
    QString dept;    // what the page shows for the department

    static HomePageState fromPreferences();
    static QString deptText(const QString &rawdept);
    bool noAccess() const { return rawdept == QLatin1String("None"); }
};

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
