/*
 * Turns a promotion's name into coloured spans, wraps them into lines, finds the pixel size at
 * which they fit a box and works out the boxes behind coloured words. Items go through spansFor to
 * layout; the size search runs layout again for each size it tries, and highlights reads line
 * positions from a finished layout. Nothing is kept between calls: variant, theme and font scale
 * come from PromoLook each time, so spans built before a change of look keep their old colours.
 */
#include "PromoNameLayout.h"

#include "PromoLook.h"
#include "Promotion.h"
#include "TextStyleFont.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {
// A name longer than this is cut before layout: no box holds more, and the work stays bounded.
constexpr int kPromoNameMaxChars = 1000;

QFont promoNameFont(const TextStyle &style, double scale)
{
    return TextStyleFont::toFont(style, scale);
}
} // namespace

QList<TextItem> PromoNameLayout::getNameTextItems(const Promotion &promotion, int maxLines)
{
    return ToolsRichText::parse(promotion.getNameText(maxLines));
}

int PromoNameLayout::maxLinesForVariant()
{
    return PromoLook::variant() == PromoLook::Modern ? kMaxLinesModern : kMaxLinesOther;
}

PromoNameLayout::Style PromoNameLayout::styleFor(const Promotion &promotion)
{
    Style result;
    const bool dark = PromoLook::darkTheme();
    const double scale = PromoLook::fontScale();
    switch (PromoLook::variant()) {
    case PromoLook::Basic:
        result.style = PromoLook::style(QStringLiteral("basic"));
        result.color
            = PromoLook::color(dark ? QStringLiteral("basic_3") : QStringLiteral("plain_1"));
        result.alignment = Qt::AlignLeft;
        break;
    case PromoLook::Classic:
        result.style = PromoLook::style(QStringLiteral("title"));
        result.color
            = PromoLook::color(dark ? QStringLiteral("basic_2") : QStringLiteral("basic_3"));
        result.alignment = Qt::AlignHCenter;
        break;
    case PromoLook::Modern: {
        result.style = PromoLook::style(QStringLiteral("basic"));
        double size = result.style.fontSize.value_or(60);
        // Counts the raw name, not the text cut for the line limit: 9 characters turn a size of 60
        // into 58.
        if (promotion.name.size() > 8)
            size -= 2;
        result.style.fontSize = size;
        result.color = PromoLook::color(QStringLiteral("secondary"));
        result.alignment = Qt::AlignHCenter;
        break;
    }
    }
    // The scale comes after the variant's own adjustment, so the 2 taken off above is scaled too:
    // (60 - 2) * 1.5 = 87.
    result.style.fontSize = result.style.fontSize.value_or(TextStyle::kDefaultFontSize) * scale;
    // buildSpans is given only the TextStyle, so the colour has to travel inside it.
    result.style.color = result.color;
    return result;
}

QList<TextSpan> PromoNameLayout::spansFor(const QList<TextItem> &items, const Style &style)
{
    QList<TextSpan> spans = ToolsRichText::buildSpans(items, style.style, PromoLook::upperCase());
    const QColor backdrop = PromoLook::textBackdrop();
    // Contrast is judged with the font at the span's style size; the later size search changes the
    // size but does not come back to the colour.
    for (TextSpan &span : spans)
        span.color = PromoLook::readableOn(span.color, backdrop, TextStyleFont::toFont(span.style));
    return spans;
}

// An empty result means no highlight in this variant. For example, dark_2 has a colour only in
// variant 1, while tertiary has one in 1 and 2.
QString PromoNameLayout::colorKeyFor(TextItemType kind, int variant)
{
    const QString key = TextItemTypes::colorKey(kind);
    if (key.isEmpty())
        return QString();
    switch (kind) {
    case TextItemType::plain_1:
    case TextItemType::basic_1:
    case TextItemType::basic_2:
    case TextItemType::basic_3:
    case TextItemType::dark_1:
    case TextItemType::general:
    case TextItemType::secondary:
    case TextItemType::error:
    case TextItemType::success:
        return key;
    case TextItemType::plain_2:
    case TextItemType::light:
    case TextItemType::generalV2:
    case TextItemType::secondaryV2:
        return variant == 0 ? key : QString();
    case TextItemType::dark_2:
    case TextItemType::hint:
        return variant == 1 ? key : QString();
    case TextItemType::superdark:
        return variant != 2 ? key : QString();
    case TextItemType::tertiary:
        return variant != 0 ? key : QString();
    case TextItemType::green:
        return variant != 1 ? key : QString();
    default:
        return QString();
    }
}

QColor PromoNameLayout::getColor(TextItemType kind)
{
    // The cast ties the order of PromoLook's variants to the numbers colorKeyFor tests; reordering
    // them would switch highlights on and off in the wrong variants.
    const QString key = colorKeyFor(kind, int(PromoLook::variant()));
    return key.isEmpty() ? QColor(Qt::transparent) : PromoLook::color(key);
}

// layout builds its text here, so a caller of highlights should pass this same string: positions
// found in it are used as positions in the layout.
QString PromoNameLayout::plainText(const QList<TextSpan> &spans)
{
    QString text;
    for (const TextSpan &span : spans)
        text += span.text;
    return text.left(kPromoNameMaxChars);
}

// One font, made from `style`, serves the whole text; the spans contribute only their colours. The
// height and content width cover the drawn lines, not the extra one that signals overflow.
std::unique_ptr<QTextLayout> PromoNameLayout::layout(const QList<TextSpan> &spans,
                                                     const TextStyle &style, double scale,
                                                     Qt::Alignment align, double maxWidth,
                                                     int maxLines, int *lines, double *height,
                                                     double *contentWidth)
{
    const QString text = plainText(spans);
    const QFont font = promoNameFont(style, scale);
    auto result = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(align);
    result->setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const TextSpan &span : spans) {
        // Ranges must stay inside the cut text: spans of 900 and 300 characters get lengths 900
        // and 100.
        const int length = int(std::min<qsizetype>(span.text.size(), text.size() - start));
        if (length <= 0)
            break;
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setForeground(span.color);
        formats << range;
        start += length;
    }
    result->setFormats(formats);
    const double fontPixels = font.pixelSize();
    const double step = style.height ? *style.height * fontPixels : -1;
    const double width = std::max(1.0, maxWidth);
    double y = 0;
    double widest = 0;
    int count = 0;
    result->beginLayout();
    // One line past the limit tells that the text wanted more; the rest is never laid out.
    while (count <= maxLines) {
        QTextLine line = result->createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it must be set before the height and
        // natural width are read.
        line.setLineWidth(width);
        ++count;
        if (count > maxLines) {
            // Not drawn: pushed far below the box.
            line.setPosition(QPointF(0, 1e6));
            break;
        }
        const double lineStep = step > 0 ? step : line.height();
        // A taller line box puts the extra space evenly above and below the glyphs.
        line.setPosition(QPointF(0, y + (lineStep - line.height()) / 2));
        y += lineStep;
        widest = std::max(widest, double(line.naturalTextWidth()));
    }
    result->endLayout();
    if (lines)
        *lines = count;
    if (height)
        *height = y;
    if (contentWidth)
        *contentWidth = widest;
    return result;
}

// Does a complete layout and throws it away, keeping only the measurements. An overflowing text
// reports maxLines + 1 lines and fails on the first test, even if the drawn lines fit the height.
bool PromoNameLayout::_checkTextFits(const QList<TextSpan> &spans, const TextStyle &style,
                                     int maxLines, QSizeF box, Qt::Alignment align, double scale)
{
    int lines = 0;
    double height = 0;
    double width = 0;
    layout(spans, style, scale, align, box.width(), maxLines, &lines, &height, &width);
    return lines <= maxLines && height <= box.height() && width <= box.width();
}

// Tries the style's own size first, limited to the allowed range, then searches whole pixels by
// halving. With a range of 20 to 50 where 41 fits and 42 does not, it tries 35, 43, 39, 41 and 42
// and returns 41 * k. The search assumes that if a size fits, smaller ones fit too.
double PromoNameLayout::_calculateFontSize(const QList<TextSpan> &spans, QSizeF box,
                                           const TextStyle &style, int maxLines, double minimum,
                                           double maximum, Qt::Alignment align, double k)
{
    const double s = style.fontSize.value_or(TextStyle::kDefaultFontSize);
    // Written as a negation so that NaN is caught along with zero and negatives; the size is a
    // divisor below.
    if (!(s > 0))
        return minimum * k;
    // std::clamp needs its lower bound not above its upper one; when the maximum is below the
    // minimum, the minimum wins.
    const double s0 = std::clamp(s, minimum, std::max(minimum, maximum));
    // layout multiplies the style's size by the scale, so dividing by s makes the resulting font
    // s0 * k pixels.
    if (_checkTextFits(spans, style, maxLines, box, align, s0 * k / s))
        return s0 * k;
    int lo = int(std::floor(minimum));
    int hi = int(std::ceil(s0));
    bool found = false;
    while (hi >= lo) {
        const int mid = lo + (hi - lo) / 2;
        if (_checkTextFits(spans, style, maxLines, box, align, mid * k / s)) {
            lo = mid + 1;
            found = true;
        } else {
            hi = mid - 1;
        }
    }
    // After a fit, hi rests on the largest size that passed. Without one it ends just below the
    // starting lo, so hi + 1 is the lowest size tried, returned although the text overflows.
    return (found ? hi : hi + 1) * k;
}

// A kind with no colour in the variant still yields boxes, in a transparent colour.
QList<PromoNameLayout::Highlight> PromoNameLayout::highlights(const QList<TextItem> &items,
                                                              const QString &plainText,
                                                              const QTextLayout &layout,
                                                              const QString &family)
{
    const bool offsetFamily
        = family == QLatin1String("Pragmatica") || family == QLatin1String("Helsa Display");
    const double a = offsetFamily ? 11 : 0;
    const double b = offsetFamily ? -18 : 0;
    const QString whole = plainText.toLower();
    QList<Highlight> result;
    for (const TextItem &item : items) {
        if (!TextItemTypes::isColor(item.type) || item.text.isEmpty())
            continue;
        const QColor color = getColor(item.type);
        const qsizetype start = whole.indexOf(item.text.toLower());
        if (start < 0)
            continue;
        const qsizetype end = start + item.text.size();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // layout parks the overflow line at y = 1e6; it is the last line, so the loop can end
            // here.
            if (line.y() > 1e5)
                break;
            // Clips the item to this line: characters 10 to 25 over lines breaking at 18 give 10
            // to 18 and 18 to 25.
            const qsizetype from = std::max<qsizetype>(start, line.textStart());
            const qsizetype to = std::min<qsizetype>(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const double x1 = line.cursorToX(int(from));
            const double x2 = line.cursorToX(int(to));
            // In right-to-left text the later character has the smaller x, hence the minimum and
            // the absolute difference.
            const QRectF box(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
            Highlight highlight;
            // A box 100 wide and 50 high becomes 112 wide; for the two offset families it also
            // starts 11 lower and is 32 high.
            highlight.rect
                = QRectF(box.left() - 6, box.top() + a, box.width() + 12, box.height() + b);
            highlight.color = color;
            highlight.kind = item.type;
            result << highlight;
        }
    }
    return result;
}
