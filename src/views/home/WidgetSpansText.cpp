/*
 * Lays out coloured runs of text as one centred paragraph block and paints it. Each setter, and a
 * change of width, leads to relayout(), which builds a new QTextLayout, updates the line count,
 * the truncation flag and the implicit size, and then asks for a repaint. paint() only draws the
 * stored layout, so anything that affects the look has to pass through relayout() first.
 */
#include "WidgetSpansText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <limits>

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
    // Colours are stored in the layout's format ranges, so a repaint alone would still show the
    // old one.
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
    // Wrapping depends on width alone. relayout() sets the implicit height itself, so reacting to
    // height as well would lay the text out again for nothing.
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
        // Ranges follow one another without gaps: parts "AB" and "cde" give 0+2 and 2+3. The
        // replacements made later swap one character for one, so these offsets stay valid.
        range.start = int(text.size());
        range.length = int(part.size());
        range.format.setForeground(span.value(QStringLiteral("accent")).toBool() ? m_accentColor
                                                                                 : m_color);
        formats.append(range);
        text += part;
    }
    // Line breaks of the text stay line breaks.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Before the item has a width, a very wide line keeps the text from wrapping, so the implicit
    // width comes from the unwrapped text.
    const double lineWidth = width() > 0 ? width() : 1e6;
    const int maxLines = m_maximumLines > 0 ? m_maximumLines : std::numeric_limits<int>::max();

    // Where the last allowed line starts, and whether text is left over after it.
    int lastStart = -1;
    int wanted = 0;
    {
        QTextLayout probe(text, m_font);
        probe.setTextOption(option);
        probe.beginLayout();
        for (QTextLine line = probe.createLine(); line.isValid(); line = probe.createLine()) {
            line.setLineWidth(lineWidth);
            // With a limit of 6, the sixth line is met while wanted is 5 and its start is kept. A
            // seventh line raises wanted to 7, which proves there is text left over and ends the
            // probe.
            if (wanted == maxLines - 1)
                lastStart = line.textStart();
            if (++wanted > maxLines)
                break;
        }
        probe.endLayout();
    }
    m_truncated = wanted > maxLines && lastStart >= 0;
    if (m_truncated) {
        // The last line takes the rest of the text cut to its width with an ellipsis; every
        // kept character keeps its colour.
        QString rest = text.mid(lastStart);
        // The rest must fit on one line, and a separator left in it would force a break there.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        text = text.left(lastStart)
            + QFontMetricsF(m_font).elidedText(rest, Qt::ElideRight, lineWidth);
        QList<QTextLayout::FormatRange> kept;
        for (QTextLayout::FormatRange range : std::as_const(formats)) {
            if (range.start >= text.size())
                break;
            // Trims the colours to the shortened text: with 10 characters left, ranges 0+6 and 6+8
            // become 0+6 and 6+4, and one starting at 10 is dropped. Starts only grow, so the loop
            // can stop at the first one outside.
            range.length = std::min(range.length, int(text.size()) - range.start);
            kept.append(range);
        }
        formats = kept;
    }

    m_layout = std::make_unique<QTextLayout>(text, m_font);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
    double y = 0;
    double widest = 0;
    int lines = 0;
    m_layout->beginLayout();
    // Lines beyond the limit are never made: a line placed far outside would overflow the
    // text engine's fixed-point coordinates and the whole layout would draw nothing.
    while (lines < maxLines) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // QTextLayout does not stack lines by itself; each one is placed below the height used so
        // far.
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    m_layout->endLayout();
    m_lineCount = lines;
    // Rounded up because paint() clips to this height, and rounding down could shave the last
    // line.
    setImplicitHeight(std::ceil(y));
    // If the item has no explicit width, this changes width() and geometryChange() runs relayout()
    // again inside this call. Code after this point must not rely on the local values above.
    setImplicitWidth(std::ceil(widest));
    emit laidOut();
    update();
}

void WidgetSpansText::paint(QPainter *painter)
{
    // There is no layout until the first relayout(); the constructor does not make one.
    if (!m_layout)
        return;
    painter->setClipRect(QRectF(0, 0, width(), implicitHeight()));
    m_layout->draw(painter, QPointF(0, 0));
}
