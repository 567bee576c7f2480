#pragma once

#include "BarcodeRenderer.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A QR code or one-dimensional barcode of `data`, opaque black, fitted into a square box of
// side `size`. It renders once, when the item is complete with a non-empty `data` (or when
// the first non-empty `data` arrives after that): a later change of `data` or `type` needs a
// new item. An empty `data` draws nothing and logs nothing. Modules are drawn on whole device
// pixels when they are at least one pixel wide, so the code stays sharp (and scannable) at every
// scale.
class WidgetBarcode : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString data READ data WRITE setData NOTIFY dataChanged FINAL)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged FINAL)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged FINAL)
    // Drawn behind the box when set (opaque light behind a code on a dark panel).
    Q_PROPERTY(QColor backing READ backing WRITE setBacking NOTIFY backingChanged FINAL)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY rendered FINAL)
    Q_PROPERTY(bool isQr READ isQr NOTIFY rendered FINAL)

public:
    explicit WidgetBarcode(QQuickItem *parent = nullptr);

    QString data() const { return m_data; }
    void setData(const QString &data);
    QString type() const { return m_type; }
    void setType(const QString &type);
    double size() const { return m_size; }
    void setSize(double size);
    QColor backing() const { return m_backing; }
    void setBacking(const QColor &color);
    bool isEmpty() const { return m_symbol.isEmpty(); }
    bool isQr() const { return m_symbol.isQr; }
    const BarcodeRenderer::Symbol &symbol() const { return m_symbol; }

    void paint(QPainter *painter) override;

    // Draws a symbol into a square of `side` device pixels the way the item does.
    static void drawSymbol(QPainter *painter, const BarcodeRenderer::Symbol &symbol, double side,
                           double devicePixelRatio);
    static QImage renderImage(const BarcodeRenderer::Symbol &symbol, int side,
                              const QColor &background = Qt::white);

signals:
    void dataChanged();
    void typeChanged();
    void sizeChanged();
    void backingChanged();
    void rendered();

protected:
    void componentComplete() override;

private:
    void renderOnce();

    QString m_data;
    QString m_type;
    double m_size = 0;
    QColor m_backing;
    BarcodeRenderer::Symbol m_symbol;
    bool m_rendered = false;
};
