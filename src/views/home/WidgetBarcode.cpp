/*
 * Paints a barcode symbol as a vector path, scaled to fit the largest square at the item's top
 * left corner. The setters only store values until the item is complete; then the symbol is made
 * from the data and type held at that moment and kept for every later paint. The actual drawing is
 * static, so the same code serves the item on screen and an image in memory.
 */
#include "WidgetBarcode.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

WidgetBarcode::WidgetBarcode(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void WidgetBarcode::setData(const QString &data)
{
    if (m_data == data)
        return;
    m_data = data;
    emit dataChanged();
    // After completion the first non-empty data renders at once with the current type, so a type
    // that arrives late must be set before the data.
    if (isComponentComplete())
        renderOnce();
}

void WidgetBarcode::setType(const QString &type)
{
    if (m_type == type)
        return;
    m_type = type;
    emit typeChanged();
}

void WidgetBarcode::setSize(double size)
{
    if (m_size == size)
        return;
    m_size = size;
    setImplicitWidth(size);
    setImplicitHeight(size);
    emit sizeChanged();
}

// Unlike data and type, the backing may change at any time: it is not part of the symbol, so a
// repaint is enough.
void WidgetBarcode::setBacking(const QColor &color)
{
    if (m_backing == color)
        return;
    m_backing = color;
    emit backingChanged();
    update();
}

void WidgetBarcode::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    renderOnce();
}

void WidgetBarcode::renderOnce()
{
    // A binding may hand the text over only after the item is complete; an empty text is
    // "not yet", not a code that fails (which would log a false error).
    if (m_rendered || m_data.isEmpty())
        return;
    // Set even if the renderer returns an empty symbol, so a failed code is not tried again.
    m_rendered = true;
    m_symbol = BarcodeRenderer::render(m_data, m_type);
    emit rendered();
    update();
}

void WidgetBarcode::paint(QPainter *painter)
{
    const double side = std::min(width(), height());
    if (side <= 0)
        return;
    if (m_backing.isValid() && m_backing.alpha() > 0 && !m_symbol.isEmpty())
        painter->fillRect(QRectF(0, 0, side, side), m_backing);
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    drawSymbol(painter, m_symbol, side, dpr);
}

void WidgetBarcode::drawSymbol(QPainter *painter, const BarcodeRenderer::Symbol &symbol,
                               double side, double devicePixelRatio)
{
    if (symbol.isEmpty() || side <= 0)
        return;
    // Worked in device pixels. A side of 100 at ratio 2 is 200 pixels; a symbol 29 modules square
    // gets 200 / 29 = 6.9, floored to 6, so it covers 174 pixels and starts at offset 13.
    const double sidePx = side * devicePixelRatio;
    double unit = std::min(sidePx / symbol.size.width(), sidePx / symbol.size.height());
    // Whole pixels per module whenever a module is at least one pixel: no blurred edges.
    if (unit >= 1)
        unit = std::floor(unit);
    const double offsetX = std::round((sidePx - unit * symbol.size.width()) / 2);
    const double offsetY = std::round((sidePx - unit * symbol.size.height()) / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, unit < 1);
    // Undoes the device ratio first, so that the rounded offset and the module size that follow
    // count in device pixels and edges land on the pixel grid.
    painter->scale(1 / devicePixelRatio, 1 / devicePixelRatio);
    painter->translate(offsetX, offsetY);
    painter->scale(unit, unit);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 255));
    painter->drawPath(symbol.path);
    painter->restore();
}

QImage WidgetBarcode::renderImage(const BarcodeRenderer::Symbol &symbol, int side,
                                  const QColor &background)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    drawSymbol(&painter, symbol, side, 1.0);
    return image;
}
