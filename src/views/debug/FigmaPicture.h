#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Draws the design overlay tool's current picture, fitted to the item's width.
class FigmaPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged FINAL)
    Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY revisionChanged FINAL)

public:
    explicit FigmaPicture(QQuickItem *parent = nullptr);

    int revision() const { return m_revision; }
    void setRevision(int revision);
    // The picture's height at the item's width.
    double pictureHeight() const;

    void paint(QPainter *painter) override;

signals:
    void revisionChanged();

private:
    int m_revision = 0;
};
