#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tessivor::ui {

// Draws an SVG picture of the program's resources (":/logo.svg") at
// `size` logical pixels, sharp on high-density screens; a null pixmap when
// the picture cannot be read.
QPixmap svgPixmap(const QString& resource, QSize size, qreal devicePixelRatio = 1.0);
QIcon svgIcon(const QString& resource, QSize size);

// The icon drawn centred in a transparent square of `side` pixels: icons of
// different themes and sizes then take the same room, so that the captions
// beside them line up.
QIcon squareIcon(const QIcon& icon, int side);

} // namespace tessivor::ui
