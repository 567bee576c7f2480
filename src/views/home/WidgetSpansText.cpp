#include "WidgetSpansText.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

WidgetSpansText::WidgetSpansText(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

WidgetSpansText::~WidgetSpansText() = default;

void WidgetSpansText::setSpans(const QVariantList &spans)
{
    if (m_spans == spans)
        return;
    m_spans = spans;
    emit spansChanged();
    relayout();
}

void WidgetSpansText::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit fontChanged();
    relayout();
}

void WidgetSpansText::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    relayout();
}

void WidgetSpansText::setAccentColor(const QColor &color)
{
    if (m_accentColor == color)
        return;
    m_accentColor = color;
    emit colorChanged();
    relayout();
}

void WidgetSpansText::setMaximumLines(int lines)
{
    if (m_maximumLines == lines)
        return;
    m_maximumLines = lines;
    emit fontChanged();
    relayout();
}

QString WidgetSpansText::text() const
{
    QString text;
    for (const QVariant &span : m_spans)
        text += span.toMap().value(QStringLiteral("text")).toString();
    return text;
}

void WidgetSpansText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void WidgetSpansText::relayout()
{
    QList<QTextLayout::FormatRange> formats;
    QString text;
    for (const QVariant &value : m_spans) {
        const QVariantMap span = value.toMap();
        const QString part = span.value(QStringLiteral("text")).toString();
        QTextLayout::FormatRange range;
        range.start = int(text.size());
        range.length = int(part.size());
        range.format.setForeground(span.value(QStringLiteral("accent")).toBool() ? m_accentColor
                                                                                 : m_color);
        formats.append(range);
        text += part;
    }
    // Line breaks of the text stay line breaks.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(text, m_font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
    const double lineWidth = width() > 0 ? width() : 1e6;
    double y = 0;
    double widest = 0;
    int lines = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        if (lines >= m_maximumLines) {
            // Text beyond the last allowed line is not drawn.
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, 1e9));
            continue;
        }
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    m_layout->endLayout();
    setImplicitHeight(std::ceil(y));
    setImplicitWidth(std::ceil(widest));
    update();
}

void WidgetSpansText::paint(QPainter *painter)
{
    if (!m_layout)
        return;
    painter->setClipRect(QRectF(0, 0, width(), implicitHeight()));
    m_layout->draw(painter, QPointF(0, 0));
}
