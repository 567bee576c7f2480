/*
 * Reads an SVG asset into a renderer when the asset name changes, and draws it through an
 * offscreen image on each paint. setAsset runs load, which keeps a renderer only in the Ready
 * state; render and paint take a missing renderer as nothing to draw. A colour change needs no
 * reload, as the tint is laid over the finished picture.
 */
#include "WidgetSvgImage.h"

#include "Log.h"
#include "ServiceAssets.h"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

WidgetSvgImage::WidgetSvgImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Defined here because the header only forward-declares QSvgRenderer, and unique_ptr needs the
// complete type to delete it.
WidgetSvgImage::~WidgetSvgImage() = default;

void WidgetSvgImage::setAsset(const QString &asset)
{
    if (m_asset == asset)
        return;
    m_asset = asset;
    load();
    emit assetChanged();
    update();
}

void WidgetSvgImage::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void WidgetSvgImage::load()
{
    const Status before = m_status;
    // Dropped first, so a failed load does not go on showing the previous picture.
    m_renderer.reset();
    if (m_asset.isEmpty()) {
        m_status = Null;
    } else {
        const std::optional<QString> file = ServiceAssets::assetFilePath(m_asset);
        QByteArray bytes;
        if (file) {
            QFile in(*file);
            if (in.open(QIODevice::ReadOnly))
                bytes = in.readAll();
        }
        auto renderer = std::make_unique<QSvgRenderer>();
        if (!bytes.isEmpty() && renderer->load(bytes) && renderer->isValid()) {
            m_renderer = std::move(renderer);
            m_status = Ready;
            const QSize size = m_renderer->defaultSize();
            setImplicitSize(size.width(), size.height());
        } else {
            m_status = Error;
            logE(QStringLiteral("Не удалось загрузить SVG [") + m_asset + QLatin1Char(']'),
                 bytes.isEmpty() ? QStringLiteral("файл не существует или пуст")
                                 : QStringLiteral("файл не читается как SVG"));
        }
    }
    // Going from one readable asset to another stays Ready and emits only assetChanged.
    if (m_status != before)
        emit statusChanged();
}

QImage WidgetSvgImage::render(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!m_renderer || size.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    if (m_color.isValid()) {
        // SourceIn keeps the alpha already drawn and replaces the colour, so a half-covered edge
        // pixel gets the tint at half strength.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), m_color);
    }
    return image;
}

void WidgetSvgImage::paint(QPainter *painter)
{
    if (!m_renderer)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Drawn in device pixels to stay sharp: a 24x24 item at ratio 1.5 gives a 36x36 image.
    const QSize pixels = (QSizeF(width(), height()) * ratio).toSize();
    QImage image = render(pixels);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
