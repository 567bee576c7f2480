#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QQuickItem>
#include <QRect>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// Rounds the corners of whatever lies under it by painting the four outside corners of a
// rounded rectangle in the colour behind. Qt Quick has no rounded clip, and a mask effect needs
// shaders that the software renderer lacks; this works with every renderer. Only the four
// corner squares are drawn: a layer the size of the page, see-through but for its corners,
// cost the software renderer a blend of every pixel of it in every frame of a slide.
class WidgetRoundedCorners : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged FINAL)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)

public:
    explicit WidgetRoundedCorners(QQuickItem *parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The radius drawn in a box: at most half its width and height.
    static double effectiveRadius(double radius, const QSizeF &box);
    // The whole pixels that hold one corner of a box with that radius (empty when nothing is
    // drawn): the top-left and the top-right squares of a 100x50 box with radius 10 are
    // (0,0 10x10) and (90,0 10x10); a fractional edge takes the pixel it ends in.
    static QRect cornerRect(const QSizeF &box, double radius, Qt::Corner corner);
    // That corner painted: the part of the box outside the rounded rectangle, in `color`,
    // antialiased, as it falls in cornerRect; `scale` device pixels a unit.
    static QImage cornerImage(const QSizeF &box, double radius, const QColor &color,
                              Qt::Corner corner, double scale = 1);

signals:
    void radiusChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    double m_radius = 0;
    QColor m_color = Qt::transparent;
};
