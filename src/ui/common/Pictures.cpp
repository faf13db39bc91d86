/*
 * Renders SVG resources into pixmaps and icons, pads icons into squares, and makes icons whose
 * picture is built only when first needed. deferredIcon wraps a factory in a shared Source held by
 * a DeferredIconEngine; every engine call goes through Source::get, which builds the icon once and
 * then drops the factory, and clones made by copying the QIcon share that same Source.
 */
#include "common/Pictures.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>
#include <optional>

namespace tessivor::ui {

QPixmap svgPixmap(const QString& resource, QSize size, qreal devicePixelRatio) {
    QSvgRenderer renderer(resource);
    // A missing or unreadable resource gives a null pixmap.
    if (!renderer.isValid()) return QPixmap();
    // For a 16x16 size at ratio 2 the pixmap holds 32x32 device pixels and is drawn as 16x16
    // logical pixels.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon svgIcon(const QString& resource, QSize size) {
    QIcon icon;
    // Adding a 1x and a 2x rendering lets screens at either scale pick a sharp picture.
    icon.addPixmap(svgPixmap(resource, size, 1.0));
    icon.addPixmap(svgPixmap(resource, size, 2.0));
    return icon;
}

QIcon squareIcon(const QIcon& icon, int side) {
    QPixmap square(side, side);
    square.fill(Qt::transparent);
    const QPixmap picture = icon.pixmap(QSize(side, side));
    // A 32x16 icon asked for at side 24 comes back as 24x12, keeps that size here and is drawn at
    // (0, 6), leaving transparent bands above and below.
    const QSize fitted = picture.deviceIndependentSize().toSize().scaled(side, side, Qt::KeepAspectRatio);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted), picture);
    painter.end();
    return QIcon(square);
}

namespace {

class DeferredIconEngine : public QIconEngine {
public:
    // The picture and the function that makes it, shared by every copy.
    struct Source {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
        const QIcon& get() {
            if (!icon) {
                icon = make();
                // Dropping the factory releases whatever it captured once the icon exists.
                make = nullptr;
            }
            return *icon;
        }
    };

    explicit DeferredIconEngine(std::shared_ptr<Source> source) : source_(std::move(source)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The built icon is painted centred in rect.
        source_->get().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return source_->get().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap = source_->get().pixmap(size, 1.0, mode, state);
        // The pixmap is fetched at scale 1 and then only tagged with the requested scale.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return source_->get().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return source_->get().availableSizes(mode, state);
    }
    QString iconName() override { return source_->get().name(); }
    // Reporting non-null means asking isNull never builds the picture.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("tessivor.deferred"); }
    // Clones share the Source, so copies of the icon build the picture at most once between them.
    QIconEngine* clone() const override { return new DeferredIconEngine(source_); }

private:
    std::shared_ptr<Source> source_;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make) {
    auto source = std::make_shared<DeferredIconEngine::Source>();
    source->make = std::move(make);
    return QIcon(new DeferredIconEngine(std::move(source)));
}

} // namespace tessivor::ui
