#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QTextLayout;

// Plain text in runs of two colours, wrapped to the item's width and centred line by line:
// `spans` is [{text, accent}], accent runs take `accentColor`, the others `color`. The text is
// never read as markup. implicitHeight follows the wrapped lines; text beyond `maximumLines`
// ends the last line with an ellipsis (`truncated`).
class WidgetSpansText : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList spans READ spans WRITE setSpans NOTIFY spansChanged FINAL)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged FINAL)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(int maximumLines READ maximumLines WRITE setMaximumLines NOTIFY fontChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY spansChanged FINAL)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut FINAL)
    Q_PROPERTY(bool truncated READ truncated NOTIFY laidOut FINAL)

public:
    explicit WidgetSpansText(QQuickItem *parent = nullptr);
    ~WidgetSpansText() override;

    QVariantList spans() const { return m_spans; }
    void setSpans(const QVariantList &spans);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor accentColor() const { return m_accentColor; }
    void setAccentColor(const QColor &color);
    int maximumLines() const { return m_maximumLines; }
    void setMaximumLines(int lines);

    QString text() const;
    int lineCount() const { return m_lineCount; }
    bool truncated() const { return m_truncated; }
    void paint(QPainter *painter) override;

signals:
    void spansChanged();
    void fontChanged();
    void colorChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QVariantList m_spans;
    QFont m_font;
    QColor m_color;
    QColor m_accentColor;
    int m_maximumLines = 6;
    int m_lineCount = 0;
    bool m_truncated = false;
    std::unique_ptr<QTextLayout> m_layout;
};
