/*
 * Shared icons and widgets for the administration pages. glyphIcon paints each Glyph with one ink
 * colour into a transparent 48 by 48 pixmap, using a 4-pixel round-capped pen unless a case sets
 * its own. floatingAddButton uses it for its white plus. tintTitle and tintAction colour text with
 * AppColors::mainColor. placeFloating sets a position from the parent's current size, which does
 * not follow later resizes.
 */
#include "pages/admin_ui.h"

#include "utils/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace velmora::admin {

QIcon glyphIcon(Glyph glyph, const QColor &ink) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    // Painting happens at 48 by 48; QIcon scales the pixmap to whatever icon size a button asks
    // for.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::House: {
        QPainterPath roof;
        roof.moveTo(6, 24);
        roof.lineTo(24, 8);
        roof.lineTo(42, 24);
        p.drawPath(roof);
        p.drawRect(QRectF(12, 22, 24, 18));
        // The brush is set only after the roof and walls are drawn, so those stay outlines and
        // only the door is filled.
        p.setBrush(ink);
        p.drawRect(QRectF(21, 30, 6, 10));
        break;
    }
    case Glyph::Person:
        p.setBrush(ink);
        p.drawEllipse(QRectF(16, 6, 16, 16));
        // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse,
        // drawn filled as the shoulders.
        p.drawChord(QRectF(8, 26, 32, 30), 0, 180 * 16);
        break;
    case Glyph::Lock:
        // The shackle is the top half of an ellipse; the two lines below carry its ends down to
        // the filled body.
        p.drawArc(QRectF(14, 6, 20, 22), 0, 180 * 16);
        p.drawLine(QPointF(14, 17), QPointF(14, 22));
        p.drawLine(QPointF(34, 17), QPointF(34, 22));
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(9, 22, 30, 20), 3, 3);
        break;
    case Glyph::Eye:
    // EyeOff falls through to the same eye and adds one diagonal stroke.
    case Glyph::EyeOff: {
        QPainterPath eye;
        eye.moveTo(4, 24);
        eye.quadTo(24, 4, 44, 24);
        eye.quadTo(24, 44, 4, 24);
        p.drawPath(eye);
        p.setBrush(ink);
        p.drawEllipse(QPointF(24, 24), 6, 6);
        if (glyph == Glyph::EyeOff)
            p.drawLine(QPointF(8, 6), QPointF(40, 42));
        break;
    }
    case Glyph::Delete:
        p.drawLine(QPointF(8, 12), QPointF(40, 12));
        p.drawLine(QPointF(19, 6), QPointF(29, 6));
        p.drawRoundedRect(QRectF(12, 14, 24, 28), 3, 3);
        p.drawLine(QPointF(20, 20), QPointF(20, 36));
        p.drawLine(QPointF(28, 20), QPointF(28, 36));
        break;
    case Glyph::AddPermission:
        p.drawEllipse(QRectF(6, 14, 16, 16));
        p.drawLine(QPointF(22, 22), QPointF(38, 22));
        p.drawLine(QPointF(32, 22), QPointF(32, 30));
        p.drawLine(QPointF(38, 8), QPointF(38, 16));
        p.drawLine(QPointF(34, 12), QPointF(42, 12));
        break;
    case Glyph::EditPermissions:
        p.drawLine(QPointF(8, 12), QPointF(26, 12));
        p.drawLine(QPointF(8, 22), QPointF(26, 22));
        p.drawLine(QPointF(8, 32), QPointF(20, 32));
        p.drawLine(QPointF(26, 40), QPointF(42, 24));
        p.drawLine(QPointF(24, 42), QPointF(26, 40));
        break;
    case Glyph::Plus:
        // This pen is 5 pixels wide, thicker than the others, and only lines are drawn, so the
        // brush plays no part.
        p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 10), QPointF(24, 38));
        p.drawLine(QPointF(10, 24), QPointF(38, 24));
        break;
    }
    return QIcon(pixmap);
}

void tintTitle(QWidget *dialog) {
    // Searches all descendants for the label named dialogTitle; a dialog without one is left
    // unchanged.
    if (auto *title = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle")))
        title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
}

void tintAction(QPushButton *button) {
    button->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
}

QFrame *divider(QWidget *parent, const QColor &color) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(false);
    // The colour comes from the style sheet, since auto-fill is off and the frame shape draws
    // nothing.
    line->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(color.name()));
    return line;
}

QPushButton *floatingAddButton(QWidget *parent, const QString &objectName) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(56, 56);
    button->setIcon(glyphIcon(Glyph::Plus, Qt::white));
    button->setIconSize(QSize(26, 26));
    button->setCursor(Qt::PointingHandCursor);
    // A radius of 28 pixels is half the 56-pixel size, which makes the button round. The pressed
    // colour is fixed rather than taken from the main colour.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 28px; }"
                                         "QPushButton:pressed { background-color: #E65100; }")
                              .arg(AppColors::mainColor().name()));
    return button;
}

void placeFloating(QPushButton *button) {
    QWidget *parent = button->parentWidget();
    // Example: an 800 by 600 parent and a 56-pixel button give (724, 524), 20 pixels in from the
    // right and bottom. raise puts it over its current siblings.
    button->move(parent->width() - button->width() - 20, parent->height() - button->height() - 20);
    button->raise();
}

} // namespace velmora::admin
