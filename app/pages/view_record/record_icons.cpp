/*
 * Makes the record's icons without image files. icon wraps a built-in outline in a one-path SVG
 * filled with the requested colour, and picture reads an SVG resource. Both draw through one
 * helper into a pixmap with twice the pixels on each side. A resource that the SVG renderer cannot
 * read is passed to QIcon unchanged.
 */
#include "pages/view_record/record_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velmora::record_icons {

namespace {

// 24x24 outlines of the icons.
QString pathOf(Kind kind) {
    // Every case returns, so the empty string after the switch is reached only by a value outside
    // the enum.
    switch (kind) {
    case Kind::Back: return QStringLiteral("M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z");
    case Kind::Info:
        return QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z");
    case Kind::Delete:
        return QStringLiteral("M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z");
    case Kind::Add: return QStringLiteral("M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z");
    case Kind::Close:
        return QStringLiteral("M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 "
                              "17.59 13.41 12z");
    case Kind::Table:
        return QStringLiteral("M10 10h5v11h-5zM17 21h3c1.1 0 2-.9 2-2v-9h-5v11zM20 3H5c-1.1 0-2 .9-2 2v3h19V5c0-1.1-.9-"
                              "2-2-2zM3 19c0 1.1.9 2 2 2h3V10H3v9z");
    case Kind::Person:
        return QStringLiteral("M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 "
                              "4v2h16v-2c0-2.66-5.33-4-8-4z");
    case Kind::Document:
        return QStringLiteral("M14 2H6c-1.1 0-2 .9-2 2v16c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V8l-6-6zm2 16H8v-2h8v2zm0-4H8v-"
                              "2h8v2zm-3-5V3.5L18.5 9H13z");
    case Kind::File:
        return QStringLiteral("M6 2c-1.1 0-2 .9-2 2v16c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V8l-6-6H6zm7 7V3.5L18.5 9H13z");
    case Kind::Mail:
        return QStringLiteral("M20 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 "
                              "4l-8 5-8-5V6l8 5 8-5v2z");
    }
    return {};
}

QPixmap render(QSvgRenderer &renderer, int size) {
    // A pixmap of twice the pixels with a device pixel ratio of 2 lays out at `size`. For example,
    // 24 gives a 48x48 bitmap shown as 24x24.
    QPixmap pixmap(size * 2, size * 2); // sharp on high-density displays
    pixmap.setDevicePixelRatio(2.0);
    // The pixmap is filled with transparency first, because a new pixmap's contents are undefined.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The target rectangle is in logical units; the painter scales it by the pixmap's pixel ratio.
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

} // namespace

QIcon icon(Kind kind, const QColor &color, int size) {
    // color.name() gives #RRGGBB, so any alpha in the colour is dropped.
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                       "<path fill=\"%1\" d=\"%2\"/></svg>")
                            .arg(color.name(), pathOf(kind));
    QSvgRenderer renderer(svg.toUtf8());
    return QIcon(render(renderer, size));
}

QIcon picture(const QString &resource, int size) {
    QSvgRenderer renderer(resource);
    // If the renderer is not valid (not SVG, or not found), QIcon loads the resource itself, at
    // the resource's own size.
    if (!renderer.isValid())
        return QIcon(resource);
    return QIcon(render(renderer, size));
}

} // namespace velmora::record_icons
