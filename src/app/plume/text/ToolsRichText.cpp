/*
 * Turns marked-up text into typed pieces, then into styled spans, and lastly into a variant list
 * or styled HTML for display. parse strips hidden parts, then splits by the promo code marker and
 * by each colour marker in turn, working on one shared list in place. Only pieces still of type
 * text are split further, so whichever marker is handled first claims its content. buildSpans
 * takes its accent colour from the live design unless the caller passes one.
 */
#include "ToolsRichText.h"

#include "Registry.h"
#include "ServicePlumeDesign.h"

#include <QRegularExpression>
#include <QVariantMap>

QList<TextItem> ToolsRichText::prepareText(const QString &text)
{
    // The match is greedy and runs from the first !hide! to the last one; a single marker has no
    // partner and stays in the text.
    static const QRegularExpression hidden(QStringLiteral("!hide!.*!hide!"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString result = text;
    // One line, so that a hidden part may span line breaks.
    result.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    result.remove(hidden);
    // This restores the real line breaks, and also turns a backslash followed by n that was
    // already in the source into one.
    result.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return { TextItem { result, TextItemType::text, QString(), false } };
}

void ToolsRichText::splitByMarker(QList<TextItem> &items, const QString &marker, TextItemType type)
{
    for (qsizetype i = 0; i < items.size();) {
        if (items.at(i).type != TextItemType::text) {
            ++i;
            continue;
        }
        // Pieces at odd positions lie after an opening marker: "a@GENERAL@b@GENERAL@c" splits into
        // a, b, c, and b at index 1 takes the colour kind. Empty pieces are kept here because
        // dropping them would shift that odd and even count.
        const QStringList pieces
            = items.at(i).text.split(marker, Qt::KeepEmptyParts, Qt::CaseInsensitive);
        QList<TextItem> made;
        for (qsizetype n = 0; n < pieces.size(); ++n) {
            if (pieces.at(n).isEmpty())
                continue;
            made << TextItem { pieces.at(n), n % 2 == 1 ? type : TextItemType::text, QString(),
                               false };
        }
        // A lone plain piece means there is nothing to mark, so the item stays; a lone typed piece
        // means the whole item was inside the marker and has to be replaced.
        const bool replace
            = made.size() >= 2 || (made.size() == 1 && made.first().type != TextItemType::text);
        if (!replace) {
            ++i;
            continue;
        }
        items.removeAt(i);
        for (qsizetype k = 0; k < made.size(); ++k)
            items.insert(i + k, made.at(k));
        // Steps past the new pieces, which cannot contain this marker any more.
        i += made.size();
    }
}

void ToolsRichText::splitByPromocode(QList<TextItem> &items)
{
    splitByMarker(items, kPromocodeMarker, TextItemType::promocode);
}

QString ToolsRichText::colorMarker(TextItemType type)
{
    // The marker is built from the palette key, not the kind's name, so generalV2 is written
    // @GENERAL_V2@.
    return QLatin1Char('@') + TextItemTypes::colorKey(type).toUpper() + QLatin1Char('@');
}

void ToolsRichText::splitByColors(QList<TextItem> &items)
{
    for (const TextItemType type : TextItemTypes::colors())
        splitByMarker(items, colorMarker(type), type);
}

QList<TextItem> ToolsRichText::parse(const QString &text)
{
    QList<TextItem> items = prepareText(text);
    // Promo codes go first, so a colour marker inside one is left as literal text.
    splitByPromocode(items);
    splitByColors(items);
    return items;
}

QColor ToolsRichText::accentColor()
{
    const auto general = [](const auto &block) {
        return block.color(QStringLiteral("general")).value_or(QColor(Qt::transparent));
    };
    if (Registry::instance().isRegistered<ServicePlumeDesign>())
        return di<ServicePlumeDesign>().configSwitch(general, general, general);
    // With no design service registered, the default record's basic block supplies the colour.
    return general(ServicePlumeDesign::completeBasic(ServicePlumeDesign::defaultDesignConfig()));
}

QList<TextSpan> ToolsRichText::buildSpans(const QList<TextItem> &items, const TextStyle &style,
                                          bool upperCase)
{
    return buildSpans(items, style, upperCase, accentColor());
}

QList<TextSpan> ToolsRichText::buildSpans(const QList<TextItem> &items, const TextStyle &style,
                                          bool upperCase, const QColor &accent)
{
    const QColor base = style.color.value_or(QColor(Qt::white));
    QList<TextSpan> spans;
    spans.reserve(items.size());
    for (const TextItem &item : items) {
        TextSpan span;
        span.text = upperCase ? item.text.toUpper() : item.text;
        span.style = style;
        span.type = item.type;
        // Colour highlights keep this text colour; their own colour is handed on as colorKey in
        // toVariantList.
        span.color = base;
        switch (item.type) {
        case TextItemType::promocode:
        case TextItemType::accent:
            span.color = accent;
            break;
        case TextItemType::url:
            span.color = accent;
            // The link takes the item's original text, since upper-casing a URL could change where
            // it leads.
            span.link = item.text;
            span.clickable = true;
            break;
        case TextItemType::email:
            span.color = accent;
            span.link = QStringLiteral("mailto:") + item.text;
            span.clickable = true;
            break;
        default:
            break;
        }
        spans << span;
    }
    return spans;
}

QVariantList ToolsRichText::toVariantList(const QList<TextSpan> &spans)
{
    QVariantList list;
    for (const TextSpan &span : spans) {
        list << QVariantMap { { QStringLiteral("text"), span.text },
                              { QStringLiteral("color"), span.color },
                              { QStringLiteral("type"), TextItemTypes::name(span.type) },
                              { QStringLiteral("colorKey"), TextItemTypes::colorKey(span.type) },
                              { QStringLiteral("link"), span.link },
                              { QStringLiteral("clickable"), span.clickable } };
    }
    return list;
}

QString ToolsRichText::toStyledText(const QList<TextSpan> &spans)
{
    QString html;
    for (const TextSpan &span : spans) {
        // Escaping has to come before any tag is added, or the <br> and font tags would be escaped
        // along with the text.
        QString text = span.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        text = QStringLiteral("<font color=\"") + span.color.name(QColor::HexArgb)
            + QStringLiteral("\">") + text + QStringLiteral("</font>");
        if (span.clickable)
            text = QStringLiteral("<a href=\"") + span.link.toHtmlEscaped() + QStringLiteral("\">")
                + text + QStringLiteral("</a>");
        html += text;
    }
    return html;
}

QString ToolsRichText::prepareDishName(const QString &name)
{
    static const QRegularExpression grouped(QStringLiteral("(\\d+) (\\d+) ₽"));
    static const QRegularExpression single(QStringLiteral("(\\d+) ₽"));
    QString result = name;
    // The grouped form goes first: "1 250 ₽" gets both spaces made non-breaking. Were the single
    // form first, it would change the space before ₽, the grouped pattern would no longer match,
    // and the price could still wrap after the 1.
    result.replace(grouped, QStringLiteral("\\1\u00A0\\2\u00A0₽"));
    result.replace(single, QStringLiteral("\\1\u00A0₽"));
    return result;
}
