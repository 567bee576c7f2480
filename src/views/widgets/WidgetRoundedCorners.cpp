#include "WidgetRoundedCorners.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

WidgetRoundedCorners::WidgetRoundedCorners(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Only the corners are drawn: the middle stays see-through.
    setFillColor(Qt::transparent);
}

void WidgetRoundedCorners::setRadius(double radius)
{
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

void WidgetRoundedCorners::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    const double radius = std::min({ m_radius, box.width() / 2, box.height() / 2 });
    if (!(radius > 0) || m_color.alpha() == 0 || box.isEmpty())
        return;
    QPainterPath outside;
    outside.addRect(box);
    QPainterPath inside;
    inside.addRoundedRect(box, radius, radius);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(outside.subtracted(inside), m_color);
}
