/*
 * Builds the greeting page: a column of labels (a welcome line, the user's name, the department)
 * beside a round user picture. All of it sits over a vertical gradient drawn in paintEvent. The
 * name and department come from a HomePageState read from the preferences when the page is
 * constructed. paintBackground is static so another page can paint the same gradient. userPicture
 * renders the circular picture at the screen's device pixel ratio, and draws a silhouette when the
 * image resource cannot be loaded.
 */
#include "app/pages/home_page.h"

#include "app/utils/app_colors.h"
#include "engine/utils/ui/fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {

HomePage::HomePage(QWidget *parent) : QWidget(parent), _state(HomePageState::fromPreferences()) {
    setObjectName(QStringLiteral("homePage"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(35, 35, 35, 0);
    row->setSpacing(16);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString white = AppColors::defaultTextColor().name();
    // Each label is plain text on a transparent background, so the painted gradient shows through
    // and the user's name is never read as rich text. The helper also adds the label to the text
    // column.
    auto label = [&](const QString &name, const QString &text, int size) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setFont(fonts::poppins(size));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(white));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        texts->addWidget(l);
        return l;
    };
    label(QStringLiteral("welcomeText"), QStringLiteral("Welcome,"), 26);
    label(QStringLiteral("nameText"), _state.rawname + QStringLiteral("!"), 32);
    // The leading space indents the department. When noAccess() is true the line is set at 15
    // instead of 24.
    label(QStringLiteral("deptText"), QStringLiteral(" ") + _state.dept, _state.noAccess() ? 15 : 24);
    // The stretch keeps the labels packed at the top of the column.
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("userPicture"));
    picture->setFixedSize(90, 90);
    // A radius of 45 gives a 90 by 90 logical pixmap, matching the label's fixed size.
    picture->setPixmap(userPicture(45, devicePixelRatioF()));
    picture->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(picture, 0, Qt::AlignTop);
}

void HomePage::paintBackground(QPainter &painter, const QRect &rect) {
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor::fromRgba(0xFFEE9638));
    g.setColorAt(1, QColor::fromRgba(0xFFE65100)); // deep orange, as on the sign-in page
    painter.fillRect(rect, g);
}

void HomePage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintBackground(p, rect());
}

QPixmap HomePage::userPicture(int radius, qreal dpr) {
    const int d = radius * 2;
    // The pixmap is sized in device pixels, for example 90 × 2 = 180 at a ratio of 2.
    // setDevicePixelRatio keeps its logical size at d, so the drawing below uses logical
    // coordinates and stays sharp.
    QPixmap out(QSize(d, d) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, d, d));
    // Everything drawn after this, the image or the fallback, is clipped to the circle.
    p.setClipPath(circle);

    QPixmap source(QStringLiteral(":/images/user_icon.png"));
    if (!source.isNull()) {
        // Cover the circle, centred.
        const QSize scaled = source.size().scaled(QSize(d, d) * dpr, Qt::KeepAspectRatioByExpanding);
        const QPixmap s = source.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The offset is in logical units. For that 180×90 image, at = ((90 − 180) / 2, 0) = (−45,
        // 0), so the clip trims the overflow evenly from both sides.
        const QPointF at((d - scaled.width() / dpr) / 2, (d - scaled.height() / dpr) / 2);
        p.drawPixmap(QRectF(at, QSizeF(scaled) / dpr), s, QRectF(QPointF(0, 0), QSizeF(scaled)));
        return out;
    }
    // Without the picture: a plain silhouette on light grey.
    p.fillRect(QRectF(0, 0, d, d), AppColors::lightGrey());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9E, 0x9E, 0x9E));
    // Head: a circle of radius 0.18·d centred 0.38·d down. Body: an ellipse starting at 0.62·d and
    // reaching 1.22·d, so its lower part falls outside and is clipped.
    p.drawEllipse(QPointF(radius, d * 0.38), d * 0.18, d * 0.18);
    p.drawEllipse(QRectF(d * 0.18, d * 0.62, d * 0.64, d * 0.6));
    return out;
}

} // namespace velmora
