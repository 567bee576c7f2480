#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QSvgRenderer;

// An SVG asset ("assets/icons/close.32.svg") drawn at the item's size, optionally tinted: with
// a valid `color` every drawn pixel takes that colour and keeps its coverage. A missing or
// malformed file is logged once and draws nothing (status Error).
class WidgetSvgImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString asset READ asset WRITE setAsset NOTIFY assetChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit WidgetSvgImage(QQuickItem *parent = nullptr);
    ~WidgetSvgImage() override;

    QString asset() const { return m_asset; }
    void setAsset(const QString &asset);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

    // The picture as the item would draw it (tests, the gallery).
    QImage render(const QSize &size) const;

signals:
    void assetChanged();
    void colorChanged();
    void statusChanged();

private:
    void load();

    QString m_asset;
    QColor m_color;
    Status m_status = Null;
    std::unique_ptr<QSvgRenderer> m_renderer;
};
