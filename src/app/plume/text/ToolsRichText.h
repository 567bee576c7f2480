#pragma once

#include "TextItem.h"
#include "TextStyle.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>

// One styled run of a marked-up text, ready to draw. Colour kinds keep the base colour:
// their highlight is painted behind the text by the view, from `type`.
struct TextSpan
{
    QString text;
    TextStyle style;
    QColor color;
    TextItemType type = TextItemType::text;
    // For `url` the address, for `email` "mailto:" + the address; empty otherwise.
    QString link;
    bool clickable = false;

    bool operator==(const TextSpan &) const = default;
};

// The mark-up of promotion texts: "!hide!...!hide!" removes a part, "!code!X!code!" marks a
// promo code and "@GENERAL@X@GENERAL@" (and the other palette names) a highlight. Markers
// are case-insensitive except "!hide!". Never fails on any text.
class ToolsRichText
{
public:
    static inline const QString kHideMarker = QStringLiteral("!hide!");
    static inline const QString kPromocodeMarker = QStringLiteral("!code!");

    // One `text` item with the hidden parts removed (from the first "!hide!" to the last).
    static QList<TextItem> prepareText(const QString &text);
    static void splitByPromocode(QList<TextItem> &items);
    // The eighteen colour markers, in the order of TextItemTypes::colors().
    static void splitByColors(QList<TextItem> &items);
    // Splits every `text` item at `marker`: odd pieces become `type`, empty pieces go.
    static void splitByMarker(QList<TextItem> &items, const QString &marker, TextItemType type);
    // "@GENERAL_V2@" for generalV2.
    static QString colorMarker(TextItemType type);
    // prepareText, then both splitters.
    static QList<TextItem> parse(const QString &text);

    // Spans in `style`: base colour = the style's colour, else white; promo codes, accents
    // and links in the active variant's "general" colour.
    static QList<TextSpan> buildSpans(const QList<TextItem> &items, const TextStyle &style,
                                      bool upperCase);
    static QList<TextSpan> buildSpans(const QList<TextItem> &items, const TextStyle &style,
                                      bool upperCase, const QColor &accent);
    // The active variant's "general" colour.
    static QColor accentColor();

    // For QML: [{text, color, type, colorKey, link, clickable}].
    static QVariantList toVariantList(const QList<TextSpan> &spans);
    // For a QML Text in StyledText format: every text and link escaped, line breaks as <br>.
    static QString toStyledText(const QList<TextSpan> &spans);

    // "1 500 ₽" -> "1\u00A0500\u00A0₽", "300 ₽" -> "300\u00A0₽": a price never breaks.
    static QString prepareDishName(const QString &name);
};
