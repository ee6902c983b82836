/*
 * Paints each row of the patient list by hand from the model's roles. Both kinds of row first get
 * the hover fill and the keyboard frame. A loader row then draws either the Retry text or a fixed
 * arc and returns early. A patient row draws an icon, an elided title over an elided subtitle, an
 * optional trailing text and a bottom separator. The painter state is saved on entry and restored
 * on both exit paths.
 */
#include "app/pages/patient_row_delegate.h"

#include "app/pages/patient_list_model.h"
#include "app/utils/app_colors.h"
#include "app/utils/ui/row_keys.h"
#include "engine/utils/ui/fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {
const QColor kHover(0xF1, 0xF1, 0xF1); // the row under the mouse: black at 14/255 on white
} // namespace

QSize PatientRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    // Only the height matters here; the width is nominal.
    return {200, index.data(PatientListModel::LoaderRole).toBool() ? 48 : 64};
}

void PatientRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered)
        p->fillRect(r, kHover);
    // The keyboard's row, framed.
    if (row_frame::isKeyboardRow(option, index))
        row_frame::paint(p, r, option.palette.color(QPalette::Highlight), hovered ? kHover : QColor(Qt::white));
    if (index.data(PatientListModel::LoaderRole).toBool()) {
        if (index.data(PatientListModel::FailedRole).toBool()) {
            p->setPen(AppColors::mainColor());
            p->setFont(fonts::montserrat(14, QFont::DemiBold));
            p->drawText(r, Qt::AlignCenter, QStringLiteral("Retry"));
        } else {
            // A small still arc: the list asks for the next page when this row shows.
            p->setPen(QPen(AppColors::mainColor(), 3, Qt::SolidLine, Qt::RoundCap));
            const QRect c(r.center().x() - 10, r.center().y() - 10, 20, 20);
            // Qt angles are in sixteenths of a degree, so the arc starts at the top and sweeps 270
            // degrees counterclockwise, leaving a quarter gap.
            p->drawArc(c, 90 * 16, 270 * 16);
        }
        p->restore();
        return;
    }
    // Person icon.
    const QRect icon(r.left() + 16, r.center().y() - 14, 28, 28);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0x75, 0x75, 0x75));
    p->drawEllipse(QRectF(icon.left() + 8, icon.top() + 1, 12, 12));
    QPainterPath body;
    body.addRoundedRect(QRectF(icon.left() + 2, icon.top() + 15, 24, 13), 6, 6);
    p->drawPath(body);

    const int textLeft = icon.right() + 18;
    const QString trailing = index.data(PatientListModel::TrailingRole).toString();
    // A 60-wide column is kept only when there is trailing text; otherwise the name and subtitle
    // get that width too.
    const int trailingWidth = trailing.isEmpty() ? 0 : 60;
    const QRect textRect(textLeft, r.top() + 8, r.right() - textLeft - trailingWidth - 16, r.height() - 16);
    p->setPen(QColor(0x21, 0x21, 0x21));
    p->setFont(fonts::poppins(16));
    // The text area is split in two, the title taking 2 more than half and the subtitle 2 less; in
    // a 64-high row the text area is 48, so the title is 26 high and the subtitle 22.
    const QRect titleRect(textRect.left(), textRect.top(), textRect.width(), textRect.height() / 2 + 2);
    p->drawText(
        titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(p->font()).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRect.width()));
    p->setPen(QColor(0x61, 0x61, 0x61));
    p->setFont(fonts::poppins(13));
    const QRect subRect(textRect.left(), titleRect.bottom(), textRect.width(), textRect.height() / 2 - 2);
    p->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(PatientListModel::SubtitleRole).toString(),
                                                   Qt::ElideRight, subRect.width()));
    if (!trailing.isEmpty()) {
        p->setPen(QColor(0x42, 0x42, 0x42));
        p->setFont(fonts::poppins(14));
        p->drawText(QRect(r.right() - trailingWidth - 16, r.top(), trailingWidth, r.height()),
                    Qt::AlignRight | Qt::AlignVCenter, trailing);
    }
    // Thin grey separator.
    p->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p->restore();
}

} // namespace velmora
