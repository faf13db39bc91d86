#include "common/Pictures.hpp"

#include <QPainter>
#include <QSvgRenderer>

namespace tessivor::ui {

QPixmap svgPixmap(const QString& resource, QSize size, qreal devicePixelRatio) {
    QSvgRenderer renderer(resource);
    if (!renderer.isValid()) return QPixmap();
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon svgIcon(const QString& resource, QSize size) {
    QIcon icon;
    icon.addPixmap(svgPixmap(resource, size, 1.0));
    icon.addPixmap(svgPixmap(resource, size, 2.0));
    return icon;
}

QIcon squareIcon(const QIcon& icon, int side) {
    QPixmap square(side, side);
    square.fill(Qt::transparent);
    const QPixmap picture = icon.pixmap(QSize(side, side));
    const QSize fitted = picture.deviceIndependentSize().toSize().scaled(side, side, Qt::KeepAspectRatio);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted), picture);
    painter.end();
    return QIcon(square);
}

} // namespace tessivor::ui
