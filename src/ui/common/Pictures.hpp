#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <functional>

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

// An icon whose picture is made by `make` when it is first drawn or asked
// for its sizes, not when the icon is created. Searching the icon themes and
// decoding the pictures of a window's buttons then happens at its first paint
// instead of before the window is shown. The icon counts as not null
// from the start; `make` runs once for the icon and all its copies.
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace tessivor::ui
