/*
 * Paints four small antialiased corner pieces and gives each to the scene graph as its own
 * texture. The setters and a size change only ask for an update; updatePaintNode then rebuilds the
 * nodes, taking each picture from cornerImage and its place from cornerRect. Both helpers limit
 * the radius through effectiveRadius, so a picture and its rectangle agree.
 */
#include "WidgetRoundedCorners.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <algorithm>
#include <cmath>

WidgetRoundedCorners::WidgetRoundedCorners(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode, and nothing would be drawn.
    setFlag(ItemHasContents, true);
}

void WidgetRoundedCorners::setRadius(double radius)
{
    // NaN is unequal even to itself, so if stored it would pass the test below on every call and
    // emit each time. It becomes 0, and so does infinity.
    if (!std::isfinite(radius))
        radius = 0;
    radius = std::max(0.0, radius);
    if (m_radius == radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void WidgetRoundedCorners::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void WidgetRoundedCorners::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone needs no redraw, because the nodes lie in item coordinates.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

double WidgetRoundedCorners::effectiveRadius(double radius, const QSizeF &box)
{
    // The negated comparisons also turn away NaN sizes, which a plain "<= 0" would let through.
    if (!std::isfinite(radius) || !(box.width() > 0) || !(box.height() > 0))
        return 0;
    // A 100x50 box with radius 40 gives min(40, 50, 25) = 25.
    return std::max(0.0, std::min({ radius, box.width() / 2, box.height() / 2 }));
}

QRect WidgetRoundedCorners::cornerRect(const QSizeF &box, double radius, Qt::Corner corner)
{
    const double r = effectiveRadius(radius, box);
    if (!(r > 0))
        return {};
    const int side = int(std::ceil(r));
    const int right = int(std::ceil(box.width()));
    const int bottom = int(std::ceil(box.height()));
    const bool atRight = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool atBottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    // A box 100.5 wide with radius 10 starts its right corner at floor(90.5) = 90 and ends at
    // ceil(100.5) = 101, so that piece is 11 pixels wide.
    const int x = atRight ? std::max(0, int(std::floor(box.width() - r))) : 0;
    const int y = atBottom ? std::max(0, int(std::floor(box.height() - r))) : 0;
    // A QRect built from two points includes both of them, hence the 1 taken off each end.
    return QRect(QPoint(x, y),
                 QPoint((atRight ? right : side) - 1, (atBottom ? bottom : side) - 1));
}

QImage WidgetRoundedCorners::cornerImage(const QSizeF &box, double radius, const QColor &color,
                                         Qt::Corner corner, double scale)
{
    const QRect rect = cornerRect(box, radius, corner);
    if (rect.isEmpty() || !(scale > 0))
        return {};
    const double r = effectiveRadius(radius, box);
    QImage image(QSize(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), box));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(QPointF(0, 0), box), r, r);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    // The shift comes after the scale, so it counts in item units, not device pixels.
    painter.translate(-rect.topLeft());
    painter.fillPath(outside.subtracted(inside), color);
    painter.end();
    return image;
}

QSGNode *WidgetRoundedCorners::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // Drawn again only when the radius, the colour or the size changes.
    delete oldNode;
    const QSizeF box(width(), height());
    if (!window() || m_color.alpha() == 0 || !(effectiveRadius(m_radius, box) > 0))
        return nullptr;
    const double scale = window()->effectiveDevicePixelRatio();
    auto *root = new QSGNode;
    for (const Qt::Corner corner :
         { Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner }) {
        const QImage image = cornerImage(box, m_radius, m_color, corner, scale);
        if (image.isNull())
            continue;
        QSGImageNode *node = window()->createImageNode();
        node->setTexture(
            window()->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
        // The node frees its texture when it is deleted, so deleting the old root at the next
        // update releases the pictures too.
        node->setOwnsTexture(true);
        node->setRect(QRectF(cornerRect(box, m_radius, corner)));
        root->appendChildNode(node);
    }
    return root;
}
