#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QSvgRenderer;

// A picture clipped to a circle on a background colour: a network address (through the
// program's picture cache) or a local file, raster or SVG, covering the circle; an SVG may be
// tinted. A picture that cannot be fetched or decoded ends in status Error and draws only the
// background, so the owner can show something else.
class WidgetCircleImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged FINAL)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged FINAL)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged FINAL)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit WidgetCircleImage(QQuickItem *parent = nullptr);
    ~WidgetCircleImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    QColor background() const { return m_background; }
    void setBackground(const QColor &background);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void tintChanged();
    void backgroundChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void accept(const QByteArray &bytes);
    void setStatus(Status status);

    QUrl m_source;
    QColor m_tint;
    QColor m_background;
    Status m_status = Null;
    QImage m_image;
    std::unique_ptr<QSvgRenderer> m_svg;
    int m_generation = 0;
};
