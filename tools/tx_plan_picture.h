#pragma once

#include <QByteArray>
#include <QString>

// The SVG text of the treatment-plan chart.
QByteArray txPlanSvg();
// Renders it to `jpegPath` (and writes the SVG to `svgPath` when given); 0 on success.
int writeTxPlanPicture(const QString &jpegPath, const QString &svgPath = QString());
