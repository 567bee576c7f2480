#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Rounds the corners of whatever lies under it by painting the four outside corners of a
// rounded rectangle in the colour behind. Qt Quick has no rounded clip, and a mask effect needs
// shaders that the software renderer lacks; this works with every renderer.
class WidgetRoundedCorners : public QQuickPaintedItem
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

    void paint(QPainter *painter) override;

signals:
    void radiusChanged();
    void colorChanged();

private:
    double m_radius = 0;
    QColor m_color = Qt::transparent;
};
