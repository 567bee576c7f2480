/*
 * Loads a picture from the network cache, a download or a file, and paints it inside an ellipse
 * filling the item. Loading starts once the item is complete and again whenever the source
 * changes; whatever way the bytes come, accept decodes them into either an SVG renderer or a
 * raster image. Paint draws whichever of the two is set, and just the background while neither is.
 * Tint and background changes need only a repaint, not a new load.
 */
#include "WidgetCircleImage.h"

#include "NetworkImageCache.h"
#include "Registry.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

WidgetCircleImage::WidgetCircleImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Defined here because the header only forward-declares QSvgRenderer, and the unique_ptr needs the
// complete type to delete it.
WidgetCircleImage::~WidgetCircleImage() = default;

void WidgetCircleImage::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    if (isComponentComplete())
        load();
}

void WidgetCircleImage::setTint(const QColor &tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    emit tintChanged();
    update();
}

void WidgetCircleImage::setBackground(const QColor &background)
{
    if (m_background == background)
        return;
    m_background = background;
    emit backgroundChanged();
    update();
}

void WidgetCircleImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void WidgetCircleImage::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void WidgetCircleImage::load()
{
    // Each load takes a new number, which makes the answers to earlier downloads stale. The old
    // picture is dropped at once, so it is not shown while the new one loads or after that fails.
    const int generation = ++m_generation;
    m_image = QImage();
    m_svg.reset();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString scheme = m_source.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!Registry::instance().isRegistered<NetworkImageCache>()) {
            setStatus(Error);
            return;
        }
        NetworkImageCache &cache = di<NetworkImageCache>();
        if (const auto cached = cache.getFileFromCache(m_source)) {
            accept(*cached);
            return;
        }
        setStatus(Loading);
        QPointer<WidgetCircleImage> self(this);
        cache.downloadFile(m_source, {},
                           [self, generation](std::optional<QByteArray> bytes, QString) {
                               // The item may be destroyed, or given another source, before the
                               // download ends. If source A is still loading (generation 1) when B
                               // is set (generation 2), A's late answer is ignored and cannot
                               // replace B's picture or status.
                               if (!self || self->m_generation != generation)
                                   return;
                               if (bytes)
                                   self->accept(*bytes);
                               else
                                   self->setStatus(Error);
                           });
        return;
    }
    QFile file(m_source.isLocalFile() ? m_source.toLocalFile() : m_source.toString());
    if (!file.open(QIODevice::ReadOnly)) {
        setStatus(Error);
        return;
    }
    accept(file.readAll());
}

void WidgetCircleImage::accept(const QByteArray &bytes)
{
    // Judged by the path alone, so a query after the name does not matter, nor does the case of
    // the suffix. Bytes that are not a valid SVG still get a try as a raster image before the
    // status becomes Error.
    if (m_source.path().toLower().endsWith(QLatin1String(".svg"))) {
        auto svg = std::make_unique<QSvgRenderer>(bytes);
        if (svg->isValid()) {
            m_svg = std::move(svg);
            setStatus(Ready);
            update();
            return;
        }
    }
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        setStatus(Error);
        return;
    }
    m_image = std::move(image);
    setStatus(Ready);
    update();
}

void WidgetCircleImage::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(box);
    if (m_background.isValid())
        painter->fillPath(circle, m_background);
    // The clip has to be in place before either kind of picture is drawn, since both are drawn to
    // the box or beyond it.
    painter->setClipPath(circle);
    if (m_svg) {
        if (!m_tint.isValid()) {
            m_svg->render(painter, box);
            return;
        }
        // The tint replaces every colour and keeps the shape.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // As many pixels as the device shows: a 50 by 50 box at ratio 2 gets a 100 by 100 layer.
        // It is cleared first because a new QImage holds undefined pixels.
        QImage layer((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer);
            m_svg->render(&layerPainter, box);
            // SourceIn keeps the layer's alpha and takes the colour from the tint. This needs a
            // separate layer: directly on the item's painter it would also recolour the
            // background.
            layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            layerPainter.fillRect(box, m_tint);
        }
        painter->drawImage(box, layer);
        return;
    }
    if (m_image.isNull())
        return;
    // Cover: the picture fills the circle and its overflow is cut.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // Centred, so the overflow is cut equally on both sides: a 200 by 100 picture in a 100 by 100
    // box keeps its size and starts at x = -50.
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter->drawImage(target, m_image);
}
