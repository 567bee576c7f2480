/*
 * Fits a promotion name into the item's box and paints it with highlights behind its coloured
 * words. The setters and size changes all lead to relayout(), which picks the font size, adapts
 * the colours to the backdrops, builds the text layout and records the highlight boxes. paint()
 * and lineRects() only read that stored result, so a new input shows once relayout() has run. Each
 * setter emits nameChanged() before the new layout exists; laidOut() tells when the fitted values
 * are ready.
 */
#include "WidgetPromoName.h"

#include "PromoLook.h"
#include "Promotion.h"
#include "TextItem.h"
#include "TextStyleFont.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

WidgetPromoName::WidgetPromoName(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Defined here, where QTextLayout is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
WidgetPromoName::~WidgetPromoName() = default;

void WidgetPromoName::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    relayout();
}

void WidgetPromoName::setMaxLines(int maxLines)
{
    // Clamped before the comparison, so 0 and negative limits act as 1 and setting them twice does
    // not lay out again.
    maxLines = std::max(1, maxLines);
    if (m_maxLines == maxLines)
        return;
    m_maxLines = maxLines;
    emit nameChanged();
    relayout();
}

// The number itself never enters the layout; a new value just forces relayout(), which reads the
// style again.
void WidgetPromoName::setRevision(int revision)
{
    if (m_revision == revision)
        return;
    m_revision = revision;
    emit nameChanged();
    relayout();
}

void WidgetPromoName::setMaxHeight(double maxHeight)
{
    // NaN never equals itself and would pass the check below on each call; it and infinity become
    // -1, meaning no limit.
    if (!std::isfinite(maxHeight))
        maxHeight = -1;
    if (m_maxHeight == maxHeight)
        return;
    m_maxHeight = maxHeight;
    emit nameChanged();
    relayout();
}

void WidgetPromoName::setBackdrops(const QVariantList &backdrops)
{
    if (m_backdrops == backdrops)
        return;
    m_backdrops = backdrops;
    emit nameChanged();
    relayout();
}

void WidgetPromoName::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the layout valid, since its lines are in item coordinates.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void WidgetPromoName::relayout()
{
    Promotion promotion;
    promotion.name = m_name;
    m_style = PromoNameLayout::styleFor(promotion);
    const QList<TextItem> items = PromoNameLayout::getNameTextItems(promotion, m_maxLines);
    QList<TextSpan> spans = PromoNameLayout::spansFor(items, m_style);
    const double size = m_style.style.fontSize.value_or(TextStyle::kDefaultFontSize);
    const bool followsText = m_maxHeight >= 0;
    const QSizeF box(std::max(0.0, width()), followsText ? m_maxHeight : std::max(0.0, height()));
    m_fittedSize = PromoNameLayout::_calculateFontSize(spans, box, m_style.style, m_maxLines,
                                                       size / 2, size, m_style.alignment);
    m_text = PromoNameLayout::plainText(spans);
    // Above the picture every span reads on the slide's own background, at the fitted size.
    QList<QColor> backdrops;
    for (const QVariant &backdrop : m_backdrops) {
        // Entries that are no colour, or are fully transparent, give nothing to read against and
        // are dropped.
        const QColor colour = backdrop.value<QColor>();
        if (colour.isValid() && colour.alpha() > 0)
            backdrops << colour;
    }
    // A style size of 40 fitted at 30 gives a scale of 0.75, so readability is judged at the size
    // actually drawn.
    const double fittedScale = size > 0 ? m_fittedSize / size : 1.0;
    m_font = TextStyleFont::toFont(m_style.style, fittedScale);
    m_color = PromoLook::readableOver(m_style.color, backdrops, m_font);
    if (!backdrops.isEmpty()) {
        for (TextSpan &span : spans) {
            // A word on its own highlight box stands on that box, not on the slide.
            const QColor box = TextItemTypes::isColor(span.type)
                ? PromoNameLayout::getColor(span.type)
                : QColor();
            if (box.isValid() && box.alpha() > 0)
                continue;
            span.color = PromoLook::readableOver(span.color, backdrops,
                                                 TextStyleFont::toFont(span.style, fittedScale));
        }
    }
    int lines = 0;
    m_layout = PromoNameLayout::layout(spans, m_style.style, m_fittedSize / size, m_style.alignment,
                                       box.width(), m_maxLines, &lines, &m_contentHeight);
    // Capped so that paint() and lineRects() stop at the line limit even if the layout holds more
    // lines.
    m_lineCount = std::min(lines, m_maxLines);
    m_highlights = PromoNameLayout::highlights(items, m_text, *m_layout, m_style.style.fontFamily);
    // This may resize the item and re-enter relayout() through geometryChange(). The box height
    // came from m_maxHeight, not from height(), so the nested pass arrives at the same implicit
    // height and the recursion ends.
    if (followsText)
        setImplicitHeight(std::min(m_contentHeight, m_maxHeight));
    emit laidOut();
    update();
}

QList<QRectF> WidgetPromoName::lineRects() const
{
    QList<QRectF> rects;
    if (!m_layout)
        return rects;
    for (int i = 0; i < m_layout->lineCount() && i < m_lineCount; ++i)
        rects << m_layout->lineAt(i).naturalTextRect();
    return rects;
}

void WidgetPromoName::paint(QPainter *painter)
{
    if (!m_layout)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Highlights go first so that the text lands on top of them.
    for (const PromoNameLayout::Highlight &highlight : m_highlights) {
        painter->setBrush(highlight.color);
        painter->drawRoundedRect(highlight.rect, 4, 4);
    }
    painter->setPen(m_color);
    for (int i = 0; i < m_layout->lineCount() && i < m_lineCount; ++i)
        m_layout->lineAt(i).draw(painter, QPointF(0, 0));
}
